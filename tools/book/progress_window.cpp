#include "tools/book/progress_window.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>

namespace book_tool {

namespace {

constexpr int kWidth = 460, kHeight = 150;
constexpr SDL_Color kBackground = {0, 0, 100, 255};  // the book's frame
constexpr SDL_Color kText = {255, 255, 255, 255};
constexpr SDL_Color kBarTrough = {40, 40, 140, 255};
constexpr SDL_Color kBar = {255, 200, 40, 255};
const char* const kFonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                              "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"};

// Standard input, read as it comes, line by line.
class StepReader {
 public:
  // Waits up to timeoutMs for input; false at its end.
  bool Poll(int timeoutMs, ProgressStep* latest, bool* changed) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return true;
    char buffer[4096];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) return false;
    pending_.append(buffer, std::size_t(n));
    std::size_t end;
    while ((end = pending_.find('\n')) != std::string::npos) {
      if (ParseStep(pending_.substr(0, end), latest)) *changed = true;
      pending_.erase(0, end + 1);
    }
    if (pending_.size() > 65536) pending_.clear();  // not the maker speaking
    return true;
  }

 private:
  std::string pending_;
};

void Fill(SDL_Renderer* renderer, SDL_Color c, SDL_Rect r) {
  SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
  SDL_RenderFillRect(renderer, &r);
}

void Text(SDL_Renderer* renderer, TTF_Font* font, const std::string& text, int x, int y) {
  if (!font || text.empty()) return;
  SDL_Surface* surface = TTF_RenderUTF8_Blended(font, text.c_str(), kText);
  if (!surface) return;
  if (SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface)) {
    const SDL_Rect where = {x, y, std::min(surface->w, kWidth - 2 * x), surface->h};
    const SDL_Rect part = {0, 0, where.w, surface->h};
    SDL_RenderCopy(renderer, texture, &part, &where);
    SDL_DestroyTexture(texture);
  }
  SDL_FreeSurface(surface);
}

void Draw(SDL_Renderer* renderer, TTF_Font* font, const ProgressStep& step) {
  Fill(renderer, kBackground, {0, 0, kWidth, kHeight});
  if (step.book > 0) {
    Text(renderer, font, "Making book " + std::to_string(step.book) + ": " + step.folderName, 20,
         18);
    Text(renderer, font,
         "Page " + std::to_string(step.picture) + " of " + std::to_string(step.pictures), 20, 50);
  }
  const SDL_Rect trough = {20, 100, kWidth - 40, 24};
  Fill(renderer, kBarTrough, trough);
  if (step.total > 0) {
    const int done = std::clamp(step.done, 0, step.total);
    Fill(renderer, kBar, {trough.x, trough.y, trough.w * done / step.total, trough.h});
  }
  SDL_RenderPresent(renderer);
}

TTF_Font* OpenFont() {
  for (const char* path : kFonts) {
    if (TTF_Font* font = TTF_OpenFont(path, 18)) return font;
  }
  return nullptr;
}

}  // namespace

std::string FormatStep(const ProgressStep& step) {
  std::ostringstream line;
  line << step.book << '\t' << step.picture << '\t' << step.pictures << '\t' << step.done << '\t'
       << step.total << '\t';
  // The name is the last field; what would end the line or the field is not shown.
  for (char c : step.folderName) line << (c == '\n' || c == '\t' || c == '\r' ? ' ' : c);
  line << '\n';
  return line.str();
}

bool ParseStep(const std::string& line, ProgressStep* step) {
  std::istringstream in(line);
  ProgressStep parsed;
  char tab[5];
  if (!(in >> parsed.book).get(tab[0]) || !(in >> parsed.picture).get(tab[1]) ||
      !(in >> parsed.pictures).get(tab[2]) || !(in >> parsed.done).get(tab[3]) ||
      !(in >> parsed.total).get(tab[4])) {
    return false;
  }
  for (char c : tab) {
    if (c != '\t') return false;
  }
  std::getline(in, parsed.folderName);
  *step = parsed;
  return true;
}

int RunProgressWindow(int delayMs) {
  StepReader reader;
  ProgressStep step;
  bool changed = false;
  // Quick making shows nothing at all.
  const auto showAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs);
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          showAt - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) break;
    if (!reader.Poll(int(left), &step, &changed)) return 0;
  }

  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    while (reader.Poll(-1, &step, &changed)) {
    }
    return 0;
  }
  const bool ttf = TTF_Init() == 0;
  TTF_Font* font = ttf ? OpenFont() : nullptr;
  SDL_Window* window = SDL_CreateWindow(kProgressTitle, SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, kWidth, kHeight, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  bool open = true;
  changed = true;
  while (open) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      // A closed window only hides: the making goes on, and so does the input.
      if (event.type == SDL_QUIT && window) SDL_HideWindow(window);
      if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
        changed = true;
      }
    }
    if (changed && renderer) Draw(renderer, font, step);
    changed = false;
    open = reader.Poll(50, &step, &changed);
  }
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  if (font) TTF_CloseFont(font);
  if (ttf) TTF_Quit();
  SDL_Quit();
  return 0;
}

}  // namespace book_tool
