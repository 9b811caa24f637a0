// A path in the temporary folder that TMPDIR names (else /tmp): for a test, the folder of its own
// that its main made (test_main.cpp), removed when it ends.
#pragma once

#include <cstdlib>
#include <string>

inline std::string TemporaryPath(const std::string& name) {
  const char* folder = std::getenv("TMPDIR");
  return std::string(folder && *folder ? folder : "/tmp") + "/" + name;
}
