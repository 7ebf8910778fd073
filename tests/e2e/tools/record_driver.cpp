// Writes the known signal that the record window's end-to-end cases give
// its microphone.
//   pippalee-record-driver --signal FILE SECONDS AMPLITUDE
//     FILE: raw 44,100 Hz 16-bit little-endian mono, a 440 Hz tone.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

int WriteSignal(const char* path, double seconds, int amplitude) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const long n = long(seconds * 44100);
  for (long i = 0; i < n; ++i) {
    const auto v = std::uint16_t(
        std::int16_t(std::lround(amplitude * std::sin(2 * M_PI * 440 * i / 44100.0))));
    out.put(char(v & 255)).put(char(v >> 8));
  }
  return out.flush() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--signal") {
    return WriteSignal(argv[2], std::atof(argv[3]), std::atoi(argv[4]));
  }
  std::fprintf(stderr, "usage: %s --signal FILE SECONDS AMPLITUDE\n", argv[0]);
  return 2;
}
