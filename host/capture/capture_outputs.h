// Every file the capture tool is asked to write, each begun (output_file.h) before the machine
// starts: a path that cannot be written, or one that two outputs name, is said before anything
// runs. Text pages and the events to '-' go to standard output as the run goes, in that order, and
// are no file here.
#pragma once

#include <string>
#include <vector>

#include "host/capture/capture_options.h"
#include "host/files/output_file.h"

class CaptureOutputs {
 public:
  // False, with error, for the first output that cannot be written, or the first path named twice;
  // nothing is left of the others then.
  bool Begin(const CaptureOptions& options, std::string& error);

  OutputFile& Shot(size_t i) { return shots_[i]; }  // options.shots[i]; not begun for standard output
  OutputFile& Events() { return events_; }
  std::vector<OutputFile>& Recordings() { return recordings_; }  // options.recordings[i]

 private:
  std::vector<OutputFile> shots_, recordings_;
  OutputFile events_;
};
