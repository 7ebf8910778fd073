// The desktop clipboard: the program owns the X11 CLIPBOARD selection and
// serves the copied image to other programs as image/png and image/bmp, until
// another program takes the selection or the program ends. It keeps its own
// connection to the display and serves requests on a thread of its own, so
// pastes are answered while the book sleeps inside a handler. At the end the
// image is handed to the desktop's clipboard manager, where one runs, so that
// it can still be pasted afterwards.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/drawing/surface.h"

namespace fw::sdl {

// Offers image on the CLIPBOARD selection of $DISPLAY; false when there is no
// display or the selection could not be taken.
bool PublishClipboardImage(const Surface& image);
// Stops serving and closes the connection (also done at program end).
void StopClipboard();

// What became of the copied image when the clipboard ended.
enum class ClipboardHandOff {
  NothingOwned,  // the program did not own the clipboard (any more)
  NoManager,     // no clipboard manager runs: the image went with the program
  Saved,         // the manager took the image
  Refused,       // the manager answered that it did not take it
  NoAnswer,      // the manager did not answer in time, or the display went
};
// Stops serving as StopClipboard does, first asking the clipboard manager
// (the owner of CLIPBOARD_MANAGER) to keep the image when the program owns
// the clipboard: the image is served on until the manager answers or `limit`
// has passed.
ClipboardHandOff EndClipboard(std::chrono::milliseconds limit = std::chrono::seconds(3));
// Data larger than this goes out in pieces (INCR); 0 restores the default,
// which follows the display's request size. For tests.
void SetClipboardChunkLimit(std::size_t bytes);

// The encodings served.
std::string EncodePng(const Surface& image);
std::string EncodeBmp(const Surface& image);

}  // namespace fw::sdl
