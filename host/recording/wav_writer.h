// The speaker as a WAV file: 16-bit PCM, mono, 48 kHz, each change placed at the sample of its
// virtual time, rendered by the same square wave the live sound plays. A sound of 4 GiB or more
// (past 12.4 hours), whose sizes a RIFF header cannot hold, is an RF64 file (EBU Tech 3306): the
// same chunks, with its sizes in a ds64 chunk of 64-bit numbers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/files/output_file.h"
#include "pc/virtual/machine_types.h"

constexpr int WavSampleRate = 48000;

// The header of a file of so many samples: RIFF's 44 bytes, or RF64's 80.
std::string WavHeader(uint64_t samples);

// The sound from fromNs to toNs of virtual time (changes before fromNs set how it starts) into
// file, committed. False, with error, when it could not be written.
bool WriteSpeakerWav(OutputFile& file, const std::vector<SpeakerChange>& changes, uint64_t fromNs, uint64_t toNs,
                     std::string& error);
