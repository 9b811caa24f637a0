// Where F12 in the window saves its pictures: the pictures folder user-dirs.dirs names, in the
// forms that file takes, or the current folder; names with the time, numbered when taken.
#include "host/window/saved_pictures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>

namespace {

std::string CurrentFolder() {
  char current[4096];
  return getcwd(current, sizeof current) ? current : "";
}

TEST(SavedPictures, ThePicturesFolderOfUserDirsOrElseTheCurrentOne) {
  const std::string home = testing::TempDir() + "home";
  const std::string pictures = home + "/Pictures", elsewhere = testing::TempDir() + "elsewhere";
  const std::string config = home + "/.config", otherConfig = testing::TempDir() + "config";
  for (const std::string& folder : {home, config, pictures, elsewhere, otherConfig}) mkdir(folder.c_str(), 0700);
  struct Case {
    const char* name;
    std::optional<std::string> dirs;  // what ~/.config/user-dirs.dirs holds; none: no such file
    const char* configHome;           // XDG_CONFIG_HOME; null: unset
    std::string folder;
  };
  const Case cases[] = {
      {"no user-dirs.dirs", std::nullopt, nullptr, CurrentFolder()},
      {"$HOME/Pictures", "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                         "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", nullptr, pictures},
      {"with a slash at its end", "XDG_PICTURES_DIR=\"$HOME/Pictures/\"\n", nullptr, pictures},
      {"the home itself, as for a name turned off", "XDG_PICTURES_DIR=\"$HOME\"\n", nullptr, home},
      {"a whole path", "XDG_PICTURES_DIR=\"" + elsewhere + "\"\n", nullptr, elsewhere},
      {"the last line counts", "XDG_PICTURES_DIR=\"" + elsewhere + "\"\nXDG_PICTURES_DIR=\"$HOME/Pictures\"\n",
       nullptr, pictures},
      {"a folder that is not there", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", nullptr, CurrentFolder()},
      {"a relative path, which the file never holds", "XDG_PICTURES_DIR=\"Pictures\"\n", nullptr, CurrentFolder()},
      {"the shell's commands are no path", "XDG_PICTURES_DIR=\"$(echo /)\"\n", nullptr, CurrentFolder()},
      {"nor its quoting", "XDG_PICTURES_DIR=\"/\"x\"\n", nullptr, CurrentFolder()},
      {"no quotes", "XDG_PICTURES_DIR=$HOME/Pictures\n", nullptr, CurrentFolder()},
      {"XDG_CONFIG_HOME holds the file", std::nullopt, otherConfig.c_str(), elsewhere},
      {"a relative XDG_CONFIG_HOME is passed over", "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "config", pictures},
  };
  { std::ofstream(otherConfig + "/user-dirs.dirs") << "XDG_PICTURES_DIR=\"" << elsewhere << "\"\n"; }
  for (const Case& c : cases) {
    std::string dirs = config + "/user-dirs.dirs";
    unlink(dirs.c_str());
    if (c.dirs) std::ofstream(dirs) << *c.dirs;
    EXPECT_EQ(PicturesFolder(home.c_str(), c.configHome), c.folder) << c.name;
  }
  EXPECT_EQ(PicturesFolder(nullptr, nullptr), CurrentFolder()) << "no HOME";
}

TEST(SavedPictures, NamesCarryTheTimeAndANumberWhenTaken) {
  const std::string folder = testing::TempDir() + "taken";
  mkdir(folder.c_str(), 0700);
  std::tm time{};
  time.tm_year = 2026 - 1900;
  time.tm_mon = 10;
  time.tm_mday = 1;
  time.tm_hour = 21;
  time.tm_min = 5;
  time.tm_sec = 9;
  const std::string first = folder + "/quorvale-2026-11-01-210509.png";
  EXPECT_EQ(NewPictureName(folder, time), first);
  std::ofstream(first) << "taken";
  EXPECT_EQ(NewPictureName(folder, time), folder + "/quorvale-2026-11-01-210509-2.png");
  symlink("nowhere", (folder + "/quorvale-2026-11-01-210509-2.png").c_str());  // a link to nothing is taken too
  EXPECT_EQ(NewPictureName(folder, time), folder + "/quorvale-2026-11-01-210509-3.png");
}

}  // namespace
