// A folder of one test's own in the system's temporary folder: made fresh (mkdtemp) when the test
// starts and removed with everything in it when the test ends, so that tests running at the same time,
// or a run left half done, never share a file.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = testing::TempDir() + "image_compiler_test_XXXXXX";
    if (mkdtemp(pattern.data())) {
      path_ = pattern;
    } else {
      ADD_FAILURE() << "no folder could be made from " << pattern;
    }
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The path of the file of that name in the folder.
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};
