#include "bookmaker/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace bookmaker {

namespace {

// user-dirs.dirs is a few lines; anything larger is not one.
constexpr std::streamsize kMaxUserDirsBytes = 64 * 1024;

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string AbsoluteVariable(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] == '/' ? WithoutTrailingSlashes(value) : std::string();
}

std::string HomeFolder() {
  if (std::string home = AbsoluteVariable("HOME"); !home.empty()) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && found->pw_dir[0] == '/') {
    return WithoutTrailingSlashes(found->pw_dir);
  }
  return "/";
}

std::string OrDefault(std::string value, const std::string& fallback) {
  return value.empty() ? fallback : value;
}

// The value after '=' as the shell reads a double-quoted word (or a bare one).
std::string Unquote(const std::string& raw) {
  std::string value;
  if (raw.empty() || raw[0] != '"') {
    const auto end = raw.find_first_of(" \t\r");
    return raw.substr(0, end);
  }
  for (std::size_t i = 1; i < raw.size(); ++i) {
    if (raw[i] == '"') return value;
    if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
    value += raw[i];
  }
  return std::string();  // no closing quote
}

}  // namespace

UserFolders UserFolders::FromEnvironment() {
  UserFolders user;
  user.home = HomeFolder();
  user.configHome = OrDefault(AbsoluteVariable("XDG_CONFIG_HOME"), user.home + "/.config");
  user.cacheHome = OrDefault(AbsoluteVariable("XDG_CACHE_HOME"), user.home + "/.cache");
  user.stateHome = OrDefault(AbsoluteVariable("XDG_STATE_HOME"), user.home + "/.local/state");
  return user;
}

std::string ParsePicturesDir(const std::string& userDirs, const std::string& home) {
  std::istringstream lines(userDirs);
  std::string line, found;
  const std::string key = "XDG_PICTURES_DIR=";
  while (std::getline(lines, line)) {
    const auto start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string value = Unquote(line.substr(start + key.size()));
    for (const std::string home_variable : {"$HOME", "${HOME}"}) {
      if (value.compare(0, home_variable.size(), home_variable) == 0 &&
          (value.size() == home_variable.size() || value[home_variable.size()] == '/')) {
        value = home + value.substr(home_variable.size());
        break;
      }
    }
    // The last setting counts, as when the shell reads the file.
    found = value.empty() || value[0] != '/' ? std::string() : WithoutTrailingSlashes(value);
  }
  return found;
}

std::string PicturesFolder(const UserFolders& user) {
  std::ifstream in(user.configHome + "/user-dirs.dirs", std::ios::binary);
  std::string text(kMaxUserDirsBytes + 1, '\0');
  in.read(text.data(), kMaxUserDirsBytes + 1);
  text.resize(static_cast<std::size_t>(in.gcount()));
  std::string pictures;
  if (text.size() <= std::size_t(kMaxUserDirsBytes)) pictures = ParsePicturesDir(text, user.home);
  // A pictures folder set to the home folder itself means none.
  if (pictures.empty() || pictures == WithoutTrailingSlashes(user.home)) {
    return user.home + "/Pictures";
  }
  return pictures;
}

std::string BooksFolder(const UserFolders& user) { return PicturesFolder(user) + "/Pippalee"; }
std::string MakerCacheFolder(const UserFolders& user) { return user.cacheHome + "/pippalee"; }
std::string MakerStateFolder(const UserFolders& user) { return user.stateHome + "/pippalee"; }

}  // namespace bookmaker
