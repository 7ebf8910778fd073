// The book's voice, shared by the content generator and the book maker:
// trimming, loudness, and Festival speaking any words.
#include "bookmaker/speech.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "sound_fixtures.h"

namespace {

using bookmaker_test::TempDir;
namespace fs = std::filesystem;

TEST(Speech, TrimsSilenceToAMarginWithoutClicks) {
  const int margin = bookmaker::kSpeechMarginSamples;
  const struct {
    int before, sound, after;
  } cases[] = {{5000, 3000, 8000}, {0, 3000, 0}, {margin / 2, 2000, margin * 3}, {4000, 0, 0}};
  for (const auto& c : cases) {
    bookmaker::Samples s(std::size_t(c.before), 20);  // quiet hiss, below the silence level
    for (int i = 0; i < c.sound; ++i) s.push_back(std::int16_t(i % 2 ? 9000 : -9000));
    s.insert(s.end(), std::size_t(c.after), -20);
    const bookmaker::Samples t = bookmaker::TrimSilence(s, margin);
    if (c.sound == 0) {
      EXPECT_TRUE(t.empty());
      continue;
    }
    const int lead = std::min(c.before, margin), tail = std::min(c.after, margin);
    ASSERT_EQ(int(t.size()), lead + c.sound + tail) << c.before << " " << c.after;
    EXPECT_EQ(std::abs(int(t[std::size_t(lead)])), 9000) << "the sound itself is kept";
    if (lead > 0) {
      EXPECT_EQ(t.front(), 0) << "faded in from nothing";
    }
    if (tail > 0) {
      EXPECT_EQ(t.back(), 0) << "faded out to nothing";
    }
  }
}

TEST(Speech, SpeaksAnyWordsAndReportsASilentSentence) {
  TempDir tmp;
  const std::string dir = tmp.path() + "/";
  std::vector<bookmaker::Samples> spoken;
  std::string error;
  // Quotes and backslashes are words to speak, not part of the speech
  // engine's script.
  ASSERT_TRUE(
      bookmaker::SpeakAll({"She said \"moo\" \\ and ran home.", "Bye."}, dir, &spoken, &error))
      << error;
  ASSERT_EQ(spoken.size(), 2u);
  EXPECT_GT(spoken[0].size(), spoken[1].size() * 2) << "the whole first sentence";
  for (const auto& s : spoken)
    EXPECT_NEAR(bookmaker::SpeechLoudnessDb(s), bookmaker::kSpeechLoudnessDb, 0.5);
  EXPECT_FALSE(bookmaker::SpeakAll({"Hello.", ""}, dir, &spoken, &error));
  EXPECT_NE(error.find("said nothing"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_empty(tmp.path())) << "no scratch files left";
}

TEST(Speech, WordsThatLookLikeFestivalsLanguageAreOnlySpoken) {
  TempDir tmp;
  const std::string dir = tmp.path() + "/";
  const std::string marker = tmp.path() + "/spoken-as-code";
  std::vector<bookmaker::Samples> spoken;
  std::string error;
  // Were the words part of the script, this would run a command.
  const std::string words = "\") (system \"touch " + marker + "\") (print \"";
  const bool said = bookmaker::SpeakAll({words}, dir, &spoken, &error);
  EXPECT_FALSE(fs::exists(marker));
  ASSERT_TRUE(said) << error;
  ASSERT_EQ(spoken.size(), 1u);
  EXPECT_GT(spoken[0].size(), std::size_t(bookmaker::kSampleRate)) << "the words are spoken";
}

}  // namespace
