// What a test does when a tool it needs is not installed (an X server, xdotool, a keyboard layout,
// ffmpeg, DOSBox): it is skipped and says why. Where CI is set in the environment every tool is
// installed, so there it fails instead: a broken installation cannot pass as a skip.
//   if (!Installed("ffmpeg")) SKIP_FOR_MISSING_TOOL() << "no ffmpeg (Debian's package ffmpeg)";
// As GTEST_SKIP, it returns from the test (or its SetUp).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

inline bool MissingToolIsFailure() { return std::getenv("CI") != nullptr; }

#define SKIP_FOR_MISSING_TOOL()                                                              \
  return GTEST_MESSAGE_(MissingToolIsFailure() ? "CI is set, so a missing tool is a failure" \
                                               : "Skipped",                                  \
                        MissingToolIsFailure() ? ::testing::TestPartResult::kFatalFailure    \
                                               : ::testing::TestPartResult::kSkip)
