#include "tools/book/record_window.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <memory>

#include "tools/book/record_audio.h"
#include "tools/book/record_chooser_view.h"
#include "tools/book/record_layout.h"
#include "tools/book/record_page_view.h"
#include "tools/book/record_paint.h"
#include "tools/book/record_text.h"
#include "tools/book/record_ui.h"

namespace bookmaker {
namespace {

const char kWindowName[] = "Record a book";

// Tells the parent on stderr and, as the window is often started from the
// desktop's menu with no terminal to read, in a message box where a display is.
int Fail(const std::string& message, bool showBox) {
  std::fprintf(stderr, "pippalee-book record: %s\n", message.c_str());
  if (showBox)
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kWindowName, message.c_str(), nullptr);
  return 1;
}

struct SdlSession {
  bool sdl = false, ttf = false;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  ~SdlSession() {
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    if (ttf) TTF_Quit();
    if (sdl) SDL_Quit();
  }
};

// The window's first size, from the screen it opens on.
SDL_Point WindowSize() {
  SDL_Rect usable{0, 0, 1024, 700};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
    SDL_GetDisplayBounds(0, &usable);
  }
  return FirstWindowSize(std::max(usable.w, 320), std::max(usable.h, 240));
}

// Mouse positions come in the window's coordinates; the views draw in the
// renderer's pixels, more of them on a high-density screen.
void ToPixels(SDL_Window* window, SDL_Renderer* renderer, SDL_Event* e) {
  int ww = 0, wh = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window, &ww, &wh);
  if (SDL_GetRendererOutputSize(renderer, &pw, &ph) != 0 || ww <= 0 || wh <= 0) return;
  if (pw == ww && ph == wh) return;
  auto x = [&](Sint32 v) { return Sint32(Sint64(v) * pw / ww); };
  auto y = [&](Sint32 v) { return Sint32(Sint64(v) * ph / wh); };
  if (e->type == SDL_MOUSEMOTION) {
    e->motion.x = x(e->motion.x);
    e->motion.y = y(e->motion.y);
  } else if (e->type == SDL_MOUSEBUTTONDOWN || e->type == SDL_MOUSEBUTTONUP) {
    e->button.x = x(e->button.x);
    e->button.y = y(e->button.y);
  }
}

}  // namespace

int RunRecordWindow(const std::vector<RecordBook>& givenBooks, int book) {
  if (givenBooks.empty()) {
    return Fail(
        "There are no books to read aloud yet. Make one first: a folder named 1 to 10 with your "
        "pictures in the books folder (\"pippalee-book folder\" opens it).",
        true);
  }
  std::vector<RecordBook> books = givenBooks;
  int opened = -1;
  if (book != 0) {
    for (std::size_t i = 0; i < books.size(); ++i) {
      if (books[i].number == book) opened = int(i);
    }
    if (opened < 0) return Fail("there is no book " + std::to_string(book), false);
    if (books[std::size_t(opened)].pages.empty()) {
      return Fail("book " + std::to_string(book) + " has no pictures", false);
    }
  }

  SdlSession sdl;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    return Fail(std::string("the window cannot open: ") + SDL_GetError(), false);
  }
  sdl.sdl = true;
  std::string why;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    why = SDL_GetError();
  } else {
    MicrophoneOpens(&why);
  }
  if (!why.empty()) {
    return Fail("No microphone was found (" + why +
                    "). Plug one in or switch it on, then open the window again.",
                true);
  }
  if (TTF_Init() != 0) return Fail(std::string("no text: ") + TTF_GetError(), false);
  sdl.ttf = true;

  const SDL_Point size = WindowSize();
  sdl.window = SDL_CreateWindow(kWindowName, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x,
                                size.y, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!sdl.window) return Fail(std::string("the window cannot open: ") + SDL_GetError(), false);
  SDL_SetWindowMinimumSize(sdl.window, std::min(size.x, kUnitsWide * 2 / 5),
                           std::min(size.y, kUnitsHigh * 2 / 5));
  sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!sdl.renderer) sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_SOFTWARE);
  if (!sdl.renderer) return Fail(std::string("the window cannot draw: ") + SDL_GetError(), false);

  TextPainter text(sdl.renderer);
  if (!text.Open(&why)) return Fail(why, false);
  Ui ui;
  ui.window = sdl.window;
  ui.renderer = sdl.renderer;
  ui.text = &text;

  ChooserView chooser(ui, books);
  std::unique_ptr<PageView> page;
  if (opened >= 0) page = std::make_unique<PageView>(ui, books[std::size_t(opened)], false);

  SDL_Point drawnSize{0, 0};
  std::string title;
  bool dirty = true;
  for (;;) {
    SDL_Point now{0, 0};
    SDL_GetRendererOutputSize(sdl.renderer, &now.x, &now.y);
    if (now.x != drawnSize.x || now.y != drawnSize.y) {
      // Texts rendered for another size are not used again.
      text.Forget();
      drawnSize = now;
      ui.frame = FrameFor(now.x, now.y);
      dirty = true;
    }
    const std::string wanted = page ? page->Title() : kWindowName;
    if (wanted != title) {
      title = wanted;
      SDL_SetWindowTitle(sdl.window, title.c_str());
    }
    if (dirty || (page && page->Busy())) {
      const SDL_Color paper = colours::kPaper;
      SDL_SetRenderDrawColor(sdl.renderer, paper.r, paper.g, paper.b, 255);
      SDL_RenderClear(sdl.renderer);
      if (page) {
        page->Draw();
      } else {
        chooser.Draw();
      }
      SDL_RenderPresent(sdl.renderer);
      dirty = page && page->AfterDraw();
    }

    SDL_Event e;
    const int wait = dirty ? 0 : (page && page->Busy()) ? 30 : 1000;
    bool quit = false;
    for (bool got = SDL_WaitEventTimeout(&e, wait) != 0; got; got = SDL_PollEvent(&e) != 0) {
      ToPixels(sdl.window, sdl.renderer, &e);
      if (e.type == SDL_QUIT) {
        quit = true;
        break;
      }
      if (e.type == SDL_WINDOWEVENT || e.type == SDL_RENDER_TARGETS_RESET ||
          e.type == SDL_RENDER_DEVICE_RESET) {
        dirty = true;
        continue;
      }
      const ViewResult result = page ? page->Handle(e) : chooser.Handle(e);
      dirty = true;
      if (result == ViewResult::Close) {
        quit = true;
        break;
      }
      if (result == ViewResult::Back) {
        page.reset();
      } else if (result == ViewResult::Chosen) {
        page = std::make_unique<PageView>(ui, books[std::size_t(chooser.Chosen())], true);
      }
    }
    if (quit) break;
    if (page) page->Tick();
  }
  // A take still going when the window closes was not finished: it is not kept.
  if (page) page->Abandon();
  page.reset();
  return 0;
}

}  // namespace bookmaker
