// The page making and the faces, done in the calling process. MakePage and
// WriteButtonFaces run these in a child process: libimagequant's OpenMP
// threads and libvips' thread pool, once started in a process, do not survive
// a fork, and the maker forks a child for every picture it reads. The fuzz
// harness calls them directly.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "bookmaker/page_maker.h"

namespace bookmaker {

bool MakePageInProcess(const RgbImage& picture, const RgbImage* givenOutline, Page* page,
                       std::string* why);

bool WriteButtonFacesInProcess(const RgbImage& firstPage, int book, const std::string& upPath,
                               const std::string& downPath, std::string* why);

// Runs work (which fills why when it fails) in a child process; false with
// the reason when it fails there or the child does not finish. The child's
// answer is passed back through answer, which work fills.
bool InChild(const std::function<bool(std::string* answer, std::string* why)>& work,
             std::size_t maxAnswer, std::string* answer, std::string* why);

}  // namespace bookmaker
