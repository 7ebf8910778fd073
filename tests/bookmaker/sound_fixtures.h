// Sound files for the maker's tests, written at test time in every format a
// parent may bring (through libsndfile, which knows them all), and read back
// as the book would play them.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace bookmaker_test {

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/pippalee-bookmaker-XXXXXX";
    const char* made = mkdtemp(pattern);
    path_ = made ? made : "";
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string ReadFileAsString(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline ino_t FileIdentity(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A stand-in for a parent reading a sentence: a voiced buzz rising and
// falling in syllables for speechSeconds, at peak (of full scale), between
// quiet room noise 60 dB below it.
struct Reading {
  double leadSeconds = 0.6, speechSeconds = 1.2, tailSeconds = 0.8;
  double peak = 0.2;
  double pitchHz = 180;
  // A few loud clicks (a plosive into the microphone) at this peak, 0 for none.
  double clickPeak = 0;
};
std::vector<float> MakeReading(const Reading& r, int rate);

// Writes mono samples (full scale 1.0) as a sound file of libsndfile format
// `format` at rate with channels copies; false when libsndfile cannot.
bool WriteSound(const std::string& path, int format, int rate, int channels,
                const std::vector<float>& mono);

struct Sound {
  bool ok = false;
  int rate = 0, channels = 0, format = 0;
  std::vector<short> samples;
};
Sound ReadSound(const std::string& path);

}  // namespace bookmaker_test
