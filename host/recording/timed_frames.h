// Raw frames, each with its own time, as a stream ffmpeg reads from a pipe: Matroska (its simplest
// form: one video track, a cluster for each frame), since ffmpeg's raw video input has a frame
// rate and no times. Times are in nanoseconds; each frame lasts one frame period unless the next
// comes later, so the last lasts one.
#pragma once

#include <cstdint>
#include <string>

// What comes before the first frame: a track of width x height pixels as Yuv420Frame holds them
// (I420: BT.709 in TV range, 4:2:0), labelled so.
std::string TimedFramesHeader(int width, int height, uint64_t framePeriodNs);

// What comes before a frame's bytes (frameBytes of them), shown from atNs on.
std::string TimedFrameLead(uint64_t atNs, uint64_t frameBytes);
