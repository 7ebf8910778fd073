#include "tools/book/record_audio.h"

#include <sys/stat.h>

#include "bookmaker/recording_decoder.h"

namespace bookmaker {
namespace {

SDL_AudioDeviceID OpenMicrophone(std::string* why) {
  SDL_AudioSpec want{};
  want.freq = kTakeRate;
  want.format = AUDIO_S16LSB;
  want.channels = 1;
  want.samples = 1024;
  SDL_AudioSpec have{};
  // No change allowed: SDL converts whatever the device gives to this.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
  if (device == 0) *why = SDL_GetError();
  return device;
}

}  // namespace

bool MicrophoneOpens(std::string* why) {
  const SDL_AudioDeviceID device = OpenMicrophone(why);
  if (device == 0) return false;
  SDL_CloseAudioDevice(device);
  return true;
}

bool Microphone::Start(std::string* why) {
  Close();
  device_ = OpenMicrophone(why);
  if (device_ == 0) return false;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

int Microphone::Collect(Samples* take) {
  if (device_ == 0) return 0;
  int peak = 0;
  Uint8 buffer[8192];
  for (;;) {
    const Uint32 got = SDL_DequeueAudio(device_, buffer, sizeof buffer);
    if (got == 0) break;
    for (Uint32 i = 0; i + 1 < got; i += 2) {
      const auto v = std::int16_t(Uint16(buffer[i] | (buffer[i + 1] << 8)));
      take->push_back(v);
      peak = std::max(peak, v < 0 ? -int(v) : int(v));
    }
  }
  return peak;
}

void Microphone::Stop(Samples* take) {
  if (device_ == 0) return;
  SDL_PauseAudioDevice(device_, 1);
  Collect(take);
  Close();
}

void Microphone::Close() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
}

bool LoadPlayable(const std::string& path, Playable* out, std::string* why) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    *why = "not a file";
    return false;
  }
  if (std::size_t(st.st_size) > kLargestRecordingBytes) {
    *why = "too large for a page's reading";
    return false;
  }
  SDL_AudioSpec spec{};
  Uint8* bytes = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV(path.c_str(), &spec, &bytes, &length)) {
    *why = SDL_GetError();
    return false;
  }
  const int frameBytes = int(SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
  if (frameBytes <= 0 || spec.freq <= 0) {
    SDL_FreeWAV(bytes);
    *why = "an unusable wave format";
    return false;
  }
  out->spec = spec;
  out->spec.callback = nullptr;
  out->spec.userdata = nullptr;
  out->bytes.assign(bytes, bytes + length);
  out->seconds = double(length / Uint32(frameBytes)) / spec.freq;
  SDL_FreeWAV(bytes);
  return true;
}

bool Speaker::Play(const Playable& sound, std::string* why) {
  Stop();
  SDL_AudioSpec spec = sound.spec;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &spec, nullptr, 0);
  if (device_ == 0) {
    *why = SDL_GetError();
    return false;
  }
  if (SDL_QueueAudio(device_, sound.bytes.data(), Uint32(sound.bytes.size())) != 0) {
    *why = SDL_GetError();
    Stop();
    return false;
  }
  // The device's own buffer is still playing when the queue is empty.
  tailMs_ = Uint32(2000.0 * spec.samples / spec.freq) + 50;
  drainedSince_ = 0;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

bool Speaker::Update() {
  if (device_ == 0) return false;
  if (SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED) {
    Stop();
    return false;
  }
  if (SDL_GetQueuedAudioSize(device_) > 0) return true;
  const Uint32 now = SDL_GetTicks();
  if (drainedSince_ == 0) drainedSince_ = now;
  if (now - drainedSince_ < tailMs_) return true;
  Stop();
  return false;
}

void Speaker::Stop() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
}

}  // namespace bookmaker
