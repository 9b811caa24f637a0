// The main of every GoogleTest program. CTest runs each case as a process of its own, and each
// works in a temporary folder of its own, made fresh under the system's (TMPDIR, else /tmp) and
// removed with everything in it when the process ends its tests: TMPDIR and TEST_TMPDIR name it,
// so testing::TempDir(), mkstemp under TMPDIR and every program the test starts (the capture tool,
// ffmpeg, an X server's clients, Chromium) write there. Cases that run at the same time share no
// file, and a run leaves nothing behind in the system's temporary folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const char* system = std::getenv("TMPDIR");
  std::string folder = std::string(system && *system ? system : "/tmp") + "/quorvale-test-XXXXXX";
  if (!mkdtemp(folder.data())) {
    std::perror(("quorvale-test: no temporary folder of its own in " + folder).c_str());
    return 1;
  }
  setenv("TMPDIR", folder.c_str(), 1);
  setenv("TEST_TMPDIR", (folder + "/").c_str(), 1);
  int status = RUN_ALL_TESTS();
  std::error_code failed;
  std::filesystem::remove_all(folder, failed);
  if (failed) std::fprintf(stderr, "quorvale-test: %s could not be removed: %s\n", folder.c_str(), failed.message().c_str());
  return status;
}
