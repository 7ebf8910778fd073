// A page's narration in a parent's book: their recording, else their
// sentence spoken by the book's voice, made like the default set's.
#pragma once

#include <string>

namespace bookmaker {
// What a page's narration is made from: the parent's recording beside the
// picture (WAV, OGG, FLAC, MP3 or Opus), else its sentence (a UTF-8 text file);
// either path may be empty.
struct NarrationSource {
  std::string recording;
  std::string text;
};
enum class NarrationOutcome { Made, None, Failed, Unwritable };
// Makes the page's narration at outPath: 22,050 Hz 16-bit mono, the default
// set's loudness, silence trimmed; from the recording, else the sentence
// spoken by the book's voice; None when there is neither (nothing written),
// Failed with a plain reason (a broken sound file, a format that cannot be
// read), Unwritable when outPath cannot be written (a full disk: nothing
// wrong with the page's files). Made narrations are kept in cacheDir by
// content (recording bytes or text, and the maker's version), so an
// unchanged or reordered page costs a copy.
NarrationOutcome MakeNarration(const NarrationSource& source, const std::string& cacheDir,
                               const std::string& outPath, std::string* why);
// Whether the recording at path can be a page's narration, and the sentence
// file at path can be spoken (a blank one can: it says nothing), as
// MakeNarration would find; false with the plain reason. They make nothing;
// the recording is decoded in a child process, as MakeNarration does.
bool CheckRecording(const std::string& path, std::string* why);
bool CheckSentence(const std::string& path, std::string* why);
// True for the extensions of sound files the maker reads (".wav", ".ogg",
// ".flac", ".mp3", ".opus", any case).
bool IsRecordingName(const std::string& name);
}  // namespace bookmaker
