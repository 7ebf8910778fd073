// The clipboard owner's side of two X11 protocols, driven by clients of the
// test's own under Xvfb: MULTIPLE requests (several targets in one request,
// as clipboard managers fetch them) and the hand-over to a clipboard manager
// at the end (SAVE_TARGETS).
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/sdl/x11_clipboard.h"
#include "tests/print_desktop/desktop_services.h"

// Last: Xlib's macros (None, Bool, ...) would break GoogleTest's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using desktop_test::XServer;
using fw::sdl::ClipboardHandOff;

namespace {

// Noise above, one colour below: the PNG too is large enough to go in
// pieces, but is much smaller than the BMP, so one transfer ends while the
// other goes on.
void Paint(fw::Surface& s) {
  std::uint32_t state = 12345;
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      state = state * 1664525u + 1013904223u;
      s.pixels[y * (s.stride / 4) + x] = y < s.height / 2 ? state >> 8 : 0x336699;
    }
  }
}

// A client of the display with a window of its own that hears its
// properties change.
class Client {
 public:
  Client() {
    display_ = XOpenDisplay(nullptr);
    if (!display_) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display_, window_, PropertyChangeMask);
    XFlush(display_);
  }
  ~Client() {
    if (!display_) return;
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }
  Display* display() const { return display_; }
  Window window() const { return window_; }
  Atom Intern(const char* name) { return XInternAtom(display_, name, False); }

  // The next event, waiting 10 seconds at most: a transfer that stalls
  // fails the test instead of hanging it.
  bool Next(XEvent* e) {
    for (int i = 0; i < 100; ++i) {
      if (XPending(display_)) {
        XNextEvent(display_, e);
        return true;
      }
      pollfd fd{ConnectionNumber(display_), POLLIN, 0};
      poll(&fd, 1, 100);
    }
    return false;
  }

  void PutAtoms(Window window, Atom property, Atom type, const std::vector<Atom>& atoms) {
    XChangeProperty(display_, window, property, type, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()),
                    static_cast<int>(atoms.size()));
    XFlush(display_);
  }

  std::vector<Atom> Atoms(Window window, Atom property, Atom* type = nullptr) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* raw = nullptr;
    std::vector<Atom> atoms;
    if (XGetWindowProperty(display_, window, property, 0, 1024, False, AnyPropertyType, &actual,
                           &format, &count, &after, &raw) == Success &&
        raw && format == 32) {
      const Atom* items = reinterpret_cast<const Atom*>(raw);
      atoms.assign(items, items + count);
    }
    if (raw) XFree(raw);
    if (type) *type = actual;
    return atoms;
  }

  // Takes the bytes of one of the window's properties, deleting it.
  std::string Take(Atom property, Atom* type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* raw = nullptr;
    std::string bytes;
    if (XGetWindowProperty(display_, window_, property, 0, 0x1FFFFFFF, True, AnyPropertyType,
                           &actual, &format, &count, &after, &raw) == Success &&
        raw) {
      // Xlib hands 32-bit items over as longs.
      const std::size_t item = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
      bytes.assign(reinterpret_cast<const char*>(raw), count * item);
    }
    if (raw) XFree(raw);
    *type = actual;
    return bytes;
  }

  // Waits for the answer to a conversion asked of selection into property.
  bool AwaitNotify(Atom selection, XSelectionEvent* answer) {
    XEvent e;
    while (Next(&e)) {
      if (e.type == SelectionNotify && e.xselection.selection == selection) {
        *answer = e.xselection;
        return true;
      }
    }
    return false;
  }

  // Fetches several targets of CLIPBOARD with one MULTIPLE request; each
  // target's property gets its bytes, in pieces where they come so (INCR).
  // The pairs as the owner wrote them back go to pairs.
  bool FetchMultiple(const std::vector<std::pair<Atom, Atom>>& wanted, std::vector<Atom>* pairs,
                     std::map<Atom, std::string>* data) {
    const Atom list = Intern("PIPPALEE_TEST_LIST"), clipboard = Intern("CLIPBOARD");
    const Atom incr = Intern("INCR");
    std::vector<Atom> flat;
    for (const auto& [target, property] : wanted) {
      flat.push_back(target);
      flat.push_back(property);
    }
    PutAtoms(window_, list, Intern("ATOM_PAIR"), flat);
    XConvertSelection(display_, clipboard, Intern("MULTIPLE"), list, window_, CurrentTime);
    XFlush(display_);
    XSelectionEvent answer{};
    if (!AwaitNotify(clipboard, &answer) || answer.property != list) return false;
    *pairs = Atoms(window_, list);
    // Whatever comes in pieces starts when its property is deleted.
    std::map<Atom, bool> pending;
    for (std::size_t i = 0; i + 1 < pairs->size(); i += 2) {
      const Atom property = (*pairs)[i + 1];
      if (property == None) continue;
      Atom type = None;
      std::string bytes = Take(property, &type);
      if (type == incr) {
        pending[property] = true;
        (*data)[property].clear();
      } else {
        (*data)[property] = std::move(bytes);
      }
    }
    XEvent e;
    while (!pending.empty()) {
      if (!Next(&e)) return false;
      if (e.type != PropertyNotify || e.xproperty.state != PropertyNewValue) continue;
      auto it = pending.find(e.xproperty.atom);
      if (it == pending.end()) continue;
      Atom type = None;
      const std::string piece = Take(e.xproperty.atom, &type);
      if (piece.empty()) {
        pending.erase(it);
      } else {
        (*data)[e.xproperty.atom] += piece;
      }
    }
    return true;
  }

 private:
  Display* display_ = nullptr;
  Window window_ = 0;
};

}  // namespace

// One MULTIPLE request gets every target the owner has, whole or in pieces
// at once; the targets it does not have (and a MULTIPLE inside MULTIPLE)
// come back as None in the list.
TEST(ClipboardProtocol, AnswersMultipleRequestsPairByPair) {
  XServer x;
  if (!x.ok()) GTEST_SKIP() << x.why();
  fw::Surface image(590, 440);
  Paint(image);
  ASSERT_TRUE(fw::sdl::PublishClipboardImage(image));
  Client client;
  ASSERT_TRUE(client.ok());
  const Atom png = client.Intern("image/png"), bmp = client.Intern("image/bmp");
  const Atom text = client.Intern("text/plain"), targets = client.Intern("TARGETS");
  const Atom multiple = client.Intern("MULTIPLE");
  const Atom pngInto = client.Intern("P_PNG"), bmpInto = client.Intern("P_BMP");
  const Atom textInto = client.Intern("P_TEXT"), targetsInto = client.Intern("P_TARGETS");
  const Atom nestedInto = client.Intern("P_NESTED");

  for (std::size_t chunk : {std::size_t{0}, std::size_t{4096}}) {
    SCOPED_TRACE(chunk ? "in pieces" : "whole");
    fw::sdl::SetClipboardChunkLimit(chunk);
    std::vector<Atom> pairs;
    std::map<Atom, std::string> data;
    ASSERT_TRUE(client.FetchMultiple({{png, pngInto},
                                      {text, textInto},
                                      {bmp, bmpInto},
                                      {multiple, nestedInto},
                                      {targets, targetsInto}},
                                     &pairs, &data));
    EXPECT_EQ(pairs, (std::vector<Atom>{png, pngInto, text, None, bmp, bmpInto, multiple, None,
                                        targets, targetsInto}));
    ASSERT_GT(fw::sdl::EncodePng(image).size(), 10 * std::size_t{4096});
    EXPECT_EQ(data[pngInto], fw::sdl::EncodePng(image));
    EXPECT_EQ(data[bmpInto], fw::sdl::EncodeBmp(image));
    EXPECT_EQ(data.count(textInto), 0u);
    const std::string& list = data[targetsInto];
    ASSERT_EQ(list.size() % sizeof(Atom), 0u);
    std::vector<Atom> offered(list.size() / sizeof(Atom));
    std::memcpy(offered.data(), list.data(), list.size());
    for (Atom a : {targets, multiple, png, bmp}) {
      EXPECT_NE(std::find(offered.begin(), offered.end(), a), offered.end())
          << XGetAtomName(client.display(), a) << " is not offered";
    }
  }
  fw::sdl::SetClipboardChunkLimit(0);
  // A MULTIPLE request without its list is refused as a whole.
  XConvertSelection(client.display(), client.Intern("CLIPBOARD"), multiple, None, client.window(),
                    CurrentTime);
  XFlush(client.display());
  XSelectionEvent answer{};
  ASSERT_TRUE(client.AwaitNotify(client.Intern("CLIPBOARD"), &answer));
  EXPECT_EQ(answer.property, static_cast<Atom>(None));
  fw::sdl::StopClipboard();
}

namespace {

// A clipboard manager of the test's own on a thread: it owns
// CLIPBOARD_MANAGER and answers SAVE_TARGETS as it is told to.
class Manager {
 public:
  enum class Style { Keeps, Refuses, Silent };

  explicit Manager(Style style) : style_(style) {
    if (!client_.ok()) return;
    XSetSelectionOwner(client_.display(), client_.Intern("CLIPBOARD_MANAGER"), client_.window(),
                       CurrentTime);
    XFlush(client_.display());
    thread_ = std::thread([this] { Serve(); });
  }
  ~Manager() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool ok() const { return client_.ok(); }
  std::vector<Atom> asked() {
    std::lock_guard<std::mutex> lock(mutex_);
    return asked_;
  }
  std::map<Atom, std::string> kept() {
    std::lock_guard<std::mutex> lock(mutex_);
    return kept_;
  }
  Atom Intern(const char* name) { return client_.Intern(name); }
  bool OwnsClipboard() {
    Client other;
    return XGetSelectionOwner(other.display(), other.Intern("CLIPBOARD")) == client_.window();
  }

 private:
  void Serve() {
    Display* d = client_.display();
    const Atom manager = client_.Intern("CLIPBOARD_MANAGER");
    const Atom save = client_.Intern("SAVE_TARGETS");
    while (!stop_) {
      if (!XPending(d)) {
        pollfd fd{ConnectionNumber(d), POLLIN, 0};
        poll(&fd, 1, 50);
        continue;
      }
      XEvent e;
      XNextEvent(d, &e);
      if (e.type != SelectionRequest) continue;
      const XSelectionRequestEvent r = e.xselectionrequest;
      if (r.selection != manager || r.target != save) continue;
      const std::vector<Atom> asked = client_.Atoms(r.requestor, r.property);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        asked_ = asked;
      }
      if (style_ == Style::Silent) continue;
      const bool saved = style_ == Style::Keeps && Keep(asked);
      XSelectionEvent reply{};
      reply.type = SelectionNotify;
      reply.requestor = r.requestor;
      reply.selection = r.selection;
      reply.target = r.target;
      reply.property = saved ? r.property : None;
      reply.time = r.time;
      XSendEvent(d, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
      XFlush(d);
    }
  }

  // Fetches what was asked to be kept, and takes the clipboard over.
  bool Keep(const std::vector<Atom>& asked) {
    std::vector<std::pair<Atom, Atom>> wanted;
    for (Atom a : asked) wanted.emplace_back(a, a);
    std::vector<Atom> pairs;
    std::map<Atom, std::string> data;
    if (!client_.FetchMultiple(wanted, &pairs, &data)) return false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      kept_ = std::move(data);
    }
    XSetSelectionOwner(client_.display(), client_.Intern("CLIPBOARD"), client_.window(),
                       CurrentTime);
    return true;
  }

  Style style_;
  Client client_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<Atom> asked_;
  std::map<Atom, std::string> kept_;
};

}  // namespace

// At the end the image goes to the clipboard manager, which is asked for the
// two pictures; what the manager answers is what the ending reports.
TEST(ClipboardProtocol, HandsTheImageToTheClipboardManagerAtTheEnd) {
  XServer x;
  if (!x.ok()) GTEST_SKIP() << x.why();
  // The server resets when its last client leaves; this one stays.
  Client keeper;
  ASSERT_TRUE(keeper.ok());
  fw::Surface image(120, 90);
  Paint(image);

  // Nothing copied: nothing to hand over.
  EXPECT_EQ(fw::sdl::EndClipboard(), ClipboardHandOff::NothingOwned);
  // No manager: the image goes with the program.
  ASSERT_TRUE(fw::sdl::PublishClipboardImage(image));
  EXPECT_EQ(fw::sdl::EndClipboard(), ClipboardHandOff::NoManager);

  struct Case {
    Manager::Style style;
    ClipboardHandOff expected;
  };
  for (const Case& c : {Case{Manager::Style::Keeps, ClipboardHandOff::Saved},
                        Case{Manager::Style::Refuses, ClipboardHandOff::Refused},
                        Case{Manager::Style::Silent, ClipboardHandOff::NoAnswer}}) {
    SCOPED_TRACE(static_cast<int>(c.style));
    Manager manager(c.style);
    ASSERT_TRUE(manager.ok());
    ASSERT_TRUE(fw::sdl::PublishClipboardImage(image));
    EXPECT_EQ(fw::sdl::EndClipboard(std::chrono::milliseconds(500)), c.expected);
    const Atom png = manager.Intern("image/png"), bmp = manager.Intern("image/bmp");
    EXPECT_EQ(manager.asked(), (std::vector<Atom>{png, bmp}));
    if (c.style == Manager::Style::Keeps) {
      auto kept = manager.kept();
      EXPECT_EQ(kept[png], fw::sdl::EncodePng(image));
      EXPECT_EQ(kept[bmp], fw::sdl::EncodeBmp(image));
      EXPECT_TRUE(manager.OwnsClipboard());
    }
  }

  // Another program took the clipboard meanwhile: nothing is asked.
  Manager manager(Manager::Style::Keeps);
  ASSERT_TRUE(fw::sdl::PublishClipboardImage(image));
  Client other;
  XSetSelectionOwner(other.display(), other.Intern("CLIPBOARD"), other.window(), CurrentTime);
  XSync(other.display(), False);
  EXPECT_EQ(fw::sdl::EndClipboard(), ClipboardHandOff::NothingOwned);
  EXPECT_TRUE(manager.asked().empty());
}
