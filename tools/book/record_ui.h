// What the record window's views draw with, and how they end.
#pragma once

#include <SDL.h>

#include <string>

#include "tools/book/record_layout.h"
#include "tools/book/record_text.h"

namespace bookmaker {

struct Ui {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  TextPainter* text = nullptr;
  Frame frame;  // for the renderer's present size in pixels
};

enum class ViewResult { Stay, Close, Back, Chosen };

// The name of the file at path, without its folder.
std::string FileName(const std::string& path);
// The name of the file at path without its folder and extension.
std::string FileStem(const std::string& path);

}  // namespace bookmaker
