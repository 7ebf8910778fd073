// The record window: a parent reads their book aloud, page by page, and each
// page's take is kept beside its picture as the page's recording.
#pragma once

#include <string>
#include <vector>

namespace bookmaker {
struct RecordPage {
  std::string picture;    // the parent's picture file
  std::string sentence;   // the page's sentence (may be empty)
  std::string recording;  // where this page's recording is written: picture's name + ".wav"
  std::vector<std::string> otherRecordings;  // other recordings of this page
                                             // (NAME.ogg ...), removed once a new take is safely
                                             // written
};
struct RecordBook {
  int number = 0;
  std::string name;
  std::vector<RecordPage> pages;
};
// Runs the window on books (the parent's books, in number order). With book
// 0 it first shows them to choose from; otherwise it opens that book. Returns
// the process exit status: 0 closed normally, 1 with a message printed on
// stderr (no capture device, no such book, no books at all).
int RunRecordWindow(const std::vector<RecordBook>& books, int book);
}  // namespace bookmaker
