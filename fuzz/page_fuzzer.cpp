// Arbitrary bytes as a parent's picture file, read and made into a page by
// the same code that the book maker's child process runs (here in the
// harness's own process, so that the sanitizers and coverage see it).
#include "fuzz/image_read_fuzz.h"
#include "fuzz/page_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = fuzz::Scratch("picture");
  fuzz::MakePageFrom(data, size, path);
  return 0;
}
