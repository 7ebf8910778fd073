// The small parts of making narrations: what a typed sentence becomes for the
// voice, what a sound file's bytes say it is, and the key it is kept by.
#include <gtest/gtest.h>

#include <string>

#include "bookmaker/recording_decoder.h"
#include "bookmaker/sentence_text.h"
#include "bookmaker/sha256.h"

namespace {

TEST(SentenceForVoice, MakesTypedWordsPlainAndRefusesWhatCannotBeSaid) {
  const struct {
    std::string typed, words, refused;  // refused: a word of the reason, or empty
  } cases[] = {
      {"The cat says meow.", "The cat says meow.", ""},
      {"  Two\n lines\tand  spaces \r\n", "Two lines and spaces", ""},
      {"\xEF\xBB\xBFWith a mark.", "With a mark.", ""},
      {"\xE2\x80\x9CHi,\xE2\x80\x9D said Gran\xE2\x80\x99s dog\xE2\x80\xA6",
       "\"Hi,\" said Gran's dog...", ""},
      {"Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9\x65, Stra\xC3\x9F\x65, \xC5\x81\xC3\xB3\x64\xC5\xBA",
       "Creme brulee, Strasse, Lodz", ""},
      {"Oma \xE2\x9D\xA4 Opa", "Oma Opa", ""},  // a heart between words
      {"", "", ""},
      {" \n\n ", "", ""},
      {"\xE7\x8C\xAB", "", "no words"},        // a word in another script
      {"...!", "", "no words"},                // nothing to say
      {"caf\xE9", "", "not UTF-8"},            // Latin-1
      {"\xC0\xAF", "", "not UTF-8"},           // an overlong form
      {"a\xE0\x80\xAF", "", "not UTF-8"},      // an overlong form of three bytes
      {"a\xED\xA0\x80", "", "not UTF-8"},      // a surrogate
      {"a\xF4\x90\x80\x80", "", "not UTF-8"},  // past the last character
      {"cut \xE2\x80", "", "not UTF-8"},       // a character cut short
  };
  for (const auto& c : cases) {
    std::string words = "left over", why;
    EXPECT_EQ(bookmaker::SentenceForVoice(c.typed, &words, &why), c.refused.empty()) << c.typed;
    if (c.refused.empty()) {
      EXPECT_EQ(words, c.words) << c.typed;
    } else {
      EXPECT_NE(why.find(c.refused), std::string::npos) << c.typed << ": " << why;
    }
  }
}

TEST(SniffRecording, TellsTheFormatsFromTheirFirstBytes) {
  using bookmaker::RecordingFormat;
  auto ogg = [](const std::string& packet) {
    std::string page = "OggS" + std::string(22, '\0');
    page += char(1);  // one segment
    page += char(packet.size());
    return page + packet;
  };
  const struct {
    std::string head;
    RecordingFormat format;
  } cases[] = {
      {std::string("RIFF\x24\0\0\0WAVEfmt ", 16), RecordingFormat::Wav},
      {std::string("RIFF\x24\0\0\0AVI LIST", 16), RecordingFormat::Unknown},
      {"fLaC\0\0\0\x22", RecordingFormat::Flac},
      {"ID3\x04\0\0\0\0\0\0", RecordingFormat::Mp3},
      {"\xFF\xFB\x90\x64", RecordingFormat::Mp3},      // MPEG-1 layer III
      {"\xFF\xF3\x48\xC4", RecordingFormat::Mp3},      // MPEG-2 layer III
      {"\xFF\xF1\x50\x80", RecordingFormat::Unknown},  // AAC in ADTS frames
      {"\xFF\xFD\x90\x64", RecordingFormat::Unknown},  // layer II
      {ogg("\x01vorbis\0\0\0\0"), RecordingFormat::OggVorbis},
      {ogg("OpusHead\x01\x02"), RecordingFormat::Opus},
      {ogg("\x80theora"), RecordingFormat::Unknown},
      {"OggS", RecordingFormat::Unknown},
      {std::string("\0\0\0\x20"
                   "ftypM4A ",
                   12),
       RecordingFormat::Unknown},
      {"MThd\0\0\0\x06", RecordingFormat::Unknown},  // a MIDI tune
      {"", RecordingFormat::Unknown},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(bookmaker::SniffRecording(cases[i].head), cases[i].format) << "case " << i;
}

TEST(SniffRecording, KnowsTheNamesOfOtherSoundFormats) {
  const std::pair<const char*, bool> cases[] = {
      {"memo.m4a", true}, {"memo.M4A", true}, {"x.aac", true},  {"x.amr", true},
      {"x.wma", true},    {"x.aiff", true},   {"x.wav", false}, {"x.mp3", false},
      {"x.txt", false},   {"m4a", false},     {"x.jpg", false},
  };
  for (const auto& [name, other] : cases)
    EXPECT_EQ(bookmaker::IsOtherSoundName(name), other) << name;
}

TEST(Sha256, GivesTheStandardDigests) {
  const std::pair<std::string, const char*> cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& [message, digest] : cases) {
    bookmaker::Sha256 whole;
    whole.Add(message);
    EXPECT_EQ(whole.HexDigest(), digest) << message.size();
    // Given in pieces of every size across a block's end, the same.
    bookmaker::Sha256 pieces;
    for (std::size_t at = 0, step = 1; at < message.size(); at += step, step = step % 70 + 1)
      pieces.Add(std::string_view(message).substr(at, step));
    EXPECT_EQ(pieces.HexDigest(), digest) << message.size();
  }
}

}  // namespace
