// The guide the books folder holds: how a folder of pictures becomes a book.
#pragma once

namespace book_tool {

constexpr const char* kGuideName = "How to make a book.txt";
extern const char* const kGuideText;

}  // namespace book_tool
