#include "bookmaker/recording_decoder.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "bookmaker/child_process.h"

namespace bookmaker {
namespace {

// Decoding ten minutes of any of the formats takes a few seconds; a decoder
// still busy after this is stuck.
constexpr int kDecodeSeconds = 60;
constexpr std::size_t kLongestSamples = std::size_t(kLongestRecordingSeconds) * kSampleRate;
const char kTooLong[] = "longer than ten minutes: a page's reading is a few sentences";

std::string LowerExtension(const std::string& name) {
  const std::size_t dot = name.find_last_of("./");
  if (dot == std::string::npos || name[dot] != '.') return "";
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Eleven sync bits, a known MPEG version and layer III (AAC's ADTS frames,
// which also start with the sync bits, have layer 0).
bool IsMp3FrameHeader(std::string_view head) {
  if (head.size() < 2) return false;
  const auto b0 = static_cast<unsigned char>(head[0]), b1 = static_cast<unsigned char>(head[1]);
  return b0 == 0xFF && (b1 & 0xE0) == 0xE0 && ((b1 >> 3) & 3) != 1 && ((b1 >> 1) & 3) == 1;
}

// ---- In the child process ----

// Keeps a file that lies about its length from taking the machine's memory:
// the child may grow by a gigabyte, far more than ten minutes of samples.
void LimitMemory() {
  std::ifstream statm("/proc/self/statm");
  unsigned long long pages = 0;
  if (!(statm >> pages)) return;
  const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(1) << 30);
  rlimit now{};
  if (getrlimit(RLIMIT_AS, &now) != 0) return;
  if (now.rlim_cur != RLIM_INFINITY && now.rlim_cur <= limit) return;
  now.rlim_cur = limit;
  setrlimit(RLIMIT_AS, &now);
}

bool DecodeHere(const std::string& bytes, Samples* out, std::string* why) {
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *why = std::string("sound decoding cannot start: ") + SDL_GetError();
    return false;
  }
  Mix_Init(MIX_INIT_FLAC | MIX_INIT_MP3 | MIX_INIT_OGG | MIX_INIT_OPUS);
  // SDL_mixer converts what it loads to the format opened here; no change of
  // it is allowed, so the samples are the book's.
  if (Mix_OpenAudioDevice(kSampleRate, AUDIO_S16SYS, 1, 1024, nullptr, 0) != 0) {
    *why = std::string("sound decoding cannot start: ") + Mix_GetError();
    return false;
  }
  int rate = 0, channels = 0;
  Uint16 format = 0;
  if (Mix_QuerySpec(&rate, &format, &channels) == 0 || rate != kSampleRate ||
      format != AUDIO_S16SYS || channels != 1) {
    *why = "sound decoding cannot start: the decoder gives another sample format";
    return false;
  }
  const int size = int(bytes.size());
  // The length the file gives for itself, before decoding it whole.
  if (Mix_Music* music = Mix_LoadMUS_RW(SDL_RWFromConstMem(bytes.data(), size), 1)) {
    const double seconds = Mix_MusicDuration(music);
    Mix_FreeMusic(music);
    if (seconds > kLongestRecordingSeconds) {
      *why = kTooLong;
      return false;
    }
  }
  Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), size), 1);
  if (!chunk) {
    *why = std::string("damaged: ") + Mix_GetError();
    return false;
  }
  const std::size_t n = chunk->alen / 2;
  if (n > kLongestSamples) {
    Mix_FreeChunk(chunk);
    *why = kTooLong;
    return false;
  }
  out->resize(n);
  std::memcpy(out->data(), chunk->abuf, n * 2);
  Mix_FreeChunk(chunk);
  return true;
}

}  // namespace

RecordingFormat SniffRecording(std::string_view head) {
  auto at = [&](std::size_t offset, std::string_view magic) {
    return head.size() >= offset + magic.size() && head.substr(offset, magic.size()) == magic;
  };
  if (at(0, "RIFF") && at(8, "WAVE")) return RecordingFormat::Wav;
  if (at(0, "fLaC")) return RecordingFormat::Flac;
  if (at(0, "ID3") || IsMp3FrameHeader(head)) return RecordingFormat::Mp3;
  if (at(0, "OggS") && head.size() > 27) {
    // The first packet follows the page's header and its segment table.
    const std::size_t packet = 27 + static_cast<unsigned char>(head[26]);
    if (at(packet, "\x01vorbis")) return RecordingFormat::OggVorbis;
    if (at(packet, "OpusHead")) return RecordingFormat::Opus;
  }
  return RecordingFormat::Unknown;
}

std::string RecordingFormatsAdvice() {
  return "the book reads recordings saved as WAV, OGG, FLAC, MP3 or Opus; the easy way is to "
         "record the pages with \"pippalee-book record\" (\"Record a book\" in the menu)";
}

bool IsOtherSoundName(const std::string& name) {
  static const char* const kOthers[] = {"m4a",  "m4b",  "aac",  "amr",  "awb", "3gp", "3ga",
                                        "wma",  "aif",  "aiff", "aifc", "caf", "mka", "oga",
                                        "weba", "webm", "ac3",  "wv",   "ape", "spx", "au"};
  const std::string ext = LowerExtension(name);
  return std::any_of(std::begin(kOthers), std::end(kOthers),
                     [&](const char* other) { return ext == other; });
}

bool DecodeRecording(const std::string& bytes, Samples* out, std::string* why) {
  if (bytes.size() > kLargestRecordingBytes) {
    *why = kTooLong;
    return false;
  }
  // The child's answer: 'S' and the samples, or 'E' and the reason.
  const ChildOutcome child = RunInChild(
      [&] {
        // Decoders chatter on the terminal about the files they read.
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
          dup2(quiet, 1);
          dup2(quiet, 2);
        }
        LimitMemory();
        Samples samples;
        std::string reason;
        if (!DecodeHere(bytes, &samples, &reason)) return "E" + reason;
        return "S" + std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
      },
      kDecodeSeconds * 1000, 1 + kLongestSamples * 2, 0);
  switch (child.end) {
    case ChildOutcome::End::Finished:
      break;
    case ChildOutcome::End::Crashed:
      *why = child.signal ? "damaged: the sound decoder crashed on it (signal " +
                                std::to_string(child.signal) + ")"
                          : "damaged: the sound decoder stopped without an answer";
      return false;
    case ChildOutcome::End::TimedOut:
      *why = "damaged: the sound decoder did not finish within a minute";
      return false;
    case ChildOutcome::End::TooMuchOutput:
      *why = kTooLong;
      return false;
    case ChildOutcome::End::NotStarted:
      *why = "the sound decoder cannot start: " + child.error;
      return false;
  }
  const std::string& answer = child.output;
  if (answer.empty() || (answer[0] != 'S' && answer[0] != 'E') ||
      (answer[0] == 'S' && (answer.size() - 1) % 2 != 0)) {
    *why = "damaged: the sound decoder gave a broken answer";
    return false;
  }
  if (answer[0] == 'E') {
    *why = answer.substr(1);
    return false;
  }
  out->resize((answer.size() - 1) / 2);
  std::memcpy(out->data(), answer.data() + 1, answer.size() - 1);
  return true;
}

}  // namespace bookmaker
