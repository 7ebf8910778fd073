// Replacing files: the framework's one way, and every writer of the program
// that goes through it (the four picture formats, the metafile, the private
// profile), against planted links, kept permissions and groups, folders that
// refuse new files, folders shared with other users and full disks.
#include "framework/files/file_replace.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <vector>

#include "framework/files/profile.h"
#include "framework/printing/metafile.h"
#include "image/image_impl.h"
#include "image/picture.h"
#include "no_fallocate.h"
#include "temp_folder.h"

namespace {

using files_test::ReadText;
using files_test::TempFolder;

// A user id no account has: files given to it are writable by it only.
constexpr uid_t kOtherUser = 48271;

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

mode_t Mode(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

ino_t Inode(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_ino;
}

int Replace(const std::string& path, const std::string& content) {
  return fw::ReplaceFile(
      path, [&](fw::ReplaceSink& sink) { return sink.Write(content.data(), content.size()); });
}

enum class As { kThisUser, kUnprivileged };

// Who a child process runs as: a user, a group and the supplementary groups.
struct Account {
  uid_t uid;
  gid_t gid;
  std::vector<gid_t> groups;
};

// Becomes who; false when the process may not (it is not root).
bool BecomeAccount(const Account& who) {
  return setgroups(who.groups.size(), who.groups.data()) == 0 &&
         setresgid(who.gid, who.gid, who.gid) == 0 && setresuid(who.uid, who.uid, who.uid) == 0;
}

// Runs body in a child process, as who if given, with a file size limit if
// given, and gives its exit status (128 when it did not exit).
int RunChild(const std::function<int()>& body, rlim_t fileSizeLimit, const Account* who) {
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    if (who != nullptr && !BecomeAccount(*who)) _exit(77);
    if (fileSizeLimit != RLIM_INFINITY) {
      rlimit r{fileSizeLimit, fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &r);
    }
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// Runs body in a child process, with a file size limit if given, and gives
// its exit status. kUnprivileged runs it as kOtherUser when this process is
// root (whom folder permissions do not stop); 77 when that cannot be done.
int InChild(const std::function<int()>& body, rlim_t fileSizeLimit = RLIM_INFINITY,
            As as = As::kThisUser) {
  const Account other{kOtherUser, kOtherUser, {}};
  const bool switchUser = as == As::kUnprivileged && geteuid() == 0;
  return RunChild(body, fileSizeLimit, switchUser ? &other : nullptr);
}

// Runs body as who in a child process: 77 when this process cannot become
// another user (it is not root).
int InChildAs(const Account& who, const std::function<int()>& body,
              rlim_t fileSizeLimit = RLIM_INFINITY) {
  if (geteuid() != 0) return 77;
  return RunChild(body, fileSizeLimit, &who);
}

// A folder that refuses new files, holding a target that kOtherUser (or this
// user) may write.
struct ReadOnlyFolder {
  TempFolder root;
  std::string folder, target;
  ReadOnlyFolder(const std::string& name, const std::string& content) {
    chmod(root.path().c_str(), 0755);
    folder = root.MakeFolder("locked");
    target = root.Make("locked/" + name, content);
    if (geteuid() == 0) {
      EXPECT_EQ(chown(target.c_str(), kOtherUser, kOtherUser), 0);
    }
    chmod(target.c_str(), 0644);
    chmod(folder.c_str(), 0555);
  }
  ~ReadOnlyFolder() { chmod(folder.c_str(), 0755); }
};

TEST(ReplaceFileTest, NewFileTakesTheModeLessTheUmaskAndNoTemporaryStays) {
  TempFolder root;
  const mode_t mask = umask(022);
  umask(mask);
  EXPECT_EQ(Replace(root / "new.txt", "fresh"), 0);
  EXPECT_EQ(ReadText(root / "new.txt"), "fresh");
  EXPECT_EQ(Mode(root / "new.txt"), 0666 & ~mask);
  EXPECT_EQ(fw::ReplaceFile(
                root / "private.txt", [](fw::ReplaceSink& s) { return s.Write("p", 1); }, 0600),
            0);
  EXPECT_EQ(Mode(root / "private.txt"), 0600 & ~mask);
  EXPECT_EQ(FolderNames(root.path()), (std::vector<std::string>{"new.txt", "private.txt"}));
}

TEST(ReplaceFileTest, KeepsTheTargetsPermissionBits) {
  TempFolder root;
  for (mode_t mode : {0600, 0640, 0755}) {
    SCOPED_TRACE(mode);
    const std::string target = root.Make("t.txt", "old");
    chmod(target.c_str(), mode);
    const ino_t before = Inode(target);
    EXPECT_EQ(Replace(target, "new"), 0);
    EXPECT_EQ(ReadText(target), "new");
    EXPECT_EQ(Mode(target), mode);
    EXPECT_NE(Inode(target), before);  // a new file took its place
    EXPECT_EQ(FolderNames(root.path()), std::vector<std::string>{"t.txt"});
    chmod(target.c_str(), 0644);
  }
}

TEST(ReplaceFileTest, WritesThroughALinkAtTheTarget) {
  TempFolder root;
  const std::string real = root.Make("real/data.txt", "old");
  chmod(real.c_str(), 0600);
  const std::string link = root / "link.txt";
  std::filesystem::create_symlink("real/data.txt", link);
  EXPECT_EQ(Replace(link, "new"), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadText(real), "new");
  EXPECT_EQ(Mode(real), 0600u);
  EXPECT_EQ(FolderNames(root / "real"), std::vector<std::string>{"data.txt"});
  EXPECT_EQ(FolderNames(root.path()), (std::vector<std::string>{"link.txt", "real"}));

  // A link to nothing is not followed to make a file wherever it points.
  std::filesystem::create_symlink(root / "real/elsewhere.txt", root / "dangling.txt");
  EXPECT_EQ(Replace(root / "dangling.txt", "x"), ENOENT);
  EXPECT_FALSE(std::filesystem::exists(root / "real/elsewhere.txt"));
  EXPECT_TRUE(std::filesystem::is_symlink(root / "dangling.txt"));
}

TEST(ReplaceFileTest, AFailedFillOrAFullDiskLeavesTheOldFile) {
  TempFolder root;
  const std::string target = root.Make("t.txt", "old content");
  const ino_t before = Inode(target);
  EXPECT_EQ(fw::ReplaceFile(target,
                            [](fw::ReplaceSink& s) {
                              s.Write("half", 4);
                              return false;
                            }),
            ECANCELED);
  EXPECT_EQ(fw::ReplaceFile(target,
                            [](fw::ReplaceSink& s) -> bool {
                              s.Write("half", 4);
                              throw std::runtime_error("no");
                            }),
            ECANCELED);
  // Larger than the file size limit: the write fails part way.
  const std::string big(4096, 'b');
  EXPECT_EQ(InChild([&] { return Replace(target, big) == EFBIG ? 0 : 1; }, 1000), 0);
  EXPECT_EQ(ReadText(target), "old content");
  EXPECT_EQ(Inode(target), before);
  EXPECT_EQ(FolderNames(root.path()), std::vector<std::string>{"t.txt"});
  // Not a plain file: refused, left alone.
  root.MakeFolder("dir");
  EXPECT_EQ(Replace(root / "dir", "x"), EISDIR);
  EXPECT_TRUE(std::filesystem::is_directory(root / "dir"));
}

TEST(ReplaceFileTest, AFolderThatRefusesNewFilesHasItsWritableTargetRewrittenInPlace) {
  ReadOnlyFolder ro("t.txt", "a longer old content");
  const ino_t before = Inode(ro.target);
  const int status =
      InChild([&] { return Replace(ro.target, "short"); }, RLIM_INFINITY, As::kUnprivileged);
  if (status == 77) GTEST_SKIP() << "cannot run as another user";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadText(ro.target), "short");
  EXPECT_EQ(Inode(ro.target), before);
  EXPECT_EQ(Mode(ro.target), 0644u);
  EXPECT_EQ(FolderNames(ro.folder), std::vector<std::string>{"t.txt"});

  // The whole new content is reserved first: a disk too full for it leaves
  // every old byte.
  const std::string big(8192, 'b');
  EXPECT_EQ(
      InChild([&] { return Replace(ro.target, big) == EFBIG ? 0 : 1; }, 1000, As::kUnprivileged),
      0);
  EXPECT_EQ(ReadText(ro.target), "short");
  // A target it may not write stays refused, in that folder or in one where
  // new files could be made.
  chmod(ro.target.c_str(), 0444);
  for (mode_t folderMode : {0555, 0777}) {
    chmod(ro.folder.c_str(), folderMode);
    EXPECT_EQ(InChild([&] { return Replace(ro.target, "x") == EACCES ? 0 : 1; }, RLIM_INFINITY,
                      As::kUnprivileged),
              0);
    EXPECT_EQ(ReadText(ro.target), "short");
    EXPECT_EQ(FolderNames(ro.folder), std::vector<std::string>{"t.txt"});
  }
}

// ------------------------------------------------- folders shared with others

// Two parents sharing the group "family", each with a group of their own.
constexpr gid_t kFamily = 48273;
const Account kParentA{48274, 48274, {kFamily}};
const Account kParentB{48275, 48275, {kFamily}};
const Account kStranger{kOtherUser, kOtherUser, {}};

struct stat Stat(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st;
}

// A folder inside root, given to owner:group with mode (set last).
std::string SharedFolder(const TempFolder& root, const std::string& name, uid_t owner, gid_t group,
                         mode_t mode) {
  chmod(root.path().c_str(), 0755);  // others may pass through the test's folder
  const std::string folder = root.MakeFolder(name);
  EXPECT_EQ(chown(folder.c_str(), owner, group), 0);
  EXPECT_EQ(chmod(folder.c_str(), mode), 0);
  return folder;
}

std::string FileOf(const TempFolder& root, const std::string& relative, const std::string& content,
                   uid_t owner, gid_t group, mode_t mode) {
  const std::string path = root.Make(relative, content);
  EXPECT_EQ(chown(path.c_str(), owner, group), 0);
  EXPECT_EQ(chmod(path.c_str(), mode), 0);
  return path;
}

TEST(SharedFolderTest, AGroupFolderKeepsTheFilesGroupAndItsOwnerWhereItMay) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as the family's users";
  TempFolder root;
  // A folder of the family's (0775): each parent saves over the other's file.
  const std::string folder = SharedFolder(root, "family", 0, kFamily, 0775);
  const std::string target = FileOf(root, "family/picture.bmp", "old", kParentA.uid, kFamily, 0664);
  for (const Account* parent : {&kParentB, &kParentA, &kParentB}) {
    SCOPED_TRACE(parent->uid);
    const std::string content = "saved by " + std::to_string(parent->uid);
    EXPECT_EQ(InChildAs(*parent, [&] { return Replace(target, content); }), 0);
    EXPECT_EQ(ReadText(target), content);
    EXPECT_EQ(Stat(target).st_uid, parent->uid);  // no one else's to give away
    EXPECT_EQ(Stat(target).st_gid, kFamily);
    EXPECT_EQ(Mode(target), 0664u);
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"picture.bmp"});
  }
  // One who may give the file away keeps its owner as well.
  EXPECT_EQ(Replace(target, "saved by root"), 0);
  EXPECT_EQ(Stat(target).st_uid, kParentB.uid);
  EXPECT_EQ(Stat(target).st_gid, kFamily);
}

TEST(SharedFolderTest, AStickyFolderHasAnotherUsersWritableFileRewrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
  TempFolder root;
  // Like /tmp: anyone makes files, only their owner renames or removes them.
  const std::string folder = SharedFolder(root, "shared", 0, 0, 01777);
  const std::string target = FileOf(root, "shared/picture.bmp", "the stranger's longer picture",
                                    kStranger.uid, kStranger.gid, 0666);
  const ino_t before = Inode(target);
  EXPECT_EQ(InChildAs(kParentA, [&] { return Replace(target, "a new one"); }), 0);
  EXPECT_EQ(ReadText(target), "a new one");
  EXPECT_EQ(Inode(target), before);
  EXPECT_EQ(Stat(target).st_uid, kStranger.uid);
  EXPECT_EQ(Mode(target), 0666u);
  EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"picture.bmp"});

  // A fill that gives up changes nothing there either.
  EXPECT_EQ(InChildAs(kParentA,
                      [&] {
                        return fw::ReplaceFile(target, [](fw::ReplaceSink& sink) {
                          sink.Write("half", 4);
                          return false;
                        });
                      }),
            ECANCELED);
  EXPECT_EQ(ReadText(target), "a new one");
  EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"picture.bmp"});
}

// Sets a kernel setting under /proc/sys for the scope's life, then puts the
// old value back.
class KernelSettingScope {
 public:
  KernelSettingScope(const std::string& path, const std::string& value) : m_path(path) {
    m_old = ReadText(path);
    if (m_old.empty()) return;
    m_changed = Write(value) && ReadText(path) == value + "\n";
  }
  ~KernelSettingScope() {
    if (m_changed) Write(m_old);
  }
  bool set() const { return m_changed; }

 private:
  bool Write(const std::string& value) {
    std::FILE* f = std::fopen(m_path.c_str(), "we");
    if (f == nullptr) return false;
    const bool put = std::fputs(value.c_str(), f) >= 0;
    return std::fclose(f) == 0 && put;
  }
  std::string m_path, m_old;
  bool m_changed = false;
};

TEST(SharedFolderTest, ALinkAtTheTargetIsFollowedExactlyWhereOpenFollowsIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant links as another user";
  struct Case {
    const char* protection;  // fs.protected_symlinks
    const Account* linkOwner;
    int expected;  // what open() for writing gives
  };
  const Case cases[] = {
      {"1", &kStranger, EACCES},  // planted in a shared sticky folder
      {"1", &kParentA, 0},        // the writer's own link
      {"0", &kStranger, 0},       // no protection asked for
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("fs.protected_symlinks=") + c.protection + ", link of " +
                 std::to_string(c.linkOwner->uid));
    KernelSettingScope protection("/proc/sys/fs/protected_symlinks", c.protection);
    if (!protection.set()) {
      GTEST_SKIP() << "fs.protected_symlinks cannot be set here: not tested";
    }
    TempFolder root;
    SharedFolder(root, "home", kParentA.uid, kParentA.gid, 0755);
    const std::string victim =
        FileOf(root, "home/victim.txt", "the user's own", kParentA.uid, kParentA.gid, 0644);
    const std::string shared = SharedFolder(root, "tmp", 0, 0, 01777);
    const std::string link = shared + "/picture.bmp";
    std::filesystem::create_symlink(victim, link);
    ASSERT_EQ(lchown(link.c_str(), c.linkOwner->uid, c.linkOwner->gid), 0);

    const int opened = InChildAs(kParentA, [&] {
      const int fd = open(link.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      if (fd < 0) return errno;
      close(fd);
      return 0;
    });
    EXPECT_EQ(opened, c.expected);
    EXPECT_EQ(InChildAs(kParentA, [&] { return Replace(link, "new"); }), opened);
    EXPECT_EQ(ReadText(victim), opened == 0 ? "new" : "the user's own");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(FolderNames(shared), std::vector<std::string>{"picture.bmp"});
    EXPECT_EQ(FolderNames(root / "home"), std::vector<std::string>{"victim.txt"});
  }
}

// ------------------------------------- rewriting in place without fallocate

// Runs a rewrite in place (the folder refuses new files) of a file holding
// old, as kParentA with fallocate refusing as on NFS, and checks in the child
// that it fails with expected and leaves every old byte (and, when
// untouched, the file's modification time). Gives the child's exit status:
// 0 when so, 77 when it could not be arranged, else what kRewriteFailures
// tells.
constexpr char kRewriteFailures[] =
    "1: another answer, 2: old bytes changed, 3: another file or a file left, 4: file touched";
int FailedRewriteWithoutFallocate(const std::string& folder, const std::string& old,
                                  const std::string& content, int expected, bool untouched) {
  const std::string target = folder + "/picture.bmp";
  { std::ofstream(target, std::ios::binary) << old; }
  if (chown(target.c_str(), kParentA.uid, kParentA.gid) != 0 || chmod(target.c_str(), 0644) != 0 ||
      chmod(folder.c_str(), 0555) != 0) {
    return 77;
  }
  const struct stat before = Stat(target);
  if (!BecomeAccount(kParentA) || !files_test::RefuseFallocate()) return 77;
  const int got = Replace(target, content);
  const struct stat after = Stat(target);
  if (got != expected) return 1;
  if (ReadText(target) != old || after.st_size != before.st_size) return 2;
  if (after.st_ino != before.st_ino ||
      FolderNames(folder) != std::vector<std::string>{"picture.bmp"}) {
    return 3;
  }
  if (untouched && (after.st_mtim.tv_sec != before.st_mtim.tv_sec ||
                    after.st_mtim.tv_nsec != before.st_mtim.tv_nsec)) {
    return 4;
  }
  return 0;
}

TEST(InPlaceRewriteTest, WithoutFallocateAFailureLeavesTheOldBytes) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const std::string old = "the old picture, which must stay whole";
  const std::string big(128 * 1024, 'n');

  // A write that fails part way (the file size limit): the old bytes go back.
  {
    TempFolder root;
    const std::string folder = SharedFolder(root, "locked", 0, 0, 0755);
    const int status =
        RunChild([&] { return FailedRewriteWithoutFallocate(folder, old, big, EFBIG, false); },
                 1000, nullptr);
    chmod(folder.c_str(), 0755);
    if (status == 77) GTEST_SKIP() << "fallocate cannot be made to fail here";
    EXPECT_EQ(status, 0) << kRewriteFailures;
  }
  // A disk too small for the new bytes: refused before the file is touched.
  // The disk is a small tmpfs in a mount namespace of the child's own.
  {
    TempFolder root;
    const std::string disk = SharedFolder(root, "disk", 0, 0, 0755);
    const int status = RunChild(
        [&] {
          if (unshare(CLONE_NEWNS) != 0 ||
              mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
              mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
            return 77;
          }
          mkdir((disk + "/locked").c_str(), 0755);
          return FailedRewriteWithoutFallocate(disk + "/locked", old, big, ENOSPC, true);
        },
        RLIM_INFINITY, nullptr);
    if (status == 77) GTEST_SKIP() << "no small disk of its own can be mounted here";
    EXPECT_EQ(status, 0) << kRewriteFailures;
  }
}

// ---------------------------------------------------------------- the writers

struct Writer {
  const char* name;
  const char* file;
  // Writes (or rewrites) the file at path; true when it says it did.
  std::function<bool(const std::string&)> write;
  // What a written file starts with.
  std::string magic;
};

bool WritePicture(const std::string& path) {
  // A handler of the format the name asks for.
  int type = LookupImageType(FindExtension(path));
  CPicture picture;
  if (!picture.CreateImpl(path, type) || !picture.Create(40, 30, 8, 3)) return false;
  BYTE grey[256];
  for (int i = 0; i < 256; ++i) grey[i] = static_cast<BYTE>(i);
  picture.SetPalette(256, grey, grey, grey);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) picture.SetPixelIndex(x, y, (x * 7 + y * 3) & 255);
  }
  return picture.GetImpl()->Write(path);
}

bool WriteMetafile(const std::string& path) {
  HDC dc = CreateEnhMetaFile(nullptr, path.c_str(), nullptr, "Pippalee\0page\0");
  if (!dc) return false;
  HENHMETAFILE mf = CloseEnhMetaFile(dc);
  if (!mf) return false;
  DeleteEnhMetaFile(mf);
  return true;
}

const std::vector<Writer>& Writers() {
  static const std::vector<Writer> writers = {
      {"BMP", "picture.bmp", WritePicture, "BM"},
      {"GIF", "picture.gif", WritePicture, "GIF8"},
      {"JPEG", "picture.jpg", WritePicture, "\xFF\xD8\xFF"},
      {"PNG", "picture.png", WritePicture, "\x89PNG"},
      {"metafile", "image.wmf", WriteMetafile, std::string("\x01\0\0\0", 4)},
      {"profile", "Pippalee.INI",
       [](const std::string& path) { return fw::WriteProfileString(path, "s", "k", "v"); }, "[s]"},
  };
  return writers;
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

TEST(EveryWriterTest, LinksPlantedAtOldFixedNamesDoNotRedirectTheWrite) {
  for (const Writer& w : Writers()) {
    SCOPED_TRACE(w.name);
    TempFolder root;
    const std::string victim = root.Make("victim.txt", "the user's own");
    const std::string target = root / w.file;
    const std::vector<std::string> planted = {target + ".pippalee-new", target + ".part",
                                              target + ".tmp", target + ".new"};
    for (const std::string& p : planted) std::filesystem::create_symlink(victim, p);
    ASSERT_TRUE(w.write(target));
    EXPECT_TRUE(StartsWith(ReadText(target), w.magic));
    EXPECT_FALSE(std::filesystem::is_symlink(target));
    EXPECT_EQ(ReadText(victim), "the user's own");
    for (const std::string& p : planted) EXPECT_TRUE(std::filesystem::is_symlink(p)) << p;
    EXPECT_EQ(FolderNames(root.path()).size(), planted.size() + 2);  // nothing else left
  }
}

TEST(EveryWriterTest, KeepsModeAndLinkAndLeavesTheOldFileOnAFullDisk) {
  for (const Writer& w : Writers()) {
    SCOPED_TRACE(w.name);
    TempFolder root;
    // A private target behind a link.
    const std::string real = root.Make("real/" + std::string(w.file), "");
    ASSERT_TRUE(w.write(real));
    const std::string written = ReadText(real);
    chmod(real.c_str(), 0600);
    const std::string link = root / w.file;
    std::filesystem::create_symlink(real, link);
    ASSERT_TRUE(w.write(link));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(StartsWith(ReadText(real), w.magic));
    EXPECT_EQ(Mode(real), 0600u);

    // The disk full: no write may change a byte of the old file.
    const std::string old = "[s]\nk=old\n; the old file, not a picture\n";
    std::filesystem::remove(real);
    root.Make("real/" + std::string(w.file), old);
    EXPECT_EQ(InChild([&] { return w.write(link) ? 1 : 0; }, 16), 0);
    EXPECT_EQ(ReadText(real), old);
    EXPECT_EQ(FolderNames(root / "real"), std::vector<std::string>{w.file});
  }
}

TEST(EveryWriterTest, RewritesAWritableTargetInAFolderThatRefusesNewFiles) {
  for (const Writer& w : Writers()) {
    SCOPED_TRACE(w.name);
    ReadOnlyFolder ro(w.file, "[s]\nk=old\n");
    const int status =
        InChild([&] { return w.write(ro.target) ? 0 : 1; }, RLIM_INFINITY, As::kUnprivileged);
    if (status == 77) GTEST_SKIP() << "cannot run as another user";
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(StartsWith(ReadText(ro.target), w.magic));
    EXPECT_EQ(FolderNames(ro.folder), std::vector<std::string>{w.file});
  }
}

}  // namespace
