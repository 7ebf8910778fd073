// The faces' numbers are drawn with cairo's text, which keeps fontconfig's
// fonts for the life of the process; they are let go at the end of the tests
// so that the leak checker sees only what the code under test leaves behind.
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

namespace {

class FontCaches : public testing::Environment {
 public:
  void TearDown() override {
    cairo_debug_reset_static_data();
    FcFini();
  }
};

const testing::Environment* const kFontCaches = testing::AddGlobalTestEnvironment(new FontCaches);

}  // namespace
