#include "bookmaker/narration.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "bookmaker/peak_limiter.h"
#include "bookmaker/recording_decoder.h"
#include "bookmaker/sentence_text.h"
#include "bookmaker/sha256.h"
#include "bookmaker/speech.h"
#include "bookmaker/wave_file.h"

namespace bookmaker {
namespace {

namespace fs = std::filesystem;

// Part of every made narration's key: a change to how narrations are made
// makes them all again.
constexpr int kNarrationVersion = 1;
constexpr char kVoice[] = "cmu_us_slt_arctic_hts";
// A made narration unused this long is removed when another one is made.
constexpr auto kUnusedLifetime = std::chrono::hours(24 * 180);
// A file left half-made by a maker that stopped, once surely no maker is
// still at it.
constexpr auto kLeftOverLifetime = std::chrono::hours(24);
// A recording whose loudest sound stays below this has no reading in it; the
// record window keeps no such take either.
constexpr double kQuietestPeakDb = -40.0;
// Every recording is first brought to this peak, so that the loudness is
// judged over the same part of every recording, however loud it was made;
// raised to the book's loudness, its peaks stay below it.
constexpr double kRecordingPeakDb = -1.0;

using MakeSamples = std::function<bool(Samples*, std::string*)>;

std::string Key(std::string_view kind, std::string_view content) {
  Sha256 hash;
  hash.Add("pippalee narration " + std::to_string(kNarrationVersion) + "\n");
  hash.Add(kind);
  hash.Add("\n");
  hash.Add(content);
  return hash.HexDigest();
}

// The whole of a regular file, of at most limit bytes. Opened without
// waiting, so that a pipe in the folder cannot hold the maker up.
bool ReadSmallFile(const std::string& path, std::size_t limit, const std::string& tooLarge,
                   std::string* bytes, std::string* why) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *why = std::string("cannot be read: ") + std::strerror(errno);
    return false;
  }
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!ok) *why = "not a file";
  if (ok && std::uint64_t(st.st_size) > limit) {
    *why = tooLarge;
    ok = false;
  }
  bytes->clear();
  char buffer[65536];
  while (ok) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *why = std::string("cannot be read: ") + std::strerror(errno);
      ok = false;
    } else if (got == 0) {
      break;
    } else if (bytes->size() + std::size_t(got) > limit) {
      *why = tooLarge;  // it grew while being read
      ok = false;
    } else {
      bytes->append(buffer, std::size_t(got));
    }
  }
  close(fd);
  return ok;
}

// A made narration that was written whole: its header's length is the
// file's (a file cut short by a crash is made again).
bool IsWholeWave(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  char h[44];
  if (!f.read(h, sizeof h)) return false;
  std::uint32_t dataBytes = 0;
  for (int i = 3; i >= 0; --i) dataBytes = (dataBytes << 8) | static_cast<unsigned char>(h[40 + i]);
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return !ec && std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WAVE", 4) == 0 &&
         std::memcmp(h + 36, "data", 4) == 0 && size == 44 + std::uint64_t(dataBytes);
}

// Writes a file under a temporary name beside path, then renames it over
// path: a reader never sees half a file, and a link at path is replaced, not
// written through.
bool Replace(const std::string& path, const std::function<bool(const std::string&)>& write) {
  const std::string temporary = path + ".tmp-" + std::to_string(getpid());
  std::remove(temporary.c_str());  // left by an earlier run that stopped
  if (write(temporary) && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  std::remove(temporary.c_str());
  return false;
}

// A made narration's name: its key, 64 hex digits, and ".wav".
bool IsKeptName(const std::string& name) {
  return name.size() >= 68 && name.compare(64, 4, ".wav") == 0 &&
         std::all_of(name.begin(), name.begin() + 64,
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Removes made narrations unused for long, and what a maker that stopped
// half-way left behind: a narration half written, Festival's files.
void RemoveLongUnused(const std::string& cacheDir) {
  const auto now = fs::file_time_type::clock::now();
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(cacheDir, ec)) {
    const std::string name = e.path().filename().string();
    const bool kept = IsKeptName(name) && name.size() == 68;
    const bool leftOver = (IsKeptName(name) && name.compare(68, 5, ".tmp-") == 0) ||
                          name.compare(0, 8, ".speech-") == 0;
    if (!kept && !leftOver) continue;
    std::error_code timeError;
    const auto used = fs::last_write_time(e.path(), timeError);
    if (!timeError && used < now - (kept ? kUnusedLifetime : kLeftOverLifetime))
      fs::remove(e.path(), timeError);
  }
}

// The narration keyed key: copied from cacheDir when it was made before,
// else made, kept there and copied.
NarrationOutcome Deliver(const std::string& key, const std::string& cacheDir,
                         const std::string& outPath, const MakeSamples& make, std::string* why) {
  std::error_code ec;
  fs::create_directories(cacheDir, ec);
  const bool cacheUsable = !ec && fs::is_directory(cacheDir, ec);
  const std::string kept = cacheDir + "/" + key + ".wav";
  auto copyKept = [&](const std::string& to) {
    std::error_code copyError;
    return fs::copy_file(kept, to, copyError);
  };
  if (cacheUsable && IsWholeWave(kept)) {
    if (!Replace(outPath, copyKept)) {
      *why = "cannot be written: " + outPath;
      return NarrationOutcome::Unwritable;
    }
    // Marks it used, so that it is kept.
    fs::last_write_time(kept, fs::file_time_type::clock::now(), ec);
    return NarrationOutcome::Made;
  }
  Samples samples;
  if (!make(&samples, why)) return NarrationOutcome::Failed;
  std::string error;
  auto writeSamples = [&](const std::string& to) { return WriteWave(to, samples, &error); };
  const bool keptNow = cacheUsable && Replace(kept, writeSamples);
  if (keptNow) RemoveLongUnused(cacheDir);
  // Without a cache the narration is still made, only not kept.
  if (!(keptNow ? Replace(outPath, copyKept) : Replace(outPath, writeSamples))) {
    *why = "cannot be written: " + outPath;
    return NarrationOutcome::Unwritable;
  }
  return NarrationOutcome::Made;
}

std::string Extension(const std::string& name) {
  const std::size_t dot = name.find_last_of("./");
  if (dot == std::string::npos || name[dot] != '.') return "";
  std::string ext = name.substr(dot);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// A decoded recording made like the set's speech: the same loudness, the
// quiet before and after cut away.
bool RecordingAsNarration(const std::string& bytes, Samples* samples, std::string* why) {
  if (!DecodeRecording(bytes, samples, why)) return false;
  int peak = 0;
  for (std::int16_t v : *samples) peak = std::max(peak, std::abs(int(v)));
  const double peakDb = peak > 0 ? 20 * std::log10(peak / 32768.0) : -200.0;
  if (peakDb < kQuietestPeakDb) {
    *why = "no reading in it: it is silent or too quiet (check the microphone)";
    return false;
  }
  const double toPeak = std::pow(10.0, (kRecordingPeakDb - peakDb) / 20);
  for (auto& v : *samples) v = std::int16_t(std::lround(v * toPeak));
  const double loudness = SpeechLoudnessDb(*samples);
  if (loudness > -150) {
    // Turning loud peaks down lowers the loudness a little, and a lot where
    // a few clicks stood far above the words: the gain is found again from
    // what it gives, until that is the set's.
    double gain = std::pow(10.0, (kSpeechLoudnessDb - loudness) / 20);
    Samples raised;
    for (int pass = 0; pass < 5; ++pass) {
      raised = AmplifyBelowCeiling(*samples, gain, kRecordingPeakDb);
      const double shortBy = kSpeechLoudnessDb - SpeechLoudnessDb(raised);
      if (std::abs(shortBy) < 0.25) break;
      gain *= std::pow(10.0, shortBy / 20);
    }
    *samples = TrimSilence(raised, kSpeechMarginSamples);
  }
  if (loudness <= -150 || samples->empty()) {
    *why = "no reading in it: it is silent or too quiet (check the microphone)";
    return false;
  }
  return true;
}

// The bytes of a recording file in a format the maker reads, by its name and
// its content; false with a plain reason.
bool ReadRecordingFile(const std::string& path, std::string* bytes, std::string* why) {
  if (!IsRecordingName(path)) {
    const std::string ext = Extension(path);
    *why = (ext.empty() ? std::string("a sound file without a format in its name")
                        : "a \"" + ext + "\" sound file, which the book cannot read") +
           "; " + RecordingFormatsAdvice();
    return false;
  }
  if (!ReadSmallFile(path, kLargestRecordingBytes, "too large for a page's reading", bytes, why))
    return false;
  if (SniffRecording(*bytes) == RecordingFormat::Unknown) {
    *why =
        (bytes->empty() ? std::string("an empty file")
                        : "not a WAV, OGG, FLAC, MP3 or Opus recording inside, whatever its name") +
        "; " + RecordingFormatsAdvice();
    return false;
  }
  return true;
}

// A sentence file's words as the voice says them (empty for a blank one).
bool ReadSentenceFile(const std::string& path, std::string* words, std::string* why) {
  std::string text;
  return ReadSmallFile(path, kLongestSentenceBytes,
                       "too long for a page: a sentence or a few, at most " +
                           std::to_string(kLongestSentenceBytes) + " bytes",
                       &text, why) &&
         SentenceForVoice(text, words, why);
}

NarrationOutcome FromRecording(const std::string& path, const std::string& cacheDir,
                               const std::string& outPath, std::string* why) {
  std::string bytes;
  if (!ReadRecordingFile(path, &bytes, why)) return NarrationOutcome::Failed;
  return Deliver(
      Key("recording", bytes), cacheDir, outPath,
      [&](Samples* s, std::string* w) { return RecordingAsNarration(bytes, s, w); }, why);
}

NarrationOutcome FromSentence(const std::string& path, const std::string& cacheDir,
                              const std::string& outPath, std::string* why) {
  std::string words;
  if (!ReadSentenceFile(path, &words, why)) return NarrationOutcome::Failed;
  if (words.empty()) return NarrationOutcome::None;
  // Festival's files go where the narration is kept, or else beside it.
  std::error_code ec;
  fs::create_directories(cacheDir, ec);
  fs::path scratch =
      fs::is_directory(cacheDir, ec) ? fs::path(cacheDir) : fs::path(outPath).parent_path();
  if (scratch.empty()) scratch = ".";
  auto speak = [&](Samples* s, std::string* w) {
    std::vector<Samples> spoken;
    if (!SpeakAll({words}, scratch.string() + "/", &spoken, w)) return false;
    *s = std::move(spoken[0]);
    return true;
  };
  return Deliver(Key(std::string("sentence spoken by ") + kVoice, words), cacheDir, outPath, speak,
                 why);
}

}  // namespace

NarrationOutcome MakeNarration(const NarrationSource& source, const std::string& cacheDir,
                               const std::string& outPath, std::string* why) {
  if (!source.recording.empty()) return FromRecording(source.recording, cacheDir, outPath, why);
  if (!source.text.empty()) return FromSentence(source.text, cacheDir, outPath, why);
  return NarrationOutcome::None;
}

bool CheckRecording(const std::string& path, std::string* why) {
  std::string bytes;
  Samples samples;
  return ReadRecordingFile(path, &bytes, why) && RecordingAsNarration(bytes, &samples, why);
}

bool CheckSentence(const std::string& path, std::string* why) {
  std::string words;
  return ReadSentenceFile(path, &words, why);
}

bool IsRecordingName(const std::string& name) {
  static const char* const kRead[] = {".wav", ".ogg", ".flac", ".mp3", ".opus"};
  const std::string ext = Extension(name);
  return std::any_of(std::begin(kRead), std::end(kRead),
                     [&](const char* known) { return ext == known; });
}

}  // namespace bookmaker
