// pippalee-book make: only what changed is made, the composed folder follows
// the books folder and the installed content, a running book is left alone,
// and no failure leaves a half-made book in the composed folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/exit_confirmation.h"
#include "bookmaker/composed_content.h"
#include "bookmaker/maker_cache.h"
#include "framework/system/instance.h"
#include "tests/book-tool/book_tool_run.h"

namespace {

using book_tool_test::ToolRun;
using book_tool_test::UserHome;
const book_test::Colour kRed{200, 30, 30}, kBlue{30, 30, 200}, kGreen{30, 200, 30};

std::string Target(const UserHome& home, const std::string& path) {
  std::error_code ignored;
  return std::filesystem::read_symlink(home.Cache() + "/content/" + path, ignored).string();
}

// The made folder the composed content takes book's first page from, empty
// when it is the installed one.
std::string MadeFolderOf(const UserHome& home, int book) {
  char name[32];
  std::snprintf(name, sizeof name, "books/PL%02d_01b.png", book);
  const std::string target = Target(home, name);
  const std::string made = home.Cache() + "/books/";
  if (target.compare(0, made.size(), made) != 0) return "";
  return target.substr(0, target.rfind('/'));
}

std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  std::error_code ignored;
  for (const auto& e : std::filesystem::directory_iterator(folder, ignored)) {
    names.insert(e.path().filename().string());
  }
  return names;
}

std::string CurrentSet(const UserHome& home) {
  return bookmaker::MakerCache(home.Cache()).CurrentSet();
}

// Every file under folder with its kind, size and time.
std::string Snapshot(const std::string& folder) {
  std::string text;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    struct stat st {};
    lstat(e.path().c_str(), &st);
    text += e.path().string() + " " + std::to_string(st.st_mode) + " " +
            std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
            std::to_string(st.st_mtim.tv_nsec) + "\n";
  }
  return text;
}

TEST(Make, WithoutABooksFolderTheInstalledContentAndNothingMade) {
  UserHome home;
  const ToolRun r = home.MakeBooks();
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, std::filesystem::canonical(home.Installed()).string() + "\n");
  EXPECT_EQ(Entries(home.Home()), std::set<std::string>{"run"});
}

TEST(Make, MakesOnlyTheBooksThatChanged) {
  UserHome home;
  home.Picture("3 Our trip/1.png", kRed);
  home.Picture("3 Our trip/2.png", kBlue);
  home.Picture("3 Our trip/3.png", kGreen);
  home.Picture("5 Cars/1.png", kBlue);
  ToolRun r = home.MakeBooks();
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, home.Cache() + "/content\n");
  const std::string book3 = MadeFolderOf(home, 3), book5 = MadeFolderOf(home, 5);
  ASSERT_NE(book3, "");
  ASSERT_NE(book5, "");
  // Book 3 has three pages and its own faces; its story is left out.
  const std::set<std::string> books = Entries(home.Cache() + "/content/books");
  for (const char* name : {"PL03_01b.png", "PL03_03c.png", "But03u.png", "But03D.png", "But05u.png",
                           "But05D.png", "But01D.png", "splash.png"}) {
    EXPECT_TRUE(books.count(name)) << name;
  }
  EXPECT_FALSE(books.count("PL03_04b.png"));
  EXPECT_EQ(Target(home, "books/But03u.png"), book3 + "/But03u.png");
  EXPECT_EQ(Target(home, "books/splash.png"), home.Installed() + "/books/splash.png");
  EXPECT_EQ(Entries(home.Cache() + "/content/wave"), std::set<std::string>{"Intro3.wav"});
  EXPECT_NE(files_test::ReadText(home.Log()).find("book 3 (\"3 Our trip\"): 3 pages made"),
            std::string::npos);

  // Nothing changed: nothing made, nothing composed, nothing written.
  const std::string set = CurrentSet(home);
  const std::string log = files_test::ReadText(home.Log());
  const std::string cache = Snapshot(home.Cache());
  r = home.MakeBooks();
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(CurrentSet(home), set);
  EXPECT_EQ(files_test::ReadText(home.Log()), log);
  EXPECT_EQ(Snapshot(home.Cache()), cache);

  // A picture of book 5 changes (its time alone): book 5 is made again, book 3 is not.
  files_test::SetModified(home.Books() + "/5 Cars/1.png", 5);
  r = home.MakeBooks();
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(MadeFolderOf(home, 3), book3);
  EXPECT_NE(MadeFolderOf(home, 5), book5);
  EXPECT_NE(MadeFolderOf(home, 5), "");
  EXPECT_FALSE(std::filesystem::exists(book5)) << "the old book 5 was left in the cache";
  EXPECT_NE(CurrentSet(home), set);
  EXPECT_FALSE(std::filesystem::exists(set)) << "the old set was left in the cache";
}

TEST(Make, RenamedEmptiedAndRemovedFoldersBringTheOriginalsBack) {
  UserHome home;
  home.Picture("3 Our trip/1.png", kRed);
  ASSERT_EQ(home.MakeBooks().code, 0);
  ASSERT_NE(MadeFolderOf(home, 3), "");

  std::filesystem::rename(home.Books() + "/3 Our trip", home.Books() + "/4 Our trip");
  ASSERT_EQ(home.MakeBooks().code, 0);
  EXPECT_EQ(Target(home, "books/PL03_01b.png"), home.Installed() + "/books/PL03_01b.png");
  EXPECT_EQ(Target(home, "books/PL03_02b.png"), home.Installed() + "/books/PL03_02b.png");
  EXPECT_EQ(Target(home, "books/But03u.png"), home.Installed() + "/books/But03u.png");
  EXPECT_EQ(Entries(home.Cache() + "/content/wave").count("B03_01.wav"), 1u);
  EXPECT_NE(MadeFolderOf(home, 4), "");

  // Emptied: no picture, the original book.
  std::filesystem::remove(home.Books() + "/4 Our trip/1.png");
  EXPECT_EQ(home.MakeBooks().code, 0);
  EXPECT_EQ(MadeFolderOf(home, 4), "");
  EXPECT_EQ(Entries(home.Cache() + "/content/books").count("But04D.png"), 1u);

  std::filesystem::remove_all(home.Books() + "/4 Our trip");
  EXPECT_EQ(home.MakeBooks().code, 0);
  EXPECT_EQ(Entries(home.Cache() + "/books"), std::set<std::string>{});

  // The books folder gone: the installed content, and the cache cleared.
  std::filesystem::remove_all(home.Books());
  const ToolRun r = home.MakeBooks();
  EXPECT_EQ(r.out, home.Installed() + "\n");
  EXPECT_EQ(Entries(home.Cache()), std::set<std::string>{"make.lock"});
}

TEST(Make, FollowsTheInstalledContent) {
  UserHome home;
  home.Picture("3 Our trip/1.png", kRed);
  ASSERT_EQ(home.MakeBooks().code, 0);
  // An upgrade adds a page to book 5, renames a sound, removes a document.
  home.Root().Make("installed/books/PL05_02b.png");
  std::filesystem::rename(home.Installed() + "/wave/Intro3.wav",
                          home.Installed() + "/wave/intro3.wav");
  std::filesystem::remove(home.Installed() + "/about.doc");
  ASSERT_EQ(home.MakeBooks().code, 0);
  bookmaker::Composition expected;
  std::string why;
  ASSERT_TRUE(bookmaker::PlanComposition(home.Installed(), {{3, MadeFolderOf(home, 3), 1, {}}},
                                         &expected, &why));
  EXPECT_EQ(bookmaker::ReadComposition(home.Cache() + "/content"), expected);
  EXPECT_EQ(Target(home, "books/PL05_02b.png"), home.Installed() + "/books/PL05_02b.png");
  EXPECT_EQ(Target(home, "wave/intro3.wav"), home.Installed() + "/wave/intro3.wav");
  EXPECT_FALSE(std::filesystem::exists(home.Cache() + "/content/about.doc"));
}

TEST(Make, ARunningBookKeepsItsFolderAsItIs) {
  UserHome home;
  home.Picture("3 Our trip/1.png", kRed);
  ASSERT_EQ(home.MakeBooks().code, 0);
  const std::string set = CurrentSet(home);
  // A book starting makes its lock file and holds it.
  const std::string lockFile = home.Cache() + "/content/test.dat";
  const int fd = open(lockFile.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  const std::string cache = Snapshot(home.Cache());
  home.Picture("3 Our trip/2.png", kBlue);
  {
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    const ToolRun r = home.MakeBooks();
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, home.Cache() + "/content\n");
    EXPECT_EQ(Snapshot(home.Cache()), cache);
    flock(fd, LOCK_UN);
  }
  close(fd);
  {
    // A book that runs answers to its title, on whatever display.
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedValue = saved ? saved : "";
    setenv("XDG_RUNTIME_DIR", (home.Home() + "/run").c_str(), 1);
    fw::PublishTitle("user0-:3", app::kBookTitle);
    const ToolRun r = home.MakeBooks();
    fw::WithdrawTitle(app::kBookTitle);
    saved ? setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Snapshot(home.Cache()), cache);
  }
  EXPECT_EQ(CurrentSet(home), set);
  // Ended, the book gets its second page at the next start.
  ASSERT_EQ(home.MakeBooks().code, 0);
  EXPECT_TRUE(Entries(home.Cache() + "/content/books").count("PL03_02b.png"));
  EXPECT_NE(Target(home, "books/PL03_02b.png"), home.Installed() + "/books/PL03_02b.png");
}

TEST(Make, ThePagesRecordingsAndSentencesAreTheirNarrations) {
  UserHome home;
  home.Picture("3 Our trip/1.png", kRed);
  home.Recording("3 Our trip/1.wav");
  home.Picture("3 Our trip/2.png", kBlue);
  home.File("3 Our trip/2.txt", "The sea is blue.");
  home.Picture("3 Our trip/3.png", kGreen);
  ToolRun r = home.MakeBooks();
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string first = MadeFolderOf(home, 3);
  ASSERT_NE(first, "");
  // The installed story is gone; page 3 has no narration, so the book clicks.
  EXPECT_EQ(Entries(home.Cache() + "/content/wave"),
            (std::set<std::string>{"B03_01.wav", "B03_02.wav", "B05_01.wav", "Intro3.wav"}));
  EXPECT_EQ(Target(home, "wave/B03_01.wav"), first + "/B03_01.wav");
  EXPECT_EQ(Target(home, "wave/B03_02.wav"), first + "/B03_02.wav");
  const std::string recorded = files_test::ReadText(home.Cache() + "/content/wave/B03_01.wav");
  const std::string spoken = files_test::ReadText(home.Cache() + "/content/wave/B03_02.wav");
  EXPECT_GT(recorded.size(), 10000u);
  EXPECT_GT(spoken.size(), 10000u);
  const std::string cache = Snapshot(home.Cache());
  EXPECT_EQ(home.MakeBooks().code, 0);
  EXPECT_EQ(Snapshot(home.Cache()), cache) << "nothing changed, nothing made";

  // Another sentence: the book is made again, the recording's narration alike.
  home.File("3 Our trip/2.txt", "The sea is green.");
  r = home.MakeBooks();
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(MadeFolderOf(home, 3), first);
  EXPECT_EQ(files_test::ReadText(home.Cache() + "/content/wave/B03_01.wav"), recorded);
  EXPECT_NE(files_test::ReadText(home.Cache() + "/content/wave/B03_02.wav"), spoken);

  // A recording that cannot be heard: reported, and the page stays, silent.
  home.File("3 Our trip/1.wav", "RIFF and nothing a sound has");
  r = home.MakeBooks();
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.err.find("3 Our trip/1.wav: cannot be heard"), std::string::npos) << r.err;
  EXPECT_NE(files_test::ReadText(home.Log()).find("3 Our trip/1.wav: cannot be heard"),
            std::string::npos);
  EXPECT_EQ(Entries(home.Cache() + "/content/wave"),
            (std::set<std::string>{"B03_02.wav", "B05_01.wav", "Intro3.wav"}));
  EXPECT_EQ(Target(home, "books/PL03_01b.png"), MadeFolderOf(home, 3) + "/PL03_01b.png");

  // The books folder gone: the made narrations go with the made books.
  std::filesystem::remove_all(home.Books());
  EXPECT_EQ(home.MakeBooks().code, 0);
  EXPECT_FALSE(std::filesystem::exists(home.Cache() + "/narrations"));
}

// A picture that does not compress: its pages are large files.
void NoisyPicture(const UserHome& home, const std::string& relative, int seed) {
  book_test::WritePicture(home.Books() + "/" + relative, 300, 220, [seed](int x, int y) {
    const unsigned v = (unsigned(x) * 2654435761u) ^ (unsigned(y + seed) * 2246822519u);
    return book_test::Colour{std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
  });
}

TEST(Make, AFullDiskLeavesNoHalfMadeBook) {
  UserHome home;
  // The first page is written, the second is too large for the disk left.
  home.Picture("3 Our trip/1.png", kRed);
  NoisyPicture(home, "3 Our trip/2.png", 2);
  book_tool_test::RunOptions full;
  full.maxFileBytes = 20000;  // more than the log and the records need
  ToolRun r = home.MakeBooks(full);
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.err.find("cannot be made"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, home.Cache() + "/content\n");
  EXPECT_EQ(MadeFolderOf(home, 3), "");
  EXPECT_EQ(Target(home, "books/PL03_02b.png"), home.Installed() + "/books/PL03_02b.png");
  EXPECT_EQ(Entries(home.Cache() + "/books"), std::set<std::string>{});

  // Made once, then changed on a full disk: the last whole book stays.
  r = home.MakeBooks();
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string made = MadeFolderOf(home, 3);
  ASSERT_NE(made, "");
  NoisyPicture(home, "3 Our trip/3.png", 3);
  r = home.MakeBooks(full);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(MadeFolderOf(home, 3), made);
  EXPECT_FALSE(Entries(home.Cache() + "/content/books").count("PL03_03b.png"));
  EXPECT_EQ(Entries(home.Cache() + "/books"),
            std::set<std::string>{made.substr(made.rfind('/') + 1)});
  // With room again, the book is made whole.
  EXPECT_EQ(home.MakeBooks().code, 0);
  EXPECT_TRUE(Entries(home.Cache() + "/content/books").count("PL03_03b.png"));
}

TEST(Make, BadPicturesAreReportedAndTheParentsFilesLeftAlone) {
  UserHome home;
  home.Picture("2 Mixed/01 first.png", kRed);
  home.File("2 Mixed/02 empty.jpg", "");
  home.File("2 Mixed/03 cut.png", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR");
  home.Picture("2 Mixed/04 l'été \"Åsa\".bmp", kBlue);
  book_test::WritePlainPicture(home.Root() / "photos/far away.png", kGreen);
  ASSERT_EQ(symlink((home.Root() / "photos/far away.png").c_str(),
                    (home.Books() + "/2 Mixed/05 linked.png").c_str()),
            0);
  ASSERT_EQ(symlink("/nowhere/at/all.png", (home.Books() + "/2 Mixed/06 gone.png").c_str()), 0);
  ASSERT_EQ(mkfifo((home.Books() + "/2 Mixed/07 pipe.jpg").c_str(), 0600), 0);
  for (int i = 1; i <= 101; ++i) home.Picture("9 Many/" + std::to_string(i) + ".png", kRed, 8, 6);
  const std::string pictures = Snapshot(home.Root() / "home/Pictures");
  const std::string photos = Snapshot(home.Root() / "photos");

  const ToolRun r = home.MakeBooks();
  EXPECT_EQ(r.code, 1) << r.err;
  for (const char* said : {"02 empty.jpg: cannot be read", "03 cut.png: cannot be read"}) {
    EXPECT_NE(r.err.find(said), std::string::npos) << said << "\n" << r.err;
  }
  const std::set<std::string> books = Entries(home.Cache() + "/content/books");
  EXPECT_TRUE(books.count("PL02_03c.png"));  // the first, the fourth, the linked one
  EXPECT_FALSE(books.count("PL02_04b.png"));
  EXPECT_EQ(std::count_if(books.begin(), books.end(),
                          [](const std::string& n) { return n.compare(0, 5, "PL09_") == 0; }),
            2 * 99);
  EXPECT_EQ(Snapshot(home.Root() / "home/Pictures"), pictures);
  EXPECT_EQ(Snapshot(home.Root() / "photos"), photos);
  // Only the cache and the log are written in the home.
  EXPECT_EQ(Entries(home.Home()), (std::set<std::string>{".cache", ".local", "Pictures", "run"}));
  EXPECT_EQ(Entries(home.Home() + "/.local"), std::set<std::string>{"state"});
}

}  // namespace
