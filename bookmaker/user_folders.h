// Where a parent's books and the maker's own files live, by the desktop's
// conventions: the pictures folder of user-dirs.dirs, and the XDG cache and
// state folders.
#pragma once

#include <string>

namespace bookmaker {

// The user's base folders: the XDG variables where they are absolute paths,
// else their usual places in the home folder.
struct UserFolders {
  std::string home;
  std::string configHome;  // $XDG_CONFIG_HOME, else home/.config
  std::string cacheHome;   // $XDG_CACHE_HOME, else home/.cache
  std::string stateHome;   // $XDG_STATE_HOME, else home/.local/state

  static UserFolders FromEnvironment();
};

// XDG_PICTURES_DIR as user-dirs.dirs in the configuration folder gives it;
// home/Pictures where it is unset, not absolute, or the home folder itself.
std::string PicturesFolder(const UserFolders& user);
// The parent's books: "Pippalee" in the pictures folder.
std::string BooksFolder(const UserFolders& user);
// The maker's cache (made pages, the composed content) and its state (the log).
std::string MakerCacheFolder(const UserFolders& user);
std::string MakerStateFolder(const UserFolders& user);

// The value of XDG_PICTURES_DIR in the text of a user-dirs.dirs file, with
// $HOME replaced; empty when it is not set to an absolute folder.
std::string ParsePicturesDir(const std::string& userDirs, const std::string& home);

}  // namespace bookmaker
