// The composed content folder: the installed content by links, a parent's
// made books in the place of the books they replace, swapped in whole.
#include "bookmaker/composed_content.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bookmaker/book_files.h"
#include "bookmaker/maker_cache.h"
#include "tests/files/temp_folder.h"

namespace {

using bookmaker::Composition;
using bookmaker::Replacement;
using files_test::TempFolder;

TEST(BookFiles, NamesOfTheInstalledFilesTheyReplace) {
  EXPECT_EQ(bookmaker::PageFileName(3, 1, 'b'), "PL03_01b.png");
  EXPECT_EQ(bookmaker::PageFileName(10, 99, 'c'), "PL10_99c.png");
  EXPECT_EQ(bookmaker::UpFaceName(3), "But03u.png");
  EXPECT_EQ(bookmaker::PressedFaceName(10), "But10D.png");
  EXPECT_EQ(bookmaker::MadeFileNames(3, 2),
            (std::vector<std::string>{"PL03_01b.png", "PL03_01c.png", "PL03_02b.png",
                                      "PL03_02c.png", "But03u.png", "But03D.png"}));
  EXPECT_TRUE(bookmaker::MadeFileNames(3, 0).empty());

  struct Case {
    const char* name;
    int book;
    bool picture, narration;
  } cases[] = {
      {"PL03_01b.png", 3, true, false},  {"pl03_12C.PNG", 3, true, false},
      {"But03u.png", 3, true, false},    {"BUT03d.png", 3, true, false},
      {"PL30_01b.png", 3, false, false}, {"PL00_01b.png", 3, false, false},
      {"But13u.png", 3, false, false},   {"B03_01.wav", 3, false, true},
      {"b03_07.WAV", 3, false, true},    {"B99.wav", 3, false, false},
      {"B10_01.wav", 1, false, false},   {"PL10_01b.png", 1, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bookmaker::IsPictureOfBook(c.name, c.book), c.picture) << c.name;
    EXPECT_EQ(bookmaker::IsNarrationOfBook(c.name, c.book), c.narration) << c.name;
  }
}

// A small installed content: two books of two pages, their faces, the other
// pictures, narrations and the rest; and what runs leave there.
std::string MakeInstalled(const TempFolder& root) {
  for (const char* name :
       {"books/PL03_01b.png", "books/PL03_01C.png", "books/PL03_02b.png", "books/PL03_02c.png",
        "books/PL04_01b.png", "books/PL04_01c.png", "books/But03u.png",   "books/But03D.png",
        "books/But04u.png",   "books/But04D.png",   "books/splash.png",   "books/test.dat",
        "wave/B03_01.wav",    "wave/B03_02.wav",    "wave/B04_01.wav",    "wave/Intro3.wav",
        "midi/10.mid",        "about.doc",          "test.dat",           "image.wmf"}) {
    root.Make(std::string("installed/") + name, name);
  }
  return root / "installed";
}

// A made book folder for book with pages pages, and narrations for those pages.
std::string MakeMade(const TempFolder& root, int book, int pages,
                     const std::vector<int>& narrations = {}) {
  const std::string folder = "made/" + std::to_string(book);
  for (const std::string& name : bookmaker::MadeFileNames(book, pages)) {
    root.Make(folder + "/" + name, "made " + name);
  }
  for (int page : narrations) {
    const std::string name = bookmaker::NarrationFileName(book, page);
    root.Make(folder + "/" + name, "made " + name);
  }
  return root / folder;
}

std::map<std::string, std::string> AsMap(const Composition& c) {
  std::map<std::string, std::string> m;
  for (const auto& e : c) m[e.path] = e.target;
  return m;
}

TEST(ComposedContent, InstalledContentByLinksWithoutWhatRunsLeave) {
  TempFolder root;
  const std::string installed = MakeInstalled(root);
  Composition plan;
  std::string why;
  ASSERT_TRUE(bookmaker::PlanComposition(installed, {}, &plan, &why)) << why;
  const auto m = AsMap(plan);
  EXPECT_EQ(m.at("books"), "");
  EXPECT_EQ(m.at("wave"), "");
  EXPECT_EQ(m.at("midi"), installed + "/midi");
  EXPECT_EQ(m.at("about.doc"), installed + "/about.doc");
  EXPECT_EQ(m.at("books/PL03_01C.png"), installed + "/books/PL03_01C.png");
  EXPECT_EQ(m.at("wave/B03_01.wav"), installed + "/wave/B03_01.wav");
  for (const char* left : {"test.dat", "image.wmf", "books/test.dat"}) EXPECT_EQ(m.count(left), 0u);
  EXPECT_EQ(plan.size(), 19u);
  EXPECT_TRUE(std::is_sorted(plan.begin(), plan.end(),
                             [](const auto& a, const auto& b) { return a.path < b.path; }));

  EXPECT_FALSE(bookmaker::PlanComposition(root / "nowhere", {}, &plan, &why));
  root.Make("notcontent/about.doc");
  EXPECT_FALSE(bookmaker::PlanComposition(root / "notcontent", {}, &plan, &why));
  EXPECT_NE(why.find("no books folder"), std::string::npos) << why;
}

TEST(ComposedContent, MadeBookReplacesTheBookWholeUnderTheInstalledNames) {
  TempFolder root;
  const std::string installed = MakeInstalled(root);
  // Book 3 had two pages and now has three; book 4 has a made folder that
  // gave no page, so it stays.
  const std::string made3 = MakeMade(root, 3, 3, {1, 3});
  Composition plan;
  std::string why;
  ASSERT_TRUE(bookmaker::PlanComposition(
      installed, {{3, made3, 3, {1, 3}}, {4, root / "made/4", 0, {1}}}, &plan, &why))
      << why;
  const auto m = AsMap(plan);
  // The installed spelling of a name is kept; no name twice in two cases.
  EXPECT_EQ(m.at("books/PL03_01C.png"), made3 + "/PL03_01c.png");
  EXPECT_EQ(m.count("books/PL03_01c.png"), 0u);
  EXPECT_EQ(m.at("books/PL03_01b.png"), made3 + "/PL03_01b.png");
  EXPECT_EQ(m.at("books/PL03_03b.png"), made3 + "/PL03_03b.png");
  EXPECT_EQ(m.at("books/But03u.png"), made3 + "/But03u.png");
  EXPECT_EQ(m.at("books/But03D.png"), made3 + "/But03D.png");
  EXPECT_EQ(m.at("books/PL04_01b.png"), installed + "/books/PL04_01b.png");
  EXPECT_EQ(m.at("books/But04D.png"), installed + "/books/But04D.png");
  // The replaced book's story is left out, its own narrations take its place
  // under the names the book plays; the others' and the shared sounds stay.
  EXPECT_EQ(m.at("wave/B03_01.wav"), made3 + "/B03_01.wav");
  EXPECT_EQ(m.count("wave/B03_02.wav"), 0u) << "a page without narration plays the click";
  EXPECT_EQ(m.at("wave/B03_03.wav"), made3 + "/B03_03.wav");
  EXPECT_EQ(m.at("wave/B04_01.wav"), installed + "/wave/B04_01.wav");
  EXPECT_EQ(m.count("wave/Intro3.wav"), 1u);
  std::map<std::string, int> lower;
  for (const auto& e : plan) ++lower[bookmaker::LowerCase(e.path)];
  for (const auto& [path, n] : lower) EXPECT_EQ(n, 1) << path;
}

TEST(ComposedContent, AShorterMadeBookLeavesNoInstalledPageBehind) {
  TempFolder root;
  const std::string installed = MakeInstalled(root);
  const std::string made3 = MakeMade(root, 3, 1);
  Composition plan;
  std::string why;
  ASSERT_TRUE(bookmaker::PlanComposition(installed, {{3, made3, 1, {}}}, &plan, &why)) << why;
  const auto m = AsMap(plan);
  // The book counts the pages it finds; page 2 would be the installed one.
  EXPECT_EQ(m.count("books/PL03_02b.png") + m.count("books/PL03_02c.png"), 0u);
  EXPECT_EQ(m.at("books/PL03_01b.png"), made3 + "/PL03_01b.png");
}

TEST(ComposedContent, NarrationsWithoutAnInstalledWaveFolderGetOne) {
  TempFolder root;
  root.Make("installed/books/PL03_01b.png");
  const std::string made3 = MakeMade(root, 3, 1, {1});
  Composition plan;
  std::string why;
  ASSERT_TRUE(bookmaker::PlanComposition(root / "installed", {{3, made3, 1, {1}}}, &plan, &why));
  const auto m = AsMap(plan);
  EXPECT_EQ(m.at("wave"), "");
  EXPECT_EQ(m.at("wave/B03_01.wav"), made3 + "/B03_01.wav");
}

TEST(ComposedContent, WrittenAndReadBack) {
  TempFolder root;
  const std::string installed = MakeInstalled(root);
  const std::string made3 = MakeMade(root, 3, 2, {2});
  Composition plan;
  std::string why;
  ASSERT_TRUE(bookmaker::PlanComposition(installed, {{3, made3, 2, {2}}}, &plan, &why));
  ASSERT_TRUE(bookmaker::WriteComposition(root / "set", plan, &why)) << why;
  EXPECT_EQ(bookmaker::ReadComposition(root / "set"), plan);
  EXPECT_EQ(files_test::ReadText(root / "set/books/PL03_02c.png"), "made PL03_02c.png");
  EXPECT_EQ(files_test::ReadText(root / "set/books/PL04_01c.png"), "books/PL04_01c.png");
  EXPECT_EQ(files_test::ReadText(root / "set/wave/B03_02.wav"), "made B03_02.wav");
  EXPECT_FALSE(std::filesystem::exists(root / "set/wave/B03_01.wav"));
  // What the book writes there is not part of the composition.
  root.Make("set/test.dat");
  root.Make("set/image.wmf", "printed");
  EXPECT_EQ(bookmaker::ReadComposition(root / "set"), plan);
  // Anything else is, and differs from every plan.
  root.Make("set/books/stray.png");
  EXPECT_NE(bookmaker::ReadComposition(root / "set"), plan);
  // A folder that is there already is not written into.
  EXPECT_FALSE(bookmaker::WriteComposition(root / "set", plan, &why));
}

TEST(MakerCache, SwitchTurnsTheContentLinkToAWholeNewSet) {
  TempFolder root;
  const std::string installed = MakeInstalled(root);
  bookmaker::MakerCache cache(root / "cache/pippalee");
  std::string why;
  ASSERT_TRUE(cache.Lock(&why)) << why;
  EXPECT_EQ(cache.CurrentSet(), "");

  Composition original, replaced;
  ASSERT_TRUE(bookmaker::PlanComposition(installed, {}, &original, &why));
  ASSERT_TRUE(cache.SwitchTo(original, &why)) << why;
  const std::string first = cache.CurrentSet();
  ASSERT_NE(first, "");
  EXPECT_EQ(bookmaker::ReadComposition(cache.ContentPath()), original);

  // Made books live in the cache's own folder.
  const std::string made = cache.MadeRoot() + "/03.abcdef";
  for (const std::string& name : bookmaker::MadeFileNames(3, 1)) {
    root.Make("cache/pippalee/books/03.abcdef/" + name, name);
  }
  root.Make("cache/pippalee/books/03.unused/PL03_01b.png");
  root.Make("cache/pippalee/books/04.kept/made.txt");
  ASSERT_TRUE(bookmaker::PlanComposition(installed, {{3, made, 1, {}}}, &replaced, &why));
  ASSERT_TRUE(cache.SwitchTo(replaced, &why)) << why;
  EXPECT_NE(cache.CurrentSet(), first);
  EXPECT_EQ(bookmaker::ReadComposition(cache.ContentPath()), replaced);
  // The old set stays until tidied: a book that started in it keeps it.
  EXPECT_TRUE(std::filesystem::exists(first + "/books"));

  cache.Tidy({root / "cache/pippalee/books/04.kept"});
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_TRUE(std::filesystem::exists(made + "/PL03_01b.png"));  // used by the current set
  EXPECT_TRUE(std::filesystem::exists(root / "cache/pippalee/books/04.kept"));
  EXPECT_FALSE(std::filesystem::exists(root / "cache/pippalee/books/03.unused"));

  root.Make("cache/pippalee/narrations/" + std::string(64, 'a') + ".wav");
  cache.Clear();
  EXPECT_FALSE(std::filesystem::exists(cache.NarrationsRoot()));
  EXPECT_FALSE(std::filesystem::exists(cache.ContentPath()));
  EXPECT_FALSE(std::filesystem::exists(cache.MadeRoot()));
  EXPECT_FALSE(std::filesystem::exists(cache.SetsRoot()));
}

TEST(MakerCache, AFailedSwitchLeavesTheContentAsItWas) {
  TempFolder root;
  const std::string installed = MakeInstalled(root);
  bookmaker::MakerCache cache(root / "cache");
  Composition plan, broken;
  std::string why;
  ASSERT_TRUE(bookmaker::PlanComposition(installed, {}, &plan, &why));
  ASSERT_TRUE(cache.SwitchTo(plan, &why)) << why;
  const std::string before = cache.CurrentSet();
  // An entry inside a folder the set does not have cannot be written.
  broken = plan;
  broken.push_back({"nofolder/x.png", "/x"});
  EXPECT_FALSE(cache.SwitchTo(broken, &why));
  EXPECT_EQ(cache.CurrentSet(), before);
  EXPECT_EQ(bookmaker::ReadComposition(cache.ContentPath()), plan);
  std::vector<std::string> sets;
  for (const auto& e : std::filesystem::directory_iterator(cache.SetsRoot())) {
    sets.push_back(e.path().string());
  }
  EXPECT_EQ(sets, std::vector<std::string>{before}) << "a half-written set was left";
}

}  // namespace
