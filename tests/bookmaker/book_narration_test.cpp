// A parent's book made with its words: each page's narration from its
// recording, else its sentence, else none, under the name the book plays
// ("B03_01.wav" for the first made page); what cannot be heard is reported
// and its page keeps its picture.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bookmaker/book_files.h"
#include "bookmaker/book_making.h"
#include "bookmaker/narration.h"
#include "tests/bookmaker/book_test_support.h"
#include "tests/bookmaker/sound_fixtures.h"
#include "tests/files/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using bookmaker::ProblemKind;
using files_test::TempFolder;

constexpr int kRate = 22050;

// A book folder of pictures of one colour each, with what lies beside them
// as the scan would find it: name -> (recording, sentence).
struct PageFiles {
  std::string picture, recording, text;
};

bookmaker::FileInfo InfoOf(const std::string& folder, const std::string& name) {
  if (name.empty()) return {};
  return {name, std::int64_t(fs::file_size(folder + "/" + name)), 1};
}

bookmaker::BookFolder Book(const std::string& folder, const std::vector<PageFiles>& pages) {
  bookmaker::BookFolder book;
  book.number = 3;
  book.name = "3 Our trip";
  book.path = folder;
  for (const PageFiles& p : pages) {
    bookmaker::PagePicture page;
    page.picture = InfoOf(folder, p.picture);
    page.recording = InfoOf(folder, p.recording);
    page.text = InfoOf(folder, p.text);
    book.pages.push_back(page);
  }
  return book;
}

void WritePicture(const std::string& path) {
  ASSERT_TRUE(book_test::WritePlainPicture(path, {200, 120, 40}, 120, 90)) << path;
}

void WriteRecording(const std::string& path, double seconds, double pitchHz = 180) {
  ASSERT_TRUE(bookmaker_test::WriteSound(
      path, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2,
      bookmaker_test::MakeReading({.speechSeconds = seconds, .pitchHz = pitchHz}, 44100)))
      << path;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Expected(int pages, const std::vector<int>& narrated) {
  std::vector<std::string> names = bookmaker::MadeFileNames(3, pages);
  for (int page : narrated) names.push_back(bookmaker::NarrationFileName(3, page));
  std::sort(names.begin(), names.end());
  return names;
}

// The narration MakeNarration makes from source alone.
std::string NarrationOf(const bookmaker::NarrationSource& source, const std::string& cache,
                        const std::string& out) {
  std::string why;
  EXPECT_EQ(bookmaker::MakeNarration(source, cache, out, &why), bookmaker::NarrationOutcome::Made)
      << why;
  return bookmaker_test::ReadFileAsString(out);
}

std::map<std::string, ino_t> Kept(const std::string& cache) {
  std::map<std::string, ino_t> kept;
  for (const auto& e : fs::directory_iterator(cache)) {
    kept[e.path().filename()] = bookmaker_test::FileIdentity(e.path());
  }
  return kept;
}

TEST(BookNarration, EachPageFromItsRecordingElseItsSentenceElseNone) {
  TempFolder root;
  const std::string src = root.MakeFolder("src"), made = root.MakeFolder("made");
  const std::string cache = root / "cache";
  WritePicture(src + "/1.png");
  WriteRecording(src + "/1.ogg", 2.5);
  root.Make("src/1.txt", "The recording is read instead of this.");
  // A picture that cannot be read is no page: its words go with it.
  root.Make("src/2.png", "not a picture");
  root.Make("src/2.txt", "Not heard.");
  WritePicture(src + "/3.png");
  root.Make("src/3.txt", "The dog is happy.\n");
  WritePicture(src + "/4.png");
  const bookmaker::BookFolder book = Book(src, {{"1.png", "1.ogg", "1.txt"},
                                                {"2.png", "", "2.txt"},
                                                {"3.png", "", "3.txt"},
                                                {"4.png", "", ""}});

  const bookmaker::MadeResult result = bookmaker::MakeBookInto(book, made, cache, {});
  ASSERT_TRUE(result.whole) << result.failure;
  EXPECT_EQ(result.pages, 3);
  EXPECT_EQ(result.narrations, (std::vector<int>{1, 2}));
  ASSERT_EQ(result.problems.size(), 1u);
  EXPECT_EQ(result.problems[0].subject, "3 Our trip/2.png");
  EXPECT_EQ(FilesIn(made), Expected(3, {1, 2})) << "no B03_03.wav";

  // Page 1 is the recording's narration, page 2 the sentence spoken.
  EXPECT_EQ(bookmaker_test::ReadFileAsString(made + "/B03_01.wav"),
            NarrationOf({src + "/1.ogg", ""}, cache, root / "recording.wav"));
  EXPECT_EQ(bookmaker_test::ReadFileAsString(made + "/B03_02.wav"),
            NarrationOf({"", src + "/3.txt"}, cache, root / "sentence.wav"));
  for (const char* name : {"B03_01.wav", "B03_02.wav"}) {
    const bookmaker_test::Sound sound = bookmaker_test::ReadSound(made + "/" + name);
    ASSERT_TRUE(sound.ok) << name;
    EXPECT_EQ(sound.rate, kRate) << name;
    EXPECT_EQ(sound.channels, 1) << name;
  }
  EXPECT_NEAR(double(bookmaker_test::ReadSound(made + "/B03_01.wav").samples.size()) / kRate, 2.5,
              0.1);
}

TEST(BookNarration, AChangedSentenceIsTheOnlyNarrationMadeAgain) {
  TempFolder root;
  const std::string src = root.MakeFolder("src"), cache = root / "cache";
  WritePicture(src + "/1.png");
  WriteRecording(src + "/1.ogg", 1.5);
  WritePicture(src + "/2.png");
  root.Make("src/2.txt", "The cat sleeps.");
  WritePicture(src + "/3.png");
  root.Make("src/3.txt", "The cow says moo.");
  const std::vector<PageFiles> pages = {
      {"1.png", "1.ogg", ""}, {"2.png", "", "2.txt"}, {"3.png", "", "3.txt"}};

  const std::string first = root.MakeFolder("first");
  ASSERT_TRUE(bookmaker::MakeBookInto(Book(src, pages), first, cache, {}).whole);
  const std::map<std::string, ino_t> before = Kept(cache);
  ASSERT_EQ(before.size(), 3u);

  root.Make("src/2.txt", "The cat wakes up.");
  const std::string second = root.MakeFolder("second");
  const bookmaker::MadeResult result = bookmaker::MakeBookInto(Book(src, pages), second, cache, {});
  ASSERT_TRUE(result.whole) << result.failure;
  EXPECT_EQ(result.narrations, (std::vector<int>{1, 2, 3}));
  // The kept narrations of the unchanged pages were copied, not made again.
  const std::map<std::string, ino_t> after = Kept(cache);
  EXPECT_EQ(after.size(), 4u);
  for (const auto& [name, identity] : before) {
    ASSERT_TRUE(after.count(name)) << name;
    EXPECT_EQ(after.at(name), identity) << name << " was made again";
  }
  for (const char* same : {"B03_01.wav", "B03_03.wav"}) {
    EXPECT_EQ(bookmaker_test::ReadFileAsString(second + "/" + same),
              bookmaker_test::ReadFileAsString(first + "/" + same))
        << same;
  }
  EXPECT_NE(bookmaker_test::ReadFileAsString(second + "/B03_02.wav"),
            bookmaker_test::ReadFileAsString(first + "/B03_02.wav"));
}

TEST(BookNarration, WhatCannotBeHeardIsReportedAndThePageKeepsItsPicture) {
  TempFolder root;
  const std::string src = root.MakeFolder("src"), made = root.MakeFolder("made");
  for (const char* picture : {"1.png", "2.png", "3.png", "4.png"})
    WritePicture(src + "/" + picture);
  root.Make("src/1.wav", std::string("RIFF\x24\0\0\0WAVEfmt ", 16));  // cut short
  root.Make("src/2.mp3", "This is not a sound.\n");
  root.Make("src/2.txt", "The sea!");
  root.Make("src/3.txt", "caf\xE9 au lait");  // Latin-1, not UTF-8
  WriteRecording(src + "/4.ogg", 1.0);
  const bookmaker::BookFolder book = Book(src, {{"1.png", "1.wav", ""},
                                                {"2.png", "2.mp3", "2.txt"},
                                                {"3.png", "", "3.txt"},
                                                {"4.png", "4.ogg", ""}});

  const bookmaker::MadeResult result = bookmaker::MakeBookInto(book, made, root / "cache", {});
  ASSERT_TRUE(result.whole) << result.failure;
  EXPECT_EQ(result.pages, 4);
  EXPECT_EQ(result.narrations, (std::vector<int>{2, 4}));
  EXPECT_EQ(FilesIn(made), Expected(4, {2, 4}));
  const struct {
    std::string subject;
    std::vector<std::string> said;
  } expected[] = {
      {"3 Our trip/1.wav", {"cannot be heard: damaged", "page 1 has no narration"}},
      {"3 Our trip/2.mp3",
       {"cannot be heard: not a WAV, OGG, FLAC, MP3 or Opus recording",
        "the page's sentence is spoken instead"}},
      {"3 Our trip/3.txt", {"cannot be spoken: ", "not UTF-8", "page 3 has no narration"}},
  };
  ASSERT_EQ(result.problems.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const bookmaker::Problem& p = result.problems[i];
    EXPECT_EQ(p.kind, ProblemKind::Unheard) << p.subject;
    EXPECT_EQ(p.subject, expected[i].subject);
    for (const std::string& said : expected[i].said) {
      EXPECT_NE(p.text.find(said), std::string::npos) << said << "\n" << p.text;
    }
  }
}

TEST(BookNarration, ANarrationThatCannotBeWrittenSpoilsTheBook) {
  TempFolder root;
  const std::string src = root.MakeFolder("src"), made = root.MakeFolder("made");
  WritePicture(src + "/1.png");
  root.Make("src/1.txt", "Hello.");
  // Where the narration goes, a folder stands.
  root.MakeFolder("made/B03_01.wav/inside");
  const bookmaker::MadeResult result =
      bookmaker::MakeBookInto(Book(src, {{"1.png", "", "1.txt"}}), made, root / "cache", {});
  EXPECT_FALSE(result.whole);
  EXPECT_NE(result.failure.find("page 1's narration cannot be written"), std::string::npos)
      << result.failure;
}

}  // namespace
