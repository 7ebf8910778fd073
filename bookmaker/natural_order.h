// The order people expect of file names: runs of digits compare by their
// value ("2.jpg" before "10.jpg"), letters without regard to case.
#pragma once

#include <string_view>

namespace bookmaker {

bool NaturalLess(std::string_view a, std::string_view b);

}  // namespace bookmaker
