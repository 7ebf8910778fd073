// The folder of the sockets through which a second start finds the first:
// only a folder of the user's own that no one else may enter. Where another
// user holds the usual name first, both starts take the same next private
// folder, so the book still starts and still answers a second start, and no
// one else can take its place.
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "framework/system/instance.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kStranger = 48281;
constexpr char kTitle[] = "Pippalee";

// A user id no account has, of this test run's own.
uid_t FreeUserId() {
  for (uid_t uid = 52000 + static_cast<uid_t>(getpid() % 5000);; ++uid) {
    const std::string name = "/tmp/pippalee-" + std::to_string(uid);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(name, ec)) && !fs::exists(name + ".1", ec)) return uid;
  }
}

bool Become(uid_t uid) {
  return setgroups(0, nullptr) == 0 && setresgid(uid, uid, uid) == 0 &&
         setresuid(uid, uid, uid) == 0;
}

// A process as uid that publishes kTitle and answers every request with
// answer until it is stopped; after publishing it runs then (if given).
class Book {
 public:
  Book(uid_t uid, const std::string& scope, const std::string& runtime, const std::string& answer,
       const std::function<void()>& then = {}) {
    int ready[2], stop[2];
    if (pipe(ready) != 0 || pipe(stop) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      close(ready[0]);
      close(stop[1]);
      if (!Become(uid)) _exit(77);
      SetRuntime(runtime);
      fw::PublishTitle(scope, kTitle);
      if (then) then();
      char up = 1;
      if (write(ready[1], &up, 1) != 1) _exit(1);
      pollfd stopped{stop[0], POLLIN, 0};
      while (poll(&stopped, 1, 10) == 0) {
        fw::ServeInstanceRequests([&](const fw::InstanceRequest&) { return answer; });
      }
      fw::WithdrawAllTitles();
      _exit(0);
    }
    close(ready[1]);
    close(stop[0]);
    m_stop = stop[1];
    char up = 0;
    m_ready = m_pid > 0 && read(ready[0], &up, 1) == 1;
    close(ready[0]);
  }
  ~Book() {
    if (m_stop >= 0) close(m_stop);
    if (m_pid > 0) waitpid(m_pid, nullptr, 0);
  }
  bool ready() const { return m_ready; }

  static void SetRuntime(const std::string& runtime) {
    if (runtime.empty()) {
      unsetenv("XDG_RUNTIME_DIR");
    } else {
      setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
  }

 private:
  pid_t m_pid = -1;
  int m_stop = -1;
  bool m_ready = false;
};

// A second start as uid: the answer it gets, or "(none)".
std::string SecondStart(uid_t uid, const std::string& scope, const std::string& runtime) {
  int answer[2];
  if (pipe(answer) != 0) return "(no pipe)";
  const pid_t pid = fork();
  if (pid == 0) {
    close(answer[0]);
    if (!Become(uid)) _exit(77);
    Book::SetRuntime(runtime);
    std::string reply = "(none)";
    fw::AskInstance(scope, kTitle, "FIND", 0, &reply);
    const bool sent =
        write(answer[1], reply.data(), reply.size()) == static_cast<ssize_t>(reply.size());
    _exit(sent ? 0 : 1);
  }
  close(answer[1]);
  std::string reply;
  char buffer[256];
  ssize_t got = 0;
  while ((got = read(answer[0], buffer, sizeof buffer)) > 0) reply.append(buffer, got);
  close(answer[0]);
  waitpid(pid, nullptr, 0);
  return reply;
}

// The sockets under folder.
std::vector<std::string> Sockets(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_socket()) found.push_back(it->path().string());
  }
  return found;
}

void MakeFolder(const std::string& path, uid_t owner, mode_t mode) {
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << path;
  ASSERT_EQ(chown(path.c_str(), owner, owner), 0);
  ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

// What is at a name before the book starts.
enum class Left {
  kNothing,
  kStrangersOpenFolder,     // made by another user, open to all
  kStrangersPrivateFolder,  // made by another user for themself
  kOwnOpenFolder,           // the user's own, open to others
  kStrangersLink,           // another user's link to a private folder of the user's
  kStrangerAnswering,       // another user's folder with a socket answering for the book
};

// The folder XDG_RUNTIME_DIR names: none, the user's own, another user's.
enum class Runtime { kNone, kOwn, kStrangers };

struct Case {
  const char* name;
  Left atShared;  // at /tmp/pippalee-<uid>
  Left atNext;    // at /tmp/pippalee-<uid>.1
  Runtime runtime;
  // Where the book's socket must be: the runtime folder, or /tmp/pippalee-<uid>
  // followed by this.
  const char* expected;
};

constexpr char kInRuntime[] = "runtime";

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class InstanceFolderTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
    m_uid = FreeUserId();
    m_shared = "/tmp/pippalee-" + std::to_string(m_uid);
    m_scope = "folder-test-" + std::to_string(getpid());
    char work[] = "/tmp/pippalee-instance-XXXXXX";
    ASSERT_NE(mkdtemp(work), nullptr);
    m_work = work;
    chmod(m_work.c_str(), 0755);
  }
  void TearDown() override {
    m_impostor.reset();
    std::error_code ec;
    if (!m_work.empty()) fs::remove_all(m_work, ec);
    if (m_shared.empty()) return;
    fs::remove_all(m_shared, ec);
    for (int n = 1; n <= 2; ++n) fs::remove_all(m_shared + "." + std::to_string(n), ec);
  }

  void Arrange(Left left, const std::string& path) {
    switch (left) {
      case Left::kNothing:
        return;
      case Left::kStrangersOpenFolder:
        return MakeFolder(path, kStranger, 0777);
      case Left::kStrangersPrivateFolder:
        return MakeFolder(path, kStranger, 0700);
      case Left::kOwnOpenFolder:
        return MakeFolder(path, m_uid, 0755);
      case Left::kStrangersLink: {
        const std::string own = m_work + "/own";
        MakeFolder(own, m_uid, 0700);
        fs::create_symlink(own, path);
        ASSERT_EQ(lchown(path.c_str(), kStranger, kStranger), 0);
        return;
      }
      case Left::kStrangerAnswering:
        // The stranger's own copy of the framework answers from there, the
        // folders and the socket opened to all once it is there.
        MakeFolder(path, kStranger, 0700);
        m_impostor = std::make_unique<Book>(kStranger, m_scope, path, "the stranger", [path] {
          chmod(path.c_str(), 0777);
          for (const auto& e : fs::recursive_directory_iterator(path)) {
            chmod(e.path().c_str(), 0777);
          }
        });
        ASSERT_TRUE(m_impostor->ready());
        return;
    }
  }

  uid_t m_uid = 0;
  std::string m_shared, m_scope, m_work;
  std::unique_ptr<Book> m_impostor;
};

TEST_P(InstanceFolderTest, TheBookStartsInAPrivateFolderAndASecondStartFindsIt) {
  const Case& c = GetParam();
  Arrange(c.atShared, m_shared);
  Arrange(c.atNext, m_shared + ".1");
  std::string runtime;
  if (c.runtime != Runtime::kNone) {
    runtime = m_work + "/run";
    MakeFolder(runtime, c.runtime == Runtime::kStrangers ? kStranger : m_uid, 0700);
  }
  if (HasFatalFailure()) return;
  {
    Book book(m_uid, m_scope, runtime, "the book");
    ASSERT_TRUE(book.ready());
    EXPECT_EQ(SecondStart(m_uid, m_scope, runtime), "the book");
    EXPECT_EQ(SecondStart(m_uid, m_scope, runtime), "the book");

    const std::string home =
        c.expected == std::string(kInRuntime) ? runtime : m_shared + c.expected;
    EXPECT_EQ(Sockets(home).size(), 1u) << "the book's socket is not in " << home;
    struct stat st {};
    ASSERT_EQ(lstat(home.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, m_uid);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
  }
  // The title goes with the book; no one else answers for it.
  EXPECT_EQ(SecondStart(m_uid, m_scope, runtime), "(none)");
}

const Case kCases[] = {
    {"NothingThereYet", Left::kNothing, Left::kNothing, Runtime::kNone, ""},
    {"OwnRuntimeFolder", Left::kStrangersOpenFolder, Left::kNothing, Runtime::kOwn, kInRuntime},
    {"StrangersRuntimeFolder", Left::kNothing, Left::kNothing, Runtime::kStrangers, ""},
    {"StrangersFolderOpenToAll", Left::kStrangersOpenFolder, Left::kNothing, Runtime::kNone, ".1"},
    {"StrangersPrivateFolder", Left::kStrangersPrivateFolder, Left::kNothing, Runtime::kNone, ".1"},
    {"OwnFolderOthersMayEnter", Left::kOwnOpenFolder, Left::kNothing, Runtime::kNone, ".1"},
    {"StrangersLinkToAnOwnFolder", Left::kStrangersLink, Left::kNothing, Runtime::kNone, ".1"},
    {"TwoNamesTaken", Left::kStrangersOpenFolder, Left::kStrangersPrivateFolder, Runtime::kNone,
     ".2"},
    {"StrangerAnsweringForTheBook", Left::kStrangerAnswering, Left::kNothing, Runtime::kNone, ".1"},
};

INSTANTIATE_TEST_SUITE_P(Folders, InstanceFolderTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
