// pippalee-book folder: the books folder and its guide made where missing,
// and opened by xdg-open with the folder as its one argument.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/book-tool/book_tool_run.h"

namespace {

using book_tool_test::ToolRun;
using book_tool_test::UserHome;

// An xdg-open that writes down each argument it was given, one a line.
std::string FakeOpener(const UserHome& home, int status = 0) {
  const std::string bin = home.Root().MakeFolder("bin");
  const std::string script = home.Root().Make(
      "bin/xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >>\"" +
                          (home.Root() / "opened") + "\"\nexit " + std::to_string(status) + "\n");
  chmod(script.c_str(), 0755);
  return bin + ":/usr/bin:/bin";
}

TEST(Folder, MakesTheFolderWithItsGuideAndOpensIt) {
  UserHome home;
  // A pictures folder whose name a shell would take apart.
  const std::string pictures = "My \"Pictures\" $(touch gotcha) 'n' Åsa";
  home.Root().Make("home/.config/user-dirs.dirs",
                   "XDG_PICTURES_DIR=\"$HOME/My \\\"Pictures\\\" \\$(touch gotcha) 'n' Åsa\"\n");
  const std::string books = home.Home() + "/" + pictures + "/Pippalee";
  const ToolRun r = home.Run({"folder"}, {{{"PATH", FakeOpener(home)}}});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, books + "\n");
  EXPECT_TRUE(std::filesystem::is_directory(books));
  const std::string guide = files_test::ReadText(books + "/How to make a book.txt");
  for (const char* said :
       {"1 to 10", "\"3 Our trip\"", "2.jpg\" comes\n   before \"10.jpg\"", "outline", "next start",
        "remove its folder", "\"3.jpg\" and \"3.txt\"", "\"3.jpg\" and \"3.wav\"",
        "WAV, OGG, FLAC, MP3 or Opus", "pippalee-book record"}) {
    EXPECT_NE(guide.find(said), std::string::npos) << said;
  }
  EXPECT_EQ(files_test::ReadText(home.Root() / "opened"), books + "\n");
  EXPECT_FALSE(std::filesystem::exists(home.Home() + "/gotcha"));
  EXPECT_FALSE(std::filesystem::exists(home.Root() / "gotcha"));
}

TEST(Folder, AParentsOwnGuideIsKept) {
  UserHome home;
  home.File("How to make a book.txt", "my notes");
  home.File("3 Trip/1.jpg", "picture");
  const ToolRun r = home.Run({"folder"}, {{{"PATH", FakeOpener(home)}}});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(files_test::ReadText(home.Books() + "/How to make a book.txt"), "my notes");
  EXPECT_EQ(files_test::ReadText(home.Books() + "/3 Trip/1.jpg"), "picture");
}

TEST(Folder, NoFileManagerIsSaid) {
  UserHome home;
  // An opener that fails, and none at all.
  ToolRun r = home.Run({"folder"}, {{{"PATH", FakeOpener(home, 3)}}});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("no file manager"), std::string::npos) << r.err;
  r = home.Run({"folder"}, {{{"PATH", home.Root() / "empty"}}});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("xdg-open is missing"), std::string::npos) << r.err;
  // The folder is made all the same, for the parent to find.
  EXPECT_TRUE(std::filesystem::exists(home.Books() + "/How to make a book.txt"));
}

}  // namespace
