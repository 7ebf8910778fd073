// What a made book was made from decides whether it is made again.
#include "bookmaker/make_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "bookmaker/book_files.h"
#include "tests/files/temp_folder.h"

namespace {

using files_test::TempFolder;

bookmaker::BookFolder Trip() {
  bookmaker::BookFolder book;
  book.number = 3;
  book.name = "3 Our trip";
  bookmaker::PagePicture first, second;
  first.picture = {"1.jpg", 1000, 1700000000000000001};
  first.recording = {"1.ogg", 40000, 7};
  second.picture = {"2.jpg", 2000, 1700000000000000002};
  second.hasOutline = true;
  second.outline = {"2 outline.png", 30, 5};
  second.text = {"2.txt", 20, 9};
  book.pages = {first, second};
  return book;
}

TEST(MakeState, FingerprintChangesWithEveryFileNameSizeAndTime) {
  const std::string base = bookmaker::BookFingerprint(Trip());
  EXPECT_NE(base.find("maker " + std::to_string(bookmaker::kMakerVersion) + "\n"),
            std::string::npos);
  std::vector<std::function<void(bookmaker::BookFolder&)>> changes = {
      [](auto& b) { b.name = "3 Our Trip"; },
      [](auto& b) { b.number = 4; },
      [](auto& b) { b.pages[0].picture.name = "01.jpg"; },
      [](auto& b) { b.pages[0].picture.size = 1001; },
      [](auto& b) { b.pages[0].picture.modifiedNs += 1; },
      [](auto& b) { b.pages[1].outline.modifiedNs += 1; },
      [](auto& b) { b.pages[1].hasOutline = false; },
      [](auto& b) { b.pages.pop_back(); },
      [](auto& b) { std::swap(b.pages[0], b.pages[1]); },
      // The page's words and reading make its narration.
      [](auto& b) { b.pages[1].text.size = 21; },
      [](auto& b) { b.pages[1].text.modifiedNs += 1; },
      [](auto& b) { b.pages[1].text = {}; },
      [](auto& b) {
        b.pages[0].text = {"1.txt", 20, 9};
      },
      [](auto& b) { b.pages[0].recording.modifiedNs += 1; },
      [](auto& b) { b.pages[0].recording.name = "1.wav"; },
      [](auto& b) { b.pages[0].recording = {}; },
      [](auto& b) { std::swap(b.pages[0].recording, b.pages[0].text); },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    bookmaker::BookFolder changed = Trip();
    changes[i](changed);
    EXPECT_NE(bookmaker::BookFingerprint(changed), base) << "change " << i;
  }
  // Text and sound files beside no page make nothing.
  bookmaker::BookFolder withWords = Trip();
  withWords.companions.push_back({"1 outline.txt", 10, 10});
  EXPECT_EQ(bookmaker::BookFingerprint(withWords), base);
  // A name cannot end its line early.
  bookmaker::BookFolder odd = Trip();
  odd.pages[0].picture.name = "1\npages 3\n.jpg";
  const std::string oddText = bookmaker::BookFingerprint(odd);
  EXPECT_EQ(std::count(oddText.begin(), oddText.end(), '\n'),
            std::count(base.begin(), base.end(), '\n'));
}

TEST(MakeState, OnlyAFinishedFolderOfTheSameFingerprintIsFound) {
  TempFolder root;
  const std::string madeRoot = root / "books";
  const std::string fingerprint = bookmaker::BookFingerprint(Trip());
  bookmaker::MadeBook found;
  EXPECT_FALSE(bookmaker::FindMadeBook(madeRoot, 3, fingerprint, &found));

  std::string folder, why;
  ASSERT_TRUE(bookmaker::NewMadeFolder(madeRoot, 3, &folder, &why)) << why;
  EXPECT_EQ(folder.substr(madeRoot.size() + 1, 3), "03.");
  for (const std::string& name : bookmaker::MadeFileNames(3, 2)) {
    root.Make(folder.substr(root.path().size() + 1) + "/" + name, "page");
  }
  // Unfinished: no record yet.
  EXPECT_FALSE(bookmaker::FindMadeBook(madeRoot, 3, fingerprint, &found));
  ASSERT_TRUE(bookmaker::RecordMadeBook(folder, fingerprint, 2, {}, &why)) << why;
  ASSERT_TRUE(bookmaker::FindMadeBook(madeRoot, 3, fingerprint, &found));
  EXPECT_EQ(found.folder, folder);
  EXPECT_EQ(found.pages, 2);
  EXPECT_EQ(found.narrations, std::vector<int>{});
  // Another book's number, another fingerprint: not this one.
  EXPECT_FALSE(bookmaker::FindMadeBook(madeRoot, 4, fingerprint, &found));
  bookmaker::BookFolder touched = Trip();
  touched.pages[1].picture.size = 1;
  EXPECT_FALSE(bookmaker::FindMadeBook(madeRoot, 3, bookmaker::BookFingerprint(touched), &found));
  // A record is written once.
  EXPECT_FALSE(bookmaker::RecordMadeBook(folder, fingerprint, 2, {}, &why));
  // A page gone from the cache makes the book unfinished again.
  std::filesystem::remove(folder + "/PL03_02c.png");
  EXPECT_FALSE(bookmaker::FindMadeBook(madeRoot, 3, fingerprint, &found));
  EXPECT_FALSE(bookmaker::ReadMadeBook(folder, 3, &found));
}

TEST(MakeState, ABookWithoutReadablePicturesIsRememberedToo) {
  TempFolder root;
  const std::string fingerprint = bookmaker::BookFingerprint(Trip());
  std::string folder, why;
  ASSERT_TRUE(bookmaker::NewMadeFolder(root / "books", 3, &folder, &why)) << why;
  ASSERT_TRUE(bookmaker::RecordMadeBook(folder, fingerprint, 0, {}, &why)) << why;
  bookmaker::MadeBook found;
  ASSERT_TRUE(bookmaker::FindMadeBook(root / "books", 3, fingerprint, &found));
  EXPECT_EQ(found.pages, 0);
}

TEST(MakeState, TheNarratedPagesAreRecordedAndMustBeThere) {
  TempFolder root;
  const std::string madeRoot = root / "books";
  const std::string fingerprint = bookmaker::BookFingerprint(Trip());
  std::string folder, why;
  ASSERT_TRUE(bookmaker::NewMadeFolder(madeRoot, 3, &folder, &why)) << why;
  const std::string relative = folder.substr(root.path().size() + 1) + "/";
  for (const std::string& name : bookmaker::MadeFileNames(3, 3)) root.Make(relative + name, "page");
  for (const char* name : {"B03_01.wav", "B03_03.wav"}) root.Make(relative + name, "narration");
  ASSERT_TRUE(bookmaker::RecordMadeBook(folder, fingerprint, 3, {1, 3}, &why)) << why;
  bookmaker::MadeBook found;
  ASSERT_TRUE(bookmaker::FindMadeBook(madeRoot, 3, fingerprint, &found));
  EXPECT_EQ(found.pages, 3);
  EXPECT_EQ(found.narrations, (std::vector<int>{1, 3}));
  ASSERT_TRUE(bookmaker::ReadMadeBook(folder, 3, &found));
  EXPECT_EQ(found.narrations, (std::vector<int>{1, 3}));
  // A narration gone from the cache makes the book unfinished again.
  std::filesystem::remove(folder + "/B03_03.wav");
  EXPECT_FALSE(bookmaker::FindMadeBook(madeRoot, 3, fingerprint, &found));

  // Records that do not hold together are not finished folders: narrations
  // of pages the book does not have, out of order, twice; and one of an
  // earlier maker, without the line, has no narrations.
  const struct {
    const char* lines;
    bool finished;
    std::vector<int> narrations;
  } records[] = {
      {"narrations 1\npages 3\n", true, {1}},
      {"narrations\npages 3\n", true, {}},
      {"pages 3\n", true, {}},
      {"narrations 4\npages 3\n", false, {}},
      {"narrations 0\npages 3\n", false, {}},
      {"narrations 3 1\npages 3\n", false, {}},
      {"narrations 1 1\npages 3\n", false, {}},
      {"narrations 1 \npages 3\n", false, {}},
      {"narrations 1x\npages 3\n", false, {}},
  };
  for (const auto& r : records) {
    root.Make(relative + bookmaker::kMadeRecord, fingerprint + r.lines);
    bookmaker::MadeBook read;
    EXPECT_EQ(bookmaker::ReadMadeBook(folder, 3, &read), r.finished) << r.lines;
    if (r.finished) {
      EXPECT_EQ(read.narrations, r.narrations) << r.lines;
    }
  }
}

TEST(MakeState, MadeFolderNames) {
  struct Case {
    const char* name;
    int book;
  } cases[] = {{"03.abcdef", 3}, {"10.x", 10},    {"00.abc", 0},  {"11.abc", 0},
               {"3.abcdef", 0},  {"03abcdef", 0}, {"ab.cdef", 0}, {"03.", 0}};
  for (const auto& c : cases)
    EXPECT_EQ(bookmaker::BookNumberOfMadeFolder(c.name), c.book) << c.name;
}

}  // namespace
