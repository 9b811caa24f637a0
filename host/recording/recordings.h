// The capture tool's recordings of a run: each GIF and MP4 fed the display from its start and at
// every refresh of the card until its end; each WAV rendered from the speaker's changes once the
// run is over. The machine runs in fast-forward meanwhile, as for everything the capture tool does.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/files/output_file.h"
#include "host/recording/picture_sink.h"
#include "host/recording/recording_request.h"
#include "pc/virtual/virtual_pc.h"

class Recordings {
 public:
  // Starts what the requests need (giflib, ffmpeg), each into its file (files[i] for requests[i],
  // begun, each committed or discarded by Finish), and asks the machine for syncs at their starts and
  // ends; false, with error, when one cannot start.
  bool Start(const std::vector<RecordingRequest>& requests, std::vector<OutputFile>& files, VirtualPc& machine,
             std::string& error);
  // At every sync of the run.
  void OnSync(const VirtualPc& machine);
  // When the run is over (the program ended, or the machine was stopped): every recording is
  // finished there or at its own end. A picture that reaches the program's end holds the page it
  // left for LastPageHoldNs, as the screen keeps it. False, with error, when one could not be made.
  bool Finish(const VirtualPc& machine, bool programEnded, std::string& error);

  static constexpr uint64_t LastPageHoldNs = 3000000000;

 private:
  struct Picture {
    RecordingRequest request;
    OutputFile* file = nullptr;
    std::unique_ptr<PictureSink> sink;
    bool begun = false, ended = false;
    uint64_t lastFrame = 0;  // the card's frame at the last refresh given
  };
  bool EndPicture(Picture& picture, uint64_t endNs, const VirtualPc& machine, std::string& error);

  std::vector<Picture> pictures_;
  struct Sound {
    RecordingRequest request;
    OutputFile* file;
  };
  std::vector<Sound> sounds_;
  std::string failure_;  // the first recording that failed during the run
};
