#include "host/window/saved_pictures.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace {

bool IsFolder(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool Exists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

// The value of a line XDG_PICTURES_DIR="$HOME/Pictures" or XDG_PICTURES_DIR="/srv/pictures", the
// only two forms the file takes; empty for any other line.
std::string PicturesLineValue(const std::string& line, const std::string& home) {
  const std::string key = "XDG_PICTURES_DIR=\"";
  if (line.compare(0, key.size(), key) != 0 || line.size() < key.size() + 1 || line.back() != '"') return "";
  std::string value = line.substr(key.size(), line.size() - key.size() - 1);
  if (value.find_first_of("\"\\`") != std::string::npos) return "";  // no quoting or commands of the shell
  if (value.compare(0, 6, "$HOME/") == 0 || value == "$HOME") {
    if (home.empty()) return "";
    return home + value.substr(5);
  }
  return value[0] == '/' ? value : "";
}

}  // namespace

std::string PicturesFolder(const char* home, const char* configHome) {
  std::string homeFolder = home ? home : "";
  std::string config = configHome && *configHome == '/' ? configHome : homeFolder.empty() ? "" : homeFolder + "/.config";
  if (!config.empty()) {
    std::ifstream dirs(config + "/user-dirs.dirs");
    std::string folder;
    for (std::string line; std::getline(dirs, line);) {
      std::string value = PicturesLineValue(line, homeFolder);
      if (!value.empty()) folder = value;  // the last one counts, as when the shell reads the file
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (!folder.empty() && IsFolder(folder)) return folder;
  }
  char current[4096];
  return getcwd(current, sizeof current) ? current : ".";
}

std::string NewPictureName(const std::string& folder, const std::tm& localTime) {
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &localTime);
  std::string base = folder + "/quorvale-" + stamp;
  std::string name = base + ".png";
  for (int number = 2; Exists(name); ++number) name = base + "-" + std::to_string(number) + ".png";
  return name;
}
