// A parent's take: which are kept, and how one is saved over the page's
// earlier recording without ever losing it.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>

#include "bookmaker/take_file.h"
#include "bookmaker/take_rule.h"
#include "sound_fixtures.h"

namespace {

using bookmaker::Samples;
using bookmaker::TakeVerdict;
using bookmaker_test::ReadFileAsString;
using bookmaker_test::TempDir;
using bookmaker_test::WriteBytes;

constexpr int kRate = 44100;

// Silence with a 440 Hz tone of amplitude from `from` to `to` seconds.
Samples Tone(double total, double from, double to, int amplitude) {
  Samples s(std::size_t(total * kRate), 0);
  for (std::size_t i = std::size_t(from * kRate); i < std::size_t(to * kRate) && i < s.size();
       ++i) {
    s[i] = std::int16_t(std::lround(amplitude * std::sin(2 * M_PI * 440 * double(i) / kRate)));
  }
  return s;
}

Samples FromReading(const bookmaker_test::Reading& r) {
  Samples s;
  for (float v : bookmaker_test::MakeReading(r, kRate)) s.push_back(std::int16_t(v * 32767));
  return s;
}

TEST(JudgeTake, KeepsHalfASecondOfSoundAtMinus40DbfsOrLouder) {
  bookmaker_test::Reading loud, quiet, clicks, brief;
  quiet.peak = 0.005;  // -46 dBFS
  clicks.speechSeconds = 0;
  clicks.clickPeak = 0.5;  // the keys that start and stop a silent take
  brief.speechSeconds = 0.25;
  const struct {
    const char* what;
    Samples take;
    TakeVerdict verdict;
  } cases[] = {
      {"a reading", FromReading(loud), TakeVerdict::Keep},
      {"a reading 46 dB down", FromReading(quiet), TakeVerdict::NothingHeard},
      {"only clicks", FromReading(clicks), TakeVerdict::TooShort},
      {"a word", FromReading(brief), TakeVerdict::TooShort},
      {"nothing at all", Samples(), TakeVerdict::NothingHeard},
      {"silence", Tone(3, 0, 0, 0), TakeVerdict::NothingHeard},
      {"a tone just above -40 dBFS", Tone(2, 0.5, 1.5, 330), TakeVerdict::Keep},
      {"a tone just below -40 dBFS", Tone(2, 0, 2, 326), TakeVerdict::NothingHeard},
      {"0.4 s of a tone", Tone(3, 1, 1.4, 8000), TakeVerdict::TooShort},
      {"0.5 s of a tone", Tone(3, 1, 1.5, 8000), TakeVerdict::Keep},
      {"a take of only its sound", Tone(0.6, 0, 0.6, 8000), TakeVerdict::Keep},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bookmaker::JudgeTake(c.take, kRate), c.verdict) << c.what;
  }
  EXPECT_EQ(bookmaker::JudgeTake(Tone(1, 0, 1, 8000), 0), TakeVerdict::NothingHeard);
}

TEST(PeakDbfs, MeasuresFromFullScale) {
  EXPECT_NEAR(bookmaker::PeakDbfs(32768), 0, 1e-9);
  EXPECT_NEAR(bookmaker::PeakDbfs(bookmaker::kQuietestSound), -40, 0.01);
  EXPECT_EQ(bookmaker::PeakDbfs(0), -100);
  const std::int16_t samples[] = {3, -32768, 100};
  EXPECT_EQ(bookmaker::PeakOf(samples, 3), 32768);
}

// What happens to the page's files when a take is saved.
enum class Trouble { None, DiskFull, RecordingNameIsAFolder, NoFolder };

// Makes writing past maxBytes fail (as on a full disk) while it lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t maxBytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = maxBytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, SIG_DFL);
  }

 private:
  rlimit saved_{};
};

std::map<std::string, std::string> FilesIn(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    files[e.path().filename()] = e.is_directory() ? "<folder>" : ReadFileAsString(e.path());
  }
  return files;
}

TEST(SaveTake, ReplacesTheRecordingOnlyOnceTheTakeIsSafelyWritten) {
  const Samples take = Tone(1, 0.1, 0.9, 8000);
  const std::string kNew = bookmaker::TakeWaveBytes(take, kRate);
  ASSERT_EQ(kNew.size(), 44 + take.size() * 2);
  const struct {
    const char* what;
    std::map<std::string, std::string> before;  // "<folder>": a folder
    std::vector<std::string> others;
    Trouble trouble;
    bool saved;
    std::map<std::string, std::string> after;  // "NEW": the take's wave
    int notRemoved;
  } cases[] = {
      {"the first take",
       {{"1 cat.jpg", "picture"}},
       {},
       Trouble::None,
       true,
       {{"1 cat.jpg", "picture"}, {"1 cat.wav", "NEW"}},
       0},
      {"a take again",
       {{"1 cat.wav", "old take"}},
       {},
       Trouble::None,
       true,
       {{"1 cat.wav", "NEW"}},
       0},
      {"recordings in other formats go after it",
       {{"1 cat.ogg", "ogg"}, {"1 cat.MP3", "mp3"}, {"1 cat.txt", "words"}, {"2 dog.ogg", "dog"}},
       {"1 cat.ogg", "1 cat.MP3"},
       Trouble::None,
       true,
       {{"1 cat.wav", "NEW"}, {"1 cat.txt", "words"}, {"2 dog.ogg", "dog"}},
       0},
      {"the recording itself among the others",
       {{"1 cat.wav", "old take"}},
       {"1 cat.wav"},
       Trouble::None,
       true,
       {{"1 cat.wav", "NEW"}},
       0},
      {"another one already gone",
       {},
       {"1 cat.flac"},
       Trouble::None,
       true,
       {{"1 cat.wav", "NEW"}},
       0},
      {"another one that cannot be removed",
       {{"1 cat.ogg", "<folder>"}},
       {"1 cat.ogg"},
       Trouble::None,
       true,
       {{"1 cat.wav", "NEW"}, {"1 cat.ogg", "<folder>"}},
       1},
      {"a full disk",
       {{"1 cat.wav", "old take"}, {"1 cat.ogg", "ogg"}},
       {"1 cat.ogg"},
       Trouble::DiskFull,
       false,
       {{"1 cat.wav", "old take"}, {"1 cat.ogg", "ogg"}},
       0},
      {"a folder in the recording's place",
       {{"1 cat.wav", "<folder>"}, {"1 cat.ogg", "ogg"}},
       {"1 cat.ogg"},
       Trouble::RecordingNameIsAFolder,
       false,
       {{"1 cat.wav", "<folder>"}, {"1 cat.ogg", "ogg"}},
       0},
      {"no folder",
       {{"1 cat.ogg", "ogg"}},
       {"1 cat.ogg"},
       Trouble::NoFolder,
       false,
       {{"1 cat.ogg", "ogg"}},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const auto& [name, bytes] : c.before) {
      const std::string path = dir.path() + "/" + name;
      if (bytes == "<folder>") {
        std::filesystem::create_directory(path);
        WriteBytes(path + "/inside", "x");
      } else {
        WriteBytes(path, bytes);
      }
    }
    std::vector<std::string> others;
    for (const auto& o : c.others) others.push_back(dir.path() + "/" + o);
    const std::string recording =
        dir.path() + (c.trouble == Trouble::NoFolder ? "/gone/1 cat.wav" : "/1 cat.wav");
    std::string why;
    std::vector<std::string> notRemoved;
    bool saved;
    {
      std::optional<FileSizeLimit> limit;
      if (c.trouble == Trouble::DiskFull) limit.emplace(4096);
      saved = bookmaker::SaveTake(recording, others, take, kRate, &why, &notRemoved);
    }
    EXPECT_EQ(saved, c.saved) << why;
    if (!saved) {
      EXPECT_FALSE(why.empty());
    }
    std::map<std::string, std::string> expected = c.after;
    for (auto& [name, bytes] : expected) {
      if (bytes == "NEW") bytes = kNew;
    }
    // Nothing else is left behind, the temporary file included.
    EXPECT_EQ(FilesIn(dir.path()), expected);
    EXPECT_EQ(int(notRemoved.size()), c.notRemoved);
  }
}

TEST(SaveTake, WritesAWaveEveryoneMayReadAsTheOtherFiles) {
  TempDir dir;
  const Samples take = Tone(0.8, 0, 0.8, 12000);
  const std::string path = dir.path() + "/3 sun.wav";
  const mode_t mask = umask(022);
  std::string why;
  std::vector<std::string> notRemoved;
  const bool saved = bookmaker::SaveTake(path, {}, take, kRate, &why, &notRemoved);
  umask(mask);
  ASSERT_TRUE(saved) << why;
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  const bookmaker_test::Sound read = bookmaker_test::ReadSound(path);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.rate, kRate);
  EXPECT_EQ(read.channels, 1);
  EXPECT_EQ(read.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  EXPECT_EQ(read.samples, std::vector<short>(take.begin(), take.end()));
}

TEST(TakeWaveBytes, RefusesWhatNoWaveHolds) {
  EXPECT_EQ(bookmaker::TakeWaveBytes(Samples(10), 0), "");
  EXPECT_EQ(bookmaker::TakeWaveBytes(Samples(10), 44100).size(), 64u);
}

}  // namespace
