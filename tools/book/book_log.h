// The maker's messages: to standard error, and into book.log in the maker's
// state folder, where a parent or a helper finds them after a start from the
// menu. The folder and the file are made with the first message.
#pragma once

#include <string>

namespace book_tool {

class BookLog {
 public:
  explicit BookLog(std::string stateFolder) : folder_(std::move(stateFolder)) {}
  void Write(const std::string& message);
  std::string Path() const { return folder_ + "/book.log"; }

 private:
  std::string folder_;
  bool opened_ = false;
};

}  // namespace book_tool
