// pippalee-book check: each book folder with its pages, every problem in
// plain words, and exit status 1 when there is any.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/book-tool/book_tool_run.h"

namespace {

using book_tool_test::UserHome;
const book_test::Colour kRed{200, 30, 30}, kBlue{30, 30, 200};

struct CheckCase {
  const char* name;
  std::function<void(const UserHome&)> setUp;
  int code;
  std::vector<std::string> said;     // each appears in the output
  std::vector<std::string> notSaid;  // none does
  bool asAnotherUser = false;        // for what root could read anyway
};

const CheckCase kCases[] = {
    {"NoBooksFolder",
     [](const UserHome&) {},
     0,
     {"There is no books folder yet", "pippalee-book folder", "/Pictures/Pippalee"},
     {"Book "}},
    {"EmptyBooksFolder",
     [](const UserHome& h) { h.File("How to make a book.txt", "the guide"); },
     0,
     {"No books yet", "No problems."},
     {"Book "}},
    {"GoodBook",
     [](const UserHome& h) {
       h.Picture("3 Our trip/10.png", kRed);
       h.Picture("3 Our trip/2.bmp", kBlue);
       h.Picture("3 Our trip/1.png", kRed);
       h.Picture("3 Our trip/2 outline.png", {0, 0, 0});
       h.File("3 Our trip/2.txt", "The sea!");
       h.Recording("3 Our trip/2.wav");
       h.File("3 Our trip/10.TXT", "Home again.");
       h.File("3 Our trip/.hidden.jpg");
     },
     0,
     {"Book 3, from the folder \"3 Our trip\": 3 pages\n  page 1: 1.png\n"
      "  page 2: 2.bmp (its outline: 2 outline.png; its recording: 2.wav; its sentence: 2.txt)\n"
      "  page 3: 10.png (its sentence: 10.TXT)\n",
      "No problems."},
     {"hidden"}},
    {"WordsAndRecordingsThatCannotBeHeard",
     [](const UserHome& h) {
       for (const char* page : {"1", "2", "3", "4", "5", "6"}) {
         h.Picture(std::string("9 Words/") + page + ".png", kRed);
       }
       h.File("9 Words/1.m4a", std::string("\0\0\0\x20"
                                           "ftypM4A ",
                                           12) +
                                   std::string(500, 'x'));
       h.File("9 Words/2.wav", std::string("RIFF\x24\0\0\0WAVEfmt ", 16));
       h.File("9 Words/3.mp3", "This is not a sound.\n");
       h.File("9 Words/3.txt", "But this is a sentence.");
       h.File("9 Words/4.txt", "caf\xE9 au lait");
       h.Recording("9 Words/5.wav", 0.001);
       h.Recording("9 Words/6.wav");
       h.File("9 Words/6.flac", h.RecordingBytes());
       h.File("9 Words/7.ogg", "a recording of no page");
     },
     1,
     {"  page 1: 1.png\n  page 2: 2.png\n  page 3: 3.png (its sentence: 3.txt)\n"
      "  page 4: 4.png\n  page 5: 5.png\n  page 6: 6.png (its recording: 6.flac)\n",
      "9 Words/1.m4a: is a recording in a format the book cannot read (.m4a): the book reads "
      "recordings saved as WAV, OGG, FLAC, MP3 or Opus; the easy way is to record the pages "
      "with \"pippalee-book record\"",
      "9 Words/2.wav: cannot be heard: damaged",
      "9 Words/3.mp3: cannot be heard: not a WAV, OGG, FLAC, MP3 or Opus recording",
      "9 Words/4.txt: cannot be spoken: ", "9 Words/5.wav: cannot be heard: no reading in it",
      "9 Words/6.wav: is not used: 6.flac is that page's recording",
      "9 Words/7.ogg: is not a picture, and no picture of the same name"},
     {}},
    {"PicturesThatCannotBeRead",
     [](const UserHome& h) {
       h.Picture("4 Broken/1.png", kRed);
       h.File("4 Broken/2.jpg", "");
       h.File("4 Broken/3.png", "\x89PNG\r\n\x1a\n and then nothing");
       h.File("4 Broken/4.gif", "GIF89a");
     },
     1,
     {"Book 4, from the folder \"4 Broken\": 1 page\n  page 1: 1.png\n",
      "4 Broken/2.jpg: cannot be read: ", "4 Broken/3.png: cannot be read: ",
      "4 Broken/4.gif: cannot be read: "},
     {"page 2"}},
    {"NumbersOutOfRangeAndTwice",
     [](const UserHome& h) {
       h.Picture("3 Our trip/1.png", kRed);
       h.Picture("03 Trip/1.png", kRed);
       h.Picture("11 More/1.png", kRed);
       h.Picture("Holidays/1.png", kRed);
     },
     1,
     {"Book 3, from the folder \"3 Our trip\"", "03 Trip: is not used: \"3 Our trip\" is book 3",
      "11 More: is not a book: its number is 11", "Holidays: is not a book"},
     {"Book 11"}},
    {"FilesThatAreNoPictures",
     [](const UserHome& h) {
       h.Picture("5/1.png", kRed);
       h.File("5/notes.doc", "words");
       h.File("5/stray.txt", "no picture of this name");
       h.File("5/inner/1.png");
     },
     1,
     {"5/notes.doc: is not a picture", "5/stray.txt: is not a picture", "5/inner: is a folder"},
     {}},
    {"MoreThan99Pictures",
     [](const UserHome& h) {
       for (int i = 1; i <= 101; ++i)
         h.Picture("6 Many/" + std::to_string(i) + ".png", kBlue, 8, 6);
     },
     1,
     {"99 pages\n", "page 99: 99.png", "6 Many: has 101 pictures", "100.png and those after"},
     {"page 100"}},
    {"NoReadablePicture",
     [](const UserHome& h) { h.File("7 Bad/1.jpg", "not a JPEG"); },
     1,
     {"7 Bad: has no picture that can be read: book 7 stays as it was"},
     {}},
    {"UnreadableFile",
     [](const UserHome& h) {
       h.Picture("8/1.png", kRed);
       chmod(h.Picture("8/2.png", kRed).c_str(), 0);
     },
     1,
     {"1 page\n", "8/2.png: cannot be read"},
     {},
     true},
    {"NamesWithQuotesAndOtherLetters",
     [](const UserHome& h) {
       h.Picture("1 Åsa's \"big\" day/l'été 1.png", kRed);
       h.Picture("1 Åsa's \"big\" day/l'été 2 $(touch x).png", kBlue);
     },
     0,
     {"Book 1, from the folder \"1 Åsa's \"big\" day\": 2 pages", "page 1: l'été 1.png",
      "page 2: l'été 2 $(touch x).png"},
     {}},
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class Check : public ::testing::TestWithParam<CheckCase> {};

TEST_P(Check, ListsBooksAndProblems) {
  const CheckCase& c = GetParam();
  UserHome home;
  c.setUp(home);
  book_tool_test::RunOptions options;
  if (c.asAnotherUser && getuid() == 0) options.asUser = book_tool_test::UnusedUser();
  const book_tool_test::ToolRun r = home.Run({"check"}, options);
  EXPECT_EQ(r.code, c.code) << r.out << r.err;
  for (const std::string& s : c.said)
    EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n" << r.out;
  for (const std::string& s : c.notSaid)
    EXPECT_EQ(r.out.find(s), std::string::npos) << s << "\n" << r.out;
  EXPECT_EQ(r.out.find("Problems:") != std::string::npos, c.code == 1) << r.out;
  // Checking makes nothing: no cache, no log, no books folder.
  EXPECT_FALSE(std::filesystem::exists(home.Home() + "/.cache"));
  EXPECT_FALSE(std::filesystem::exists(home.Home() + "/.local"));
  EXPECT_FALSE(std::filesystem::exists(home.Home() + "/x"));
  if (std::string(c.name) == "NoBooksFolder") {
    EXPECT_FALSE(std::filesystem::exists(home.Home() + "/Pictures"));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Check, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BookTool, WrongCommandLinesGiveUsage) {
  UserHome home;
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"mkae"}, {"make", "--content"}, {"check", "x"}}) {
    const book_tool_test::ToolRun r = home.Run(args);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("usage: pippalee-book"), std::string::npos) << r.err;
  }
}

}  // namespace
