// pippalee-book run as a user runs it: in a home of its own, with only the
// environment a desktop session gives, its output kept.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bookmaker/wave_file.h"
#include "tests/bookmaker/book_test_support.h"
#include "tests/files/temp_folder.h"

namespace book_tool_test {

const std::string kTool = std::string(PIPPALEE_BINARY_DIR) + "/pippalee-book";

struct ToolRun {
  int code = -1;
  std::string out, err;
};

struct RunOptions {
  std::map<std::string, std::string> env;  // added to the session's
  long maxFileBytes = -1;                  // a disk that fills up at this size
  uid_t asUser = 0;                        // another user than root, when not 0
};

// A user's home with the books folder's place, and a small installed content
// beside it.
class UserHome {
 public:
  UserHome() {
    for (const char* name :
         {"books/PL03_01b.png", "books/PL03_01c.png", "books/PL03_02b.png", "books/PL03_02c.png",
          "books/PL05_01b.png", "books/PL05_01c.png", "books/But03u.png", "books/But05u.png",
          "books/splash.png", "wave/B03_01.wav", "wave/B03_02.wav", "wave/B05_01.wav",
          "wave/Intro3.wav", "midi/10.mid", "about.doc"}) {
      root_.Make(std::string("installed/") + name, name);
    }
    for (int book = 1; book <= 10; ++book) {
      root_.Make("installed/books/But" + std::string(book < 10 ? "0" : "") + std::to_string(book) +
                 "D.png");
    }
    root_.MakeFolder("home/run");
  }

  std::string Home() const { return root_ / "home"; }
  std::string Installed() const { return root_ / "installed"; }
  std::string Books() const { return root_ / "home/Pictures/Pippalee"; }
  std::string Cache() const { return root_ / "home/.cache/pippalee"; }
  std::string Log() const { return root_ / "home/.local/state/pippalee/book.log"; }
  const files_test::TempFolder& Root() const { return root_; }
  // Creates a file under the books folder.
  std::string File(const std::string& relative, const std::string& content = {}) const {
    return root_.Make("home/Pictures/Pippalee/" + relative, content);
  }
  std::string Picture(const std::string& relative, book_test::Colour c, int w = 60,
                      int h = 45) const {
    const std::string path = Books() + "/" + relative;
    book_test::WritePlainPicture(path, c, w, h);
    return path;
  }

  // A reading's stand-in: a WAV file of a second of a tone rising and falling
  // at peak (of full scale), between quiet; pitch tells readings apart.
  std::string RecordingBytes(double peak = 0.3, double pitchHz = 200) const {
    bookmaker::Samples samples(bookmaker::kSampleRate * 2, 0);
    for (std::size_t i = samples.size() / 4; i < samples.size() * 3 / 4; ++i) {
      const double t = double(i) / bookmaker::kSampleRate;
      samples[i] = std::int16_t(32767 * peak * std::sin(2 * M_PI * 4 * t) *
                                std::sin(2 * M_PI * pitchHz * t));
    }
    const std::string path = root_ / "recording.wav";
    std::string why;
    if (!bookmaker::WriteWave(path, samples, &why)) return "";
    return files_test::ReadText(path);
  }
  std::string Recording(const std::string& relative, double peak = 0.3,
                        double pitchHz = 200) const {
    return File(relative, RecordingBytes(peak, pitchHz));
  }

  ToolRun Run(const std::vector<std::string>& args, const RunOptions& options = {}) const {
    const std::string out = root_ / "stdout", err = root_ / "stderr";
    std::map<std::string, std::string> env = {{"HOME", Home()},
                                              {"PATH", "/usr/bin:/bin"},
                                              {"LANG", "C.UTF-8"},
                                              {"XDG_RUNTIME_DIR", root_ / "home/run"}};
    for (const auto& [k, v] : options.env) env[k] = v;
    if (options.asUser != 0) {
      std::filesystem::permissions(
          root_.path(), std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
      for (const auto& e : std::filesystem::recursive_directory_iterator(root_.path())) {
        lchown(e.path().c_str(), options.asUser, options.asUser);
      }
      lchown(root_.path().c_str(), options.asUser, options.asUser);
    }
    const pid_t child = fork();
    if (child == 0) {
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (o < 0 || e < 0) _exit(126);
      dup2(o, STDOUT_FILENO);
      dup2(e, STDERR_FILENO);
      if (options.maxFileBytes >= 0) {
        // Writes past the limit fail as on a full disk, instead of a signal.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{rlim_t(options.maxFileBytes), rlim_t(options.maxFileBytes)};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      if (options.asUser != 0 && (setgroups(0, nullptr) != 0 ||
                                  setresgid(options.asUser, options.asUser, options.asUser) != 0 ||
                                  setresuid(options.asUser, options.asUser, options.asUser) != 0)) {
        _exit(126);
      }
      std::vector<std::string> strings;
      for (const auto& [k, v] : env) strings.push_back(k + "=" + v);
      std::vector<char*> envp, argv = {const_cast<char*>(kTool.c_str())};
      for (auto& s : strings) envp.push_back(s.data());
      envp.push_back(nullptr);
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      if (chdir(Home().c_str()) != 0) _exit(126);
      execve(kTool.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (options.asUser != 0) {
      for (const auto& e : std::filesystem::recursive_directory_iterator(root_.path())) {
        lchown(e.path().c_str(), 0, 0);
      }
    }
    ToolRun r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = files_test::ReadText(out);
    r.err = files_test::ReadText(err);
    return r;
  }

  ToolRun MakeBooks(const RunOptions& options = {}) const {
    return Run({"make", "--content", Installed()}, options);
  }

 private:
  files_test::TempFolder root_;
};

// A user id no one has, for what root could read anyway.
inline uid_t UnusedUser() { return 61000 + uid_t(getpid() % 3000); }

}  // namespace book_tool_test
