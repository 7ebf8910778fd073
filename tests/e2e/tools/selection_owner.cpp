// X selections for the clipboard cases, which xclip cannot do (it knows the
// primary, secondary and clipboard selections only):
//   selection-owner NAME       prints the owner's window and exits 0, or
//                              exits 1 when the selection has none;
//   selection-owner hold NAME  takes the selection and keeps it, answering
//                              no request, until it is ended.
// Both exit 2 when the display cannot be opened.
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  const bool hold = argc == 3 && std::strcmp(argv[1], "hold") == 0;
  if (argc != 2 && !hold) {
    std::fprintf(stderr, "usage: %s [hold] SELECTION\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "%s: no display\n", argv[0]);
    return 2;
  }
  const Atom selection = XInternAtom(display, argv[argc - 1], False);
  if (hold) {
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, selection, window, CurrentTime);
    if (XGetSelectionOwner(display, selection) != window) return 1;
    XFlush(display);
    for (;;) pause();
  }
  const Window owner = XGetSelectionOwner(display, selection);
  if (owner != None) std::printf("0x%lx\n", owner);
  XCloseDisplay(display);
  return owner != None ? 0 : 1;
}
