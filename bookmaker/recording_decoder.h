// A parent's recording of a page: which sound files the maker reads, and
// reading one as the book's 22,050 Hz mono samples through SDL2_mixer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "bookmaker/wave_file.h"

namespace bookmaker {

enum class RecordingFormat { Wav, OggVorbis, Flac, Mp3, Opus, Unknown };

// A page's reading is a few sentences: anything longer is not one.
constexpr int kLongestRecordingSeconds = 600;
constexpr std::size_t kLargestRecordingBytes = std::size_t(256) << 20;

// What a sound file's first bytes say it is (the name does not count).
RecordingFormat SniffRecording(std::string_view head);

// The formats that work and the easy way to get one, for messages to parents.
std::string RecordingFormatsAdvice();

// True for names of sound files in formats the maker does not read (a phone's
// ".m4a" voice memo, ".aac", ".amr", ".wma", ".aiff", ...), any case.
bool IsOtherSoundName(const std::string& name);

// Decodes a recording's bytes (WAV, OGG Vorbis, FLAC, MP3 or Opus, by their
// content) to 22,050 Hz 16-bit mono. The decoding runs in a child process
// with SDL's dummy audio driver, so that a decoder's crash, hang or runaway
// memory becomes a failure with a reason; the caller's process must not have
// SDL's audio open. False with a plain reason ("damaged: ...", "longer than
// ten minutes") when it cannot.
bool DecodeRecording(const std::string& bytes, Samples* out, std::string* why);

}  // namespace bookmaker
