// A page's sentence, as typed by a parent, made into what the book's voice
// reads: it speaks English, in plain ASCII letters.
#pragma once

#include <string>

namespace bookmaker {

// The longest sentence file read: a page's words are a sentence or a few.
constexpr std::size_t kLongestSentenceBytes = 4096;

// Makes UTF-8 text (a byte-order mark allowed) into ASCII words on one line:
// curly quotes and dashes become plain ones, accented Latin letters lose
// their accents, other characters become spaces, runs of spaces one. Blank
// text gives empty words. False with a plain reason for text that is not
// UTF-8, or that has letters or digits but none the voice can say.
bool SentenceForVoice(const std::string& utf8, std::string* words, std::string* why);

}  // namespace bookmaker
