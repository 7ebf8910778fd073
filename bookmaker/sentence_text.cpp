#include "bookmaker/sentence_text.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace bookmaker {
namespace {

// U+00C0 to U+017F: the Latin letters of western and central European
// languages, as the English letters that stand for them.
const char* const kLatinLetters[] = {
    "A", "A", "A",  "A",  "A", "A", "AE", "C",  "E",  "E", "E", "E", "I",  "I",  "I", "I", "D", "N",
    "O", "O", "O",  "O",  "O", " ", "O",  "U",  "U",  "U", "U", "Y", "Th", "ss", "a", "a", "a", "a",
    "a", "a", "ae", "c",  "e", "e", "e",  "e",  "i",  "i", "i", "i", "d",  "n",  "o", "o", "o", "o",
    "o", " ", "o",  "u",  "u", "u", "u",  "y",  "th", "y", "A", "a", "A",  "a",  "A", "a", "C", "c",
    "C", "c", "C",  "c",  "C", "c", "D",  "d",  "D",  "d", "E", "e", "E",  "e",  "E", "e", "E", "e",
    "E", "e", "G",  "g",  "G", "g", "G",  "g",  "G",  "g", "H", "h", "H",  "h",  "I", "i", "I", "i",
    "I", "i", "I",  "i",  "I", "i", "IJ", "ij", "J",  "j", "K", "k", "k",  "L",  "l", "L", "l", "L",
    "l", "L", "l",  "L",  "l", "N", "n",  "N",  "n",  "N", "n", "n", "N",  "n",  "O", "o", "O", "o",
    "O", "o", "OE", "oe", "R", "r", "R",  "r",  "R",  "r", "S", "s", "S",  "s",  "S", "s", "S", "s",
    "T", "t", "T",  "t",  "T", "t", "U",  "u",  "U",  "u", "U", "u", "U",  "u",  "U", "u", "U", "u",
    "W", "w", "Y",  "y",  "Y", "Z", "z",  "Z",  "z",  "Z", "z", "s",
};

// What one character beyond ASCII is read as.
std::string ForVoice(std::uint32_t c) {
  if (c >= 0xC0 && c <= 0x17F) return kLatinLetters[c - 0xC0];
  switch (c) {
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x201B:
    case 0x2032:
      return "'";
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x00AB:
    case 0x00BB:
    case 0x2033:
      return "\"";
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2015:
      return "-";
    case 0x2026:
      return "...";
    default:
      return " ";
  }
}

// The next character of UTF-8 text at *at, moving past it; false on a byte
// sequence that is not UTF-8 (overlong forms and surrogates included).
bool NextCharacter(const std::string& s, std::size_t* at, std::uint32_t* c) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(*at);
  int more = 0;
  std::uint32_t least = 0;
  if (lead < 0x80) {
    *c = lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    *c = lead & 0x1F, more = 1, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    *c = lead & 0x0F, more = 2, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    *c = lead & 0x07, more = 3, least = 0x10000;
  } else {
    return false;
  }
  if (*at + std::size_t(more) >= s.size() && more > 0) return false;
  for (int k = 1; k <= more; ++k) {
    const unsigned char b = byte(*at + std::size_t(k));
    if ((b & 0xC0) != 0x80) return false;
    *c = (*c << 6) | (b & 0x3F);
  }
  if (more && (*c < least || *c > 0x10FFFF || (*c >= 0xD800 && *c <= 0xDFFF))) return false;
  *at += std::size_t(more) + 1;
  return true;
}

}  // namespace

bool SentenceForVoice(const std::string& utf8, std::string* words, std::string* why) {
  std::size_t at = utf8.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  std::string plain;
  bool hadWords = false;
  while (at < utf8.size()) {
    std::uint32_t c = 0;
    if (!NextCharacter(utf8, &at, &c)) {
      *why = "not UTF-8 text: save it as UTF-8 (\"Unicode\") in the text editor";
      return false;
    }
    if (c < 0x80) {
      plain += std::isprint(int(c)) ? char(c) : ' ';
    } else {
      plain += ForVoice(c);
      // Letters of other scripts and emoji are words too, ones the voice
      // cannot say.
      hadWords = hadWords || !(c == 0xA0 || (c >= 0x2000 && c <= 0x206F) || c == 0xFEFF);
    }
  }
  words->clear();
  for (char c : plain) {
    if (c == ' ' && (words->empty() || words->back() == ' ')) continue;
    words->push_back(c);
  }
  if (!words->empty() && words->back() == ' ') words->pop_back();
  const bool speakable = std::any_of(words->begin(), words->end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
  });
  if (!speakable && (hadWords || !words->empty())) {
    *why = "no words the book's voice can say: it reads English";
    words->clear();
    return false;
  }
  return true;
}

}  // namespace bookmaker
