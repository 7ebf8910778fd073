// Where the books folder and the maker's own files are, by the desktop's
// conventions.
#include "bookmaker/user_folders.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/files/temp_folder.h"

namespace {

TEST(UserFolders, PicturesDirOfUserDirsFile) {
  const std::string home = "/home/ann";
  struct Case {
    const char* text;
    const char* pictures;
  } cases[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/ann/Pictures"},
      {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
       "/home/ann/Bilder"},
      {"XDG_PICTURES_DIR=\"/srv/photos/ann/\"\n", "/srv/photos/ann"},
      {"  XDG_PICTURES_DIR=\"${HOME}/Images\"", "/home/ann/Images"},
      {"XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"\"\n", "/home/ann/My \"Pics\""},
      {"XDG_PICTURES_DIR=\"$HOME\"\n", "/home/ann"},
      {"XDG_PICTURES_DIR=\"Pictures\"\n", ""},         // not absolute
      {"XDG_PICTURES_DIR=\"$HOMEX/Pictures\"\n", ""},  // another variable
      {"XDG_PICTURES_DIR=\"$HOME/Pictures\n", ""},     // no closing quote
      {"#XDG_PICTURES_DIR=\"$HOME/Old\"\n", ""},
      {"XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", "/home/ann/B"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bookmaker::ParsePicturesDir(c.text, home), c.pictures) << c.text;
  }
}

TEST(UserFolders, BooksFolderInThePicturesFolderElsePictures) {
  files_test::TempFolder root;
  bookmaker::UserFolders user;
  user.home = root.path();
  user.configHome = root / "config";
  const std::string fallback = root / "Pictures/Pippalee";
  struct Case {
    const char* userDirs;  // null: no file
    std::string books;
  } cases[] = {
      {nullptr, fallback},
      {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", root / "Bilder/Pippalee"},
      // The home folder itself as pictures folder means none.
      {"XDG_PICTURES_DIR=\"$HOME/\"\n", fallback},
      {"XDG_PICTURES_DIR=\"relative\"\n", fallback},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(root / "config");
    if (c.userDirs) root.Make("config/user-dirs.dirs", c.userDirs);
    EXPECT_EQ(bookmaker::BooksFolder(user), c.books) << (c.userDirs ? c.userDirs : "no file");
  }
  // Nothing is made by finding it.
  EXPECT_FALSE(std::filesystem::exists(root / "Pictures"));
  EXPECT_FALSE(std::filesystem::exists(root / "Bilder"));
}

TEST(UserFolders, XdgVariablesOnlyWhenAbsolute) {
  struct Saved {
    const char* name;
    std::string value;
    bool set;
  } saved[] = {{"HOME", "", false},
               {"XDG_CONFIG_HOME", "", false},
               {"XDG_CACHE_HOME", "", false},
               {"XDG_STATE_HOME", "", false}};
  for (auto& s : saved) {
    if (const char* v = std::getenv(s.name)) s.value = v, s.set = true;
  }
  setenv("HOME", "/home/ann/", 1);
  setenv("XDG_CONFIG_HOME", "/etc/ann-config", 1);
  setenv("XDG_CACHE_HOME", "relative/cache", 1);
  unsetenv("XDG_STATE_HOME");
  const bookmaker::UserFolders user = bookmaker::UserFolders::FromEnvironment();
  for (auto& s : saved) {
    if (s.set) {
      setenv(s.name, s.value.c_str(), 1);
    } else {
      unsetenv(s.name);
    }
  }
  EXPECT_EQ(user.home, "/home/ann");
  EXPECT_EQ(user.configHome, "/etc/ann-config");
  EXPECT_EQ(user.cacheHome, "/home/ann/.cache");
  EXPECT_EQ(user.stateHome, "/home/ann/.local/state");
  EXPECT_EQ(bookmaker::MakerCacheFolder(user), "/home/ann/.cache/pippalee");
  EXPECT_EQ(bookmaker::MakerStateFolder(user), "/home/ann/.local/state/pippalee");
}

}  // namespace
