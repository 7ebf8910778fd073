#include "tools/book/guide.h"

namespace book_tool {

const char* const kGuideText =
    "How to make a book\n"
    "==================\n"
    "\n"
    "Pippalee has ten books, numbered 1 to 10 down the left of the page. A folder\n"
    "here turns one of them into a book of your own pictures.\n"
    "\n"
    "1. Make a folder here whose name starts with the number of the book it\n"
    "   replaces, 1 to 10: \"3 Our trip\", \"03 Trip\", \"7\" and \"10 Grandma\" all do.\n"
    "\n"
    "2. Put pictures in it: photographs, drawings, scans (JPEG, PNG, BMP, GIF,\n"
    "   WebP, and HEIC or AVIF where your system reads them). Each picture is a\n"
    "   page, up to 99 pages.\n"
    "\n"
    "3. The names give the page order, numbers by their value: \"2.jpg\" comes\n"
    "   before \"10.jpg\". The first page's picture is also on the book's button.\n"
    "\n"
    "4. Each page starts as a line drawing that your child rubs into colour.\n"
    "   Pippalee draws the lines itself; to give a picture lines of your own, put\n"
    "   them beside it with \" outline\" added to its name: \"3.jpg\" and\n"
    "   \"3 outline.png\".\n"
    "\n"
    "5. Start Pippalee. Changes show at the next start: close Pippalee and start\n"
    "   it again. New pictures take a moment to be made into pages the first time.\n"
    "\n"
    "To get the original book back, remove its folder (or move it elsewhere).\n"
    "\n"
    "Your pictures stay as they are: Pippalee only reads them. If a book does not\n"
    "look as you expect, the command \"pippalee-book check\" lists each book here\n"
    "with its pages, and anything that is wrong.\n";

}  // namespace book_tool
