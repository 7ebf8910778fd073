// A page's narration from each of its sources: a recording in any format the
// maker reads, a sentence spoken by the book's voice, or nothing; made like
// the default set's narrations, and kept by content so that only a change
// makes one again.
#include "bookmaker/narration.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>

#include "bookmaker/speech.h"
#include "sound_fixtures.h"

namespace {

using namespace bookmaker_test;
using bookmaker::MakeNarration;
using bookmaker::NarrationOutcome;
using bookmaker::NarrationSource;
namespace fs = std::filesystem;

constexpr int kRate = 22050;

std::size_t CountFiles(const std::string& dir) {
  std::error_code ec;
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator(dir, ec)) n += e.is_regular_file();
  return n;
}

std::string OnlyFile(const std::string& dir) {
  for (const auto& e : fs::directory_iterator(dir)) return e.path().string();
  return "";
}

// Checks a made narration as the set's narrations are checked: the book's
// wave format, the set's loudness, unclipped, and no more than 50 ms of quiet
// (below -40 dB) at either end.
void ExpectLikeTheSet(const std::string& path, const std::string& what) {
  const Sound s = ReadSound(path);
  ASSERT_TRUE(s.ok) << what << ": the narration cannot be read";
  EXPECT_EQ(s.rate, kRate) << what;
  EXPECT_EQ(s.channels, 1) << what;
  EXPECT_EQ(s.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16) << what;
  const bookmaker::Samples samples(s.samples.begin(), s.samples.end());
  EXPECT_NEAR(bookmaker::SpeechLoudnessDb(samples), bookmaker::kSpeechLoudnessDb, 1.5) << what;
  int peak = 0;
  for (auto v : samples) peak = std::max(peak, std::abs(int(v)));
  EXPECT_LT(peak, 32767) << what << ": clipped";
  const auto loud = [](short v) { return std::abs(int(v)) > 32767 / 100; };
  const auto first = std::find_if(samples.begin(), samples.end(), loud);
  ASSERT_NE(first, samples.end()) << what << ": silent";
  const auto last = std::find_if(samples.rbegin(), samples.rend(), loud);
  EXPECT_LE(first - samples.begin(), kRate / 20) << what << ": quiet before the words";
  EXPECT_LE(last - samples.rbegin(), kRate / 20) << what << ": quiet after the words";
}

double Seconds(const std::string& path) {
  const Sound s = ReadSound(path);
  return s.ok ? double(s.samples.size()) / s.rate : 0;
}

TEST(Narration, ARecordingInEachFormatBecomesTheBooksNarration) {
  TempDir tmp;
  const struct {
    const char* name;
    int format, rate, channels;
    Reading reading;
  } cases[] = {
      {"1 cat.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, {}},
      {"2 dog.WAV", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 16000, 1, {.peak = 0.9}},
      {"3 cow.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, {.peak = 0.05}},
      {"4 pig.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 48000, 1, {}},
      {"5 duck.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2, {}},
      {"6 hen.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 2, {.pitchHz = 220}},
      // Loud clicks in a quiet reading: raised to the set's loudness, the
      // clicks must not clip.
      {"7 owl.Flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050, 1, {.peak = 0.1, .clickPeak = 0.9}},
  };
  for (const auto& c : cases) {
    const std::string recording = tmp.path() + "/" + c.name;
    ASSERT_TRUE(WriteSound(recording, c.format, c.rate, c.channels, MakeReading(c.reading, c.rate)))
        << c.name << ": " << sf_strerror(nullptr);
    EXPECT_TRUE(bookmaker::IsRecordingName(c.name)) << c.name;
    const std::string out = tmp.path() + "/" + c.name + ".narration.wav";
    std::string why;
    ASSERT_EQ(MakeNarration({recording, ""}, tmp.path() + "/cache", out, &why),
              NarrationOutcome::Made)
        << c.name << ": " << why;
    ExpectLikeTheSet(out, c.name);
    // Trimmed to the reading itself: the quiet before and after is gone.
    EXPECT_NEAR(Seconds(out), c.reading.speechSeconds, 0.1) << c.name;
  }
}

TEST(Narration, ASentenceIsSpokenByTheBooksVoice) {
  TempDir tmp;
  const struct {
    const char* text;
    int words;
  } cases[] = {
      {"The dog is happy.\n", 4},
      // Typed on a phone: a byte-order mark, curly quotes, accents, a dash.
      {"\xEF\xBB\xBFGrandma\xE2\x80\x99s caf\xC3\xA9 \xE2\x80\x94 we had cake.\r\n", 5},
  };
  for (const auto& c : cases) {
    const std::string text = tmp.path() + "/page.txt", out = tmp.path() + "/page.wav";
    WriteBytes(text, c.text);
    std::string why;
    ASSERT_EQ(MakeNarration({"", text}, tmp.path() + "/cache", out, &why), NarrationOutcome::Made)
        << c.text << why;
    ExpectLikeTheSet(out, c.text);
    // A length that fits the words, as the set's sentences have.
    EXPECT_GT(Seconds(out), 0.2 * c.words) << c.text;
    EXPECT_LT(Seconds(out), 0.7 * c.words + 0.5) << c.text;
  }
}

TEST(Narration, ARecordingComesBeforeTheSentenceAndNeitherGivesNone) {
  TempDir tmp;
  const std::string recording = tmp.path() + "/1.wav", text = tmp.path() + "/1.txt";
  ASSERT_TRUE(WriteSound(recording, SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 1,
                         MakeReading({.speechSeconds = 3.0}, kRate)));
  WriteBytes(text, "Hi.");
  const std::string cache = tmp.path() + "/cache", out = tmp.path() + "/out.wav";
  std::string why;
  ASSERT_EQ(MakeNarration({recording, text}, cache, out, &why), NarrationOutcome::Made) << why;
  EXPECT_NEAR(Seconds(out), 3.0, 0.1) << "the recording, not the sentence";
  // No source, or a blank sentence: nothing to hear, and nothing written.
  for (const std::string& blank : {std::string(), text}) {
    WriteBytes(text, " \n\t\n");
    fs::remove(out);
    EXPECT_EQ(MakeNarration({"", blank}, cache, out, &why), NarrationOutcome::None) << blank;
    EXPECT_FALSE(fs::exists(out)) << blank;
  }
}

TEST(Narration, WhatCannotBeHeardIsReportedInPlainWords) {
  TempDir tmp;
  const std::string dir = tmp.path() + "/";
  std::vector<float> wave = MakeReading({}, 44100);
  ASSERT_TRUE(WriteSound(dir + "whole.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 1, wave));
  ASSERT_TRUE(WriteSound(dir + "whole.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 1, wave));
  ASSERT_TRUE(WriteSound(dir + "quiet.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1,
                         MakeReading({.peak = 0.005}, 44100)));
  ASSERT_TRUE(WriteSound(dir + "silent.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 1,
                         std::vector<float>(44100, 0.0f)));
  // Eleven minutes: a song, not a page's reading.
  ASSERT_TRUE(WriteSound(dir + "song.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8000, 1,
                         std::vector<float>(8000 * 660, 0.25f)));
  const std::string ogg = ReadFileAsString(dir + "whole.ogg"),
                    flac = ReadFileAsString(dir + "whole.flac");
  // A phone's voice memo: an MPEG-4 file.
  const std::string m4a = std::string(
                              "\0\0\0\x20"
                              "ftypM4A \0\0\0\0M4A isom",
                              24) +
                          std::string(2000, '\x11');
  WriteBytes(dir + "memo.m4a", m4a);
  WriteBytes(dir + "memo.mp3", m4a);
  WriteBytes(dir + "empty.wav", "");
  WriteBytes(dir + "words.mp3", "This is not a sound.\n");
  WriteBytes(dir + "cut.ogg", ogg.substr(0, 90));
  WriteBytes(dir + "cut.flac", flac.substr(0, 30));
  WriteBytes(dir + "header.wav", std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0", 20));
  fs::create_directory(dir + "folder.wav");
  const struct {
    std::string file, reason;
  } cases[] = {
      {"memo.m4a", "\".m4a\""},
      {"memo.mp3", "not a WAV, OGG, FLAC, MP3 or Opus recording"},
      {"words.mp3", "not a WAV, OGG, FLAC, MP3 or Opus recording"},
      {"empty.wav", "empty"},
      {"cut.ogg", "damaged"},
      {"cut.flac", "damaged"},
      {"header.wav", "damaged"},
      {"quiet.wav", "too quiet"},
      {"silent.mp3", "too quiet"},
      {"song.wav", "longer than ten minutes"},
      {"folder.wav", "not a file"},
      {"missing.wav", "cannot be read"},
  };
  for (const auto& c : cases) {
    const std::string out = dir + "out.wav";
    std::string why;
    EXPECT_EQ(MakeNarration({dir + c.file, ""}, dir + "cache", out, &why), NarrationOutcome::Failed)
        << c.file;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.file << ": " << why;
    EXPECT_FALSE(fs::exists(out)) << c.file;
    // Checking finds the same, and makes nothing.
    std::string checked;
    EXPECT_FALSE(bookmaker::CheckRecording(dir + c.file, &checked)) << c.file;
    EXPECT_NE(checked.find(c.reason), std::string::npos) << c.file << ": " << checked;
  }
  std::string checked;
  EXPECT_TRUE(bookmaker::CheckRecording(dir + "whole.ogg", &checked)) << checked;
  EXPECT_TRUE(bookmaker::CheckRecording(dir + "whole.flac", &checked)) << checked;
  EXPECT_EQ(CountFiles(dir + "cache"), 0u) << "checking keeps no narration";
  // A file the book cannot read says what would work, and the easy way.
  std::string why;
  MakeNarration({dir + "memo.m4a", ""}, dir + "cache", dir + "out.wav", &why);
  EXPECT_NE(why.find("WAV, OGG, FLAC, MP3 or Opus"), std::string::npos) << why;
  EXPECT_NE(why.find("pippalee-book record"), std::string::npos) << why;
  // Sentences the voice cannot say.
  const std::pair<std::string, std::string> texts[] = {
      {"\xF0\x9F\x90\xB6\xF0\x9F\x90\xB1", "no words"},  // only emoji
      {"caf\xE9 au lait", "not UTF-8"},                  // Latin-1
      {std::string(5000, 'a'), "too long"},
  };
  for (const auto& [text, reason] : texts) {
    WriteBytes(dir + "page.txt", text);
    EXPECT_EQ(MakeNarration({"", dir + "page.txt"}, dir + "cache", dir + "out.wav", &why),
              NarrationOutcome::Failed)
        << reason;
    EXPECT_NE(why.find(reason), std::string::npos) << why;
    EXPECT_FALSE(fs::exists(dir + "out.wav")) << reason;
    EXPECT_FALSE(bookmaker::CheckSentence(dir + "page.txt", &checked)) << reason;
    EXPECT_NE(checked.find(reason), std::string::npos) << checked;
  }
  for (const char* fine : {"The dog is happy.", " \n"}) {
    WriteBytes(dir + "page.txt", fine);
    EXPECT_TRUE(bookmaker::CheckSentence(dir + "page.txt", &checked)) << fine << checked;
  }
}

TEST(Narration, ANarrationThatCannotBeWrittenIsToldApart) {
  TempDir tmp;
  const std::string recording = tmp.path() + "/1.wav", text = tmp.path() + "/1.txt";
  ASSERT_TRUE(
      WriteSound(recording, SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 1, MakeReading({}, kRate)));
  WriteBytes(text, "Hello.");
  const std::string cache = tmp.path() + "/cache";
  for (const NarrationSource& source :
       {NarrationSource{recording, ""}, NarrationSource{"", text}}) {
    // Made and kept first, then copied; both fail where the folder is missing.
    for (int pass = 0; pass < 2; ++pass) {
      std::string why;
      EXPECT_EQ(MakeNarration(source, cache, tmp.path() + "/missing/out.wav", &why),
                NarrationOutcome::Unwritable)
          << source.recording << source.text << " pass " << pass;
      EXPECT_NE(why.find("cannot be written"), std::string::npos) << why;
    }
  }
}

TEST(Narration, OnlyAChangedSentenceOrRecordingIsMadeAgain) {
  TempDir tmp;
  const std::string cache = tmp.path() + "/cache", text = tmp.path() + "/3 cat.txt",
                    recording = tmp.path() + "/4 dog.flac";
  auto make = [&](const NarrationSource& source, const std::string& out) {
    std::string why;
    EXPECT_EQ(MakeNarration(source, cache, tmp.path() + "/" + out, &why), NarrationOutcome::Made)
        << why;
    return ReadFileAsString(tmp.path() + "/" + out);
  };
  auto writeRecording = [&](double pitchHz) {
    ASSERT_TRUE(WriteSound(recording, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 1,
                           MakeReading({.pitchHz = pitchHz}, 44100)));
  };
  const struct {
    const char* step;
    NarrationSource source;
    std::function<void()> change;
    bool madeAgain;
  } steps[] = {
      {"a sentence", {"", text}, [&] { WriteBytes(text, "The cat sleeps."); }, true},
      {"the same sentence, the page moved", {"", text}, [] {}, false},
      {"the same words, typed again",
       {"", text},
       [&] { WriteBytes(text, "The cat sleeps.\n"); },
       false},
      {"another sentence", {"", text}, [&] { WriteBytes(text, "The cat wakes up."); }, true},
      {"a recording", {recording, text}, [&] { writeRecording(180); }, true},
      {"the same recording", {recording, ""}, [] {}, false},
      {"the recording made again alike", {recording, ""}, [&] { writeRecording(180); }, false},
      {"another take", {recording, ""}, [&] { writeRecording(240); }, true},
  };
  std::string previous;
  std::map<std::string, ino_t> kept;  // made narration -> identity
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const auto& s = steps[i];
    s.change();
    const std::map<std::string, ino_t> before = kept;
    const std::string made = make(s.source, "page" + std::to_string(i) + ".wav");
    kept.clear();
    for (const auto& e : fs::directory_iterator(cache))
      kept[e.path().string()] = FileIdentity(e.path().string());
    if (s.madeAgain) {
      EXPECT_EQ(kept.size(), before.size() + 1) << s.step;
    } else {
      EXPECT_EQ(kept, before) << s.step << ": nothing is made again";
      EXPECT_EQ(made, previous) << s.step;
    }
    previous = made;
  }
}

TEST(Narration, AKeptNarrationCutShortIsMadeAgain) {
  TempDir tmp;
  const std::string cache = tmp.path() + "/cache", recording = tmp.path() + "/1.wav";
  ASSERT_TRUE(
      WriteSound(recording, SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 1, MakeReading({}, kRate)));
  std::string why;
  ASSERT_EQ(MakeNarration({recording, ""}, cache, tmp.path() + "/a.wav", &why),
            NarrationOutcome::Made);
  ASSERT_EQ(CountFiles(cache), 1u);
  const std::string kept = OnlyFile(cache);
  const std::string whole = ReadFileAsString(kept);
  WriteBytes(kept, whole.substr(0, whole.size() / 2));  // as after a crash
  ASSERT_EQ(MakeNarration({recording, ""}, cache, tmp.path() + "/b.wav", &why),
            NarrationOutcome::Made);
  EXPECT_EQ(ReadFileAsString(tmp.path() + "/b.wav"), whole);
  EXPECT_EQ(ReadFileAsString(kept), whole);
}

TEST(Narration, KeptNarrationsLongUnusedAndLeftOversAreRemoved) {
  TempDir tmp;
  const std::string cache = tmp.path() + "/cache/", recording = tmp.path() + "/1.wav";
  fs::create_directories(cache);
  const std::string hex(64, 'a'), hex2(64, 'b');
  const auto now = fs::file_time_type::clock::now();
  const auto days = [](int n) { return std::chrono::hours(24 * n); };
  const struct {
    std::string name;
    std::chrono::hours age;
    bool stays;
  } files[] = {
      {hex + ".wav", days(200), false},         // a page long gone
      {hex2 + ".wav", days(20), true},          // a page of a book not made lately
      {hex + ".wav.tmp-123", days(2), false},   // a maker stopped half-way
      {".speech-123-1-0.txt", days(2), false},  // Festival's, the same
      {hex2 + ".wav.tmp-456", days(0), true},   // a maker at work now
      {"notes.txt", days(400), true},           // not the maker's
  };
  for (const auto& f : files) {
    WriteBytes(cache + f.name, "x");
    fs::last_write_time(cache + f.name, now - f.age);
  }
  ASSERT_TRUE(
      WriteSound(recording, SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 1, MakeReading({}, kRate)));
  std::string why;
  ASSERT_EQ(MakeNarration({recording, ""}, cache, tmp.path() + "/a.wav", &why),
            NarrationOutcome::Made)
      << why;
  for (const auto& f : files) EXPECT_EQ(fs::exists(cache + f.name), f.stays) << f.name;
  EXPECT_EQ(CountFiles(cache), 4u) << "the new one is kept";
}

TEST(Narration, IsMadeWhereNothingCanBeKept) {
  TempDir tmp;
  const std::string recording = tmp.path() + "/1.wav";
  ASSERT_TRUE(
      WriteSound(recording, SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 1, MakeReading({}, kRate)));
  WriteBytes(tmp.path() + "/file", "");
  std::string why;
  ASSERT_EQ(MakeNarration({recording, ""}, tmp.path() + "/file/cache", tmp.path() + "/a.wav", &why),
            NarrationOutcome::Made)
      << why;
  ExpectLikeTheSet(tmp.path() + "/a.wav", "without a cache");
}

TEST(Narration, KnowsTheNamesOfRecordings) {
  const std::pair<const char*, bool> cases[] = {
      {"3 cat.wav", true},      {"3 cat.OGG", true},  {"3.Flac", true},     {"a.b.mp3", true},
      {"x.opus", true},         {"3 cat.m4a", false}, {"3 cat.txt", false}, {"wav", false},
      {"3 cat.wav.txt", false}, {"dir.wav/x", false}, {"3 cat.oga", false},
  };
  for (const auto& [name, is] : cases) EXPECT_EQ(bookmaker::IsRecordingName(name), is) << name;
}

}  // namespace
