// The installed content pippalee-book composes with, when no --content is
// given: share/pippalee beside the tool's bin folder when installed, the
// build's content folder beside the tool in a build.
#pragma once

#include <string>

namespace book_tool {

std::string DefaultContentFolder();

}  // namespace book_tool
