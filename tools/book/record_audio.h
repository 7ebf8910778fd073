// The record window's sound: the default microphone, opened for one take at
// a time, and the default output playing a page's recording back.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "bookmaker/wave_file.h"

namespace bookmaker {

// Takes are recorded as 44,100 Hz 16-bit mono, little-endian.
constexpr int kTakeRate = 44100;
// A page's reading is a few sentences; a take stops by itself after this.
constexpr int kLongestTakeSeconds = 300;

// Whether the default capture device opens; its reason when not.
bool MicrophoneOpens(std::string* why);

class Microphone {
 public:
  Microphone() = default;
  ~Microphone() { Close(); }
  Microphone(const Microphone&) = delete;
  Microphone& operator=(const Microphone&) = delete;

  // Opens the default capture device and starts listening.
  bool Start(std::string* why);
  // Adds what was heard since the last call to *take; the peak of it (0 to
  // 32768), 0 when nothing came.
  int Collect(Samples* take);
  // Adds the rest to *take and closes the device.
  void Stop(Samples* take);
  void Close();
  bool IsOpen() const { return device_ != 0; }
  SDL_AudioDeviceID Device() const { return device_; }

 private:
  SDL_AudioDeviceID device_ = 0;
};

// A page's recording as SDL reads wave files, ready to play.
struct Playable {
  SDL_AudioSpec spec{};
  std::vector<Uint8> bytes;
  double seconds = 0;
};
// Reads the wave file at path; false with a reason.
bool LoadPlayable(const std::string& path, Playable* out, std::string* why);

class Speaker {
 public:
  Speaker() = default;
  ~Speaker() { Stop(); }
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  bool Play(const Playable& sound, std::string* why);
  // True while sound is still coming out; closes the device once it is all out.
  bool Update();
  void Stop();
  bool IsOpen() const { return device_ != 0; }
  SDL_AudioDeviceID Device() const { return device_; }

 private:
  SDL_AudioDeviceID device_ = 0;
  Uint32 drainedSince_ = 0;
  Uint32 tailMs_ = 0;
};

}  // namespace bookmaker
