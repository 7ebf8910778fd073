// A parent's books folder read as books: which folders are books, which files
// are pages and in what order, and what is reported.
#include "bookmaker/books_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bookmaker/natural_order.h"
#include "tests/files/temp_folder.h"

namespace {

using bookmaker::ProblemKind;
using files_test::TempFolder;

TEST(NaturalOrder, NumbersByValueLettersWithoutCase) {
  struct Case {
    const char* a;
    const char* b;
    bool less;
  } cases[] = {
      {"2.jpg", "10.jpg", true},
      {"10.jpg", "2.jpg", false},
      {"IMG_0099.jpg", "IMG_0100.jpg", true},
      {"Page 9.png", "page 10.png", true},
      {"apple.jpg", "Banana.jpg", true},
      {"Banana.jpg", "apple.jpg", false},
      {"x.jpg", "x1.jpg", true},
      {"x", "x", false},
      {"2 a.jpg", "2 b.jpg", true},
      {"1000000000000000000001", "999", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bookmaker::NaturalLess(c.a, c.b), c.less) << c.a << " < " << c.b;
  }
  // Names alike but for case or leading zeros still have one order.
  EXPECT_NE(bookmaker::NaturalLess("007.jpg", "7.jpg"), bookmaker::NaturalLess("7.jpg", "007.jpg"));
  EXPECT_NE(bookmaker::NaturalLess("A.jpg", "a.jpg"), bookmaker::NaturalLess("a.jpg", "A.jpg"));
}

TEST(BooksFolder, BookNumberOfName) {
  struct Case {
    const char* name;
    int number;
  } cases[] = {
      {"3 Our trip", 3},
      {"03 Trip", 3},
      {"7", 7},
      {"10 Grandma", 10},
      {"0 Zero", 0},
      {"11 More", 11},
      {"Trip 3", -1},
      {"", -1},
      {" 3 Space first", -1},
      {"2023 Summer", 2023},
      {"99999999999999999999", bookmaker::kHugeNumber},
  };
  for (const Case& c : cases) EXPECT_EQ(bookmaker::BookNumberOfName(c.name), c.number) << c.name;
}

TEST(BooksFolder, MissingFolderIsNoBooksAndNoProblem) {
  TempFolder home;
  const bookmaker::BooksFolderScan scan = bookmaker::ScanBooksFolder(home / "Pippalee");
  EXPECT_FALSE(scan.exists);
  EXPECT_TRUE(scan.books.empty());
  EXPECT_TRUE(scan.problems.empty());
}

// Subjects of the problems of one kind, in the order reported.
std::vector<std::string> Subjects(const bookmaker::BooksFolderScan& scan, ProblemKind kind) {
  std::vector<std::string> subjects;
  for (const auto& p : scan.problems) {
    if (p.kind == kind) subjects.push_back(p.subject);
  }
  return subjects;
}

std::vector<std::string> PageNames(const bookmaker::BookFolder& book) {
  std::vector<std::string> names;
  for (const auto& p : book.pages) names.push_back(p.picture.name);
  return names;
}

TEST(BooksFolder, FoldersNumberedOneToTenAreBooks) {
  TempFolder root;
  const std::string books = root.MakeFolder("Pippalee");
  root.Make("Pippalee/How to make a book.txt", "the guide");
  root.Make("Pippalee/2 notes.jpg", "a file, not a folder");
  for (const char* folder :
       {"3 Our trip", "03 Trip", "7", "10 Grandma", "11 More", "0 Zero", "Holidays", ".4 Hidden"}) {
    root.Make(std::string("Pippalee/") + folder + "/1.jpg", "x");
  }
  const bookmaker::BooksFolderScan scan = bookmaker::ScanBooksFolder(books);
  ASSERT_TRUE(scan.exists);
  std::vector<std::string> names;
  for (const auto& b : scan.books) names.push_back(std::to_string(b.number) + ":" + b.name);
  EXPECT_EQ(names, (std::vector<std::string>{"3:3 Our trip", "7:7", "10:10 Grandma"}));
  // The first folder in name order takes the number; the other is reported.
  EXPECT_EQ(Subjects(scan, ProblemKind::SameNumber), std::vector<std::string>{"03 Trip"});
  EXPECT_EQ(Subjects(scan, ProblemKind::NumberOutOfRange),
            (std::vector<std::string>{"0 Zero", "11 More"}));
  EXPECT_EQ(Subjects(scan, ProblemKind::NotABookName), std::vector<std::string>{"Holidays"});
  EXPECT_EQ(scan.problems.size(), 4u);
  EXPECT_EQ(scan.books[0].path, books + "/3 Our trip");
}

TEST(BooksFolder, PicturesInNaturalOrderWithWhatLiesBesideThem) {
  TempFolder root;
  const std::string books = root.MakeFolder("Pippalee");
  const std::string trip = "Pippalee/3 Our trip/";
  for (const char* name :
       {"10.jpg", "2.JPG", "1.png", "2 outline.png", "2.txt", "2.wav", "sea outline.gif",
        ".DS_Store", "notes.doc", "stray.txt", "1 outline.bmp", "1 OUTLINE.jpg", "sub/3.jpg",
        "1.TXT", "10.mp3", "10.opus", "5.m4a", "stray.ogg"}) {
    root.Make(trip + name, std::string(name).size() % 2 ? "odd" : "even!");
  }
  // A picture kept elsewhere, linked in; a link to nothing; a pipe.
  const std::string elsewhere = root.Make("elsewhere/photo.jpg", "a photograph");
  ASSERT_EQ(symlink(elsewhere.c_str(), (root / (trip + "5.jpg")).c_str()), 0);
  ASSERT_EQ(symlink((root / "gone.jpg").c_str(), (root / (trip + "8.jpg")).c_str()), 0);
  ASSERT_EQ(mkfifo((root / (trip + "9.jpg")).c_str(), 0600), 0);

  const bookmaker::BooksFolderScan scan = bookmaker::ScanBooksFolder(books);
  ASSERT_EQ(scan.books.size(), 1u);
  const bookmaker::BookFolder& book = scan.books[0];
  EXPECT_EQ(PageNames(book),
            (std::vector<std::string>{"1.png", "2.JPG", "5.jpg", "10.jpg", "sea outline.gif"}));
  // Outlines beside their pictures, whatever the case of " outline".
  ASSERT_TRUE(book.pages[0].hasOutline);
  EXPECT_EQ(book.pages[0].outline.name, "1 outline.bmp");
  ASSERT_TRUE(book.pages[1].hasOutline);
  EXPECT_EQ(book.pages[1].outline.name, "2 outline.png");
  EXPECT_FALSE(book.pages[2].hasOutline);
  // A linked picture counts with its target's size.
  EXPECT_EQ(book.pages[2].picture.size, 12);
  std::vector<std::string> companions;
  for (const auto& c : book.companions) companions.push_back(c.name);
  EXPECT_EQ(companions, (std::vector<std::string>{"1.TXT", "2.txt", "2.wav", "10.mp3", "10.opus"}));
  // Sentences and recordings beside their pages, whatever the case of the
  // name; the first recording in name order counts.
  const auto words = [&](std::size_t page) {
    return book.pages[page].text.name + "|" + book.pages[page].recording.name;
  };
  EXPECT_EQ(words(0), "1.TXT|");
  EXPECT_EQ(words(1), "2.txt|2.wav");
  EXPECT_EQ(words(2), "|");
  EXPECT_EQ(words(3), "|10.mp3");
  EXPECT_EQ(book.pages[1].text.size, 3) << "the file's size";
  EXPECT_EQ(Subjects(scan, ProblemKind::SecondCompanion),
            std::vector<std::string>{"3 Our trip/10.opus"});
  // A phone's voice memo is named, with the formats that work.
  ASSERT_EQ(Subjects(scan, ProblemKind::OtherSoundFormat),
            std::vector<std::string>{"3 Our trip/5.m4a"});
  for (const auto& p : scan.problems) {
    if (p.kind != ProblemKind::OtherSoundFormat) continue;
    for (const char* said : {"(.m4a)", "WAV, OGG, FLAC, MP3 or Opus", "pippalee-book record"}) {
      EXPECT_NE(p.text.find(said), std::string::npos) << said << "\n" << p.text;
    }
  }

  EXPECT_EQ(Subjects(scan, ProblemKind::NotAPicture),
            (std::vector<std::string>{"3 Our trip/notes.doc", "3 Our trip/stray.ogg",
                                      "3 Our trip/stray.txt"}));
  EXPECT_EQ(Subjects(scan, ProblemKind::NotAFile),
            (std::vector<std::string>{"3 Our trip/9.jpg", "3 Our trip/sub"}));
  EXPECT_EQ(Subjects(scan, ProblemKind::CannotOpen), std::vector<std::string>{"3 Our trip/8.jpg"});
  EXPECT_EQ(Subjects(scan, ProblemKind::SecondOutline),
            std::vector<std::string>{"3 Our trip/1 OUTLINE.jpg"});
  EXPECT_EQ(scan.problems.size(), 9u);
}

TEST(BooksFolder, AtMostNinetyNinePagesTheRestReported) {
  TempFolder root;
  const std::string books = root.MakeFolder("Pippalee");
  for (int i = 500; i >= 1; --i) root.Make("Pippalee/5 Many/" + std::to_string(i) + ".jpg");
  const bookmaker::BooksFolderScan scan = bookmaker::ScanBooksFolder(books);
  ASSERT_EQ(scan.books.size(), 1u);
  const auto names = PageNames(scan.books[0]);
  ASSERT_EQ(names.size(), 99u);
  EXPECT_EQ(names.front(), "1.jpg");
  EXPECT_EQ(names.back(), "99.jpg");
  ASSERT_EQ(Subjects(scan, ProblemKind::TooManyPictures), std::vector<std::string>{"5 Many"});
  EXPECT_NE(scan.problems[0].text.find("500 pictures"), std::string::npos) << scan.problems[0].text;
  EXPECT_NE(scan.problems[0].text.find("100.jpg"), std::string::npos) << scan.problems[0].text;
}

TEST(BooksFolder, NamesWithSpacesQuotesAndOtherLettersAreKeptAsTheyAre) {
  TempFolder root;
  const std::string books = root.MakeFolder("Pippalee");
  const std::string folder = "1 Åsa's \"big\" day – été";
  for (const char* name : {"l'été 2.jpg", "l'été 1.jpg", "Ünïcode $(echo).png"}) {
    root.Make("Pippalee/" + folder + "/" + name, "x");
  }
  const bookmaker::BooksFolderScan scan = bookmaker::ScanBooksFolder(books);
  ASSERT_EQ(scan.books.size(), 1u);
  EXPECT_EQ(scan.books[0].name, folder);
  EXPECT_EQ(scan.books[0].number, 1);
  EXPECT_EQ(PageNames(scan.books[0]),
            (std::vector<std::string>{"l'été 1.jpg", "l'été 2.jpg", "Ünïcode $(echo).png"}));
  EXPECT_TRUE(scan.problems.empty());
}

TEST(BooksFolder, LinkedBookFolderIsFollowedAndALoopIsReported) {
  TempFolder root;
  const std::string books = root.MakeFolder("Pippalee");
  root.Make("Photos/Trip/1.jpg", "x");
  ASSERT_EQ(symlink((root / "Photos/Trip").c_str(), (books + "/4 Linked").c_str()), 0);
  ASSERT_EQ(symlink((books + "/6 Loop").c_str(), (books + "/6 Loop").c_str()), 0);
  const bookmaker::BooksFolderScan scan = bookmaker::ScanBooksFolder(books);
  ASSERT_EQ(scan.books.size(), 1u);
  EXPECT_EQ(scan.books[0].number, 4);
  EXPECT_EQ(PageNames(scan.books[0]), std::vector<std::string>{"1.jpg"});
  EXPECT_EQ(Subjects(scan, ProblemKind::CannotOpen), std::vector<std::string>{"6 Loop"});
}

}  // namespace
