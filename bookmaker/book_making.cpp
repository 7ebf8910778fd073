#include "bookmaker/book_making.h"

#include "bookmaker/book_files.h"
#include "bookmaker/narration.h"
#include "bookmaker/page_maker.h"

namespace bookmaker {

namespace {

// Makes the narration of page number at out: from the page's recording, else
// from its sentence; what cannot be heard is named in the result's problems.
// False (with the result's failure) only when the narration cannot be written.
bool MakePageNarration(const BookFolder& book, const PagePicture& source, int number,
                       const std::string& out, const std::string& narrationCache,
                       MadeResult* result) {
  const struct {
    const FileInfo& file;
    bool recording;
  } sources[] = {{source.recording, true}, {source.text, false}};
  std::vector<Problem> unheard;
  const auto report = [&](const std::string& outcome) {
    for (Problem& p : unheard) result->problems.push_back({p.kind, p.subject, p.text + outcome});
  };
  for (const auto& s : sources) {
    if (s.file.name.empty()) continue;
    const std::string path = book.path + "/" + s.file.name;
    std::string why;
    const NarrationOutcome outcome =
        MakeNarration(s.recording ? NarrationSource{path, ""} : NarrationSource{"", path},
                      narrationCache, out, &why);
    if (outcome == NarrationOutcome::Made) {
      result->narrations.push_back(number);
      report("; the page's sentence is spoken instead");
      return true;
    }
    if (outcome == NarrationOutcome::Unwritable) {
      result->failure = "page " + std::to_string(number) + "'s narration " + why;
      return false;
    }
    if (outcome == NarrationOutcome::Failed) {
      unheard.push_back({ProblemKind::Unheard, book.name + "/" + s.file.name,
                         (s.recording ? "cannot be heard: " : "cannot be spoken: ") + why});
    }
  }
  report("; page " + std::to_string(number) + " has no narration");
  return true;
}

}  // namespace

MadeResult MakeBookInto(const BookFolder& book, const std::string& folder,
                        const std::string& narrationCache, const MakingProgress& progress) {
  MadeResult result;
  RgbImage firstPage;
  const int pictures = static_cast<int>(book.pages.size());
  for (int i = 0; i < pictures; ++i) {
    const PagePicture& source = book.pages[std::size_t(i)];
    if (progress) progress({book.number, book.name, i + 1, pictures});
    const std::string subject = book.name + "/" + source.picture.name;
    RgbImage picture, outline;
    std::string why;
    if (!ReadPagePicture(book.path + "/" + source.picture.name, &picture, &why)) {
      result.problems.push_back({ProblemKind::Unreadable, subject, "cannot be read: " + why});
      continue;
    }
    bool withOutline = false;
    if (source.hasOutline) {
      withOutline = ReadOutlinePicture(book.path + "/" + source.outline.name,
                                       book.path + "/" + source.picture.name, &outline, &why);
      if (!withOutline) {
        result.problems.push_back(
            {ProblemKind::Unreadable, book.name + "/" + source.outline.name,
             "cannot be read (" + why + "): the page's outline is drawn from its picture"});
      }
    }
    Page page;
    if (!MakePage(picture, withOutline ? &outline : nullptr, &page, &why)) {
      result.problems.push_back(
          {ProblemKind::Unreadable, subject, "cannot be made into a page: " + why});
      continue;
    }
    const int number = result.pages + 1;
    if (!WritePage(page, folder + "/" + PageFileName(book.number, number, 'b'),
                   folder + "/" + PageFileName(book.number, number, 'c'), &why)) {
      result.failure = "page " + std::to_string(number) + " cannot be written: " + why;
      return result;
    }
    if (!MakePageNarration(book, source, number,
                           folder + "/" + NarrationFileName(book.number, number), narrationCache,
                           &result)) {
      return result;
    }
    if (result.pages == 0) firstPage = std::move(picture);
    result.pages = number;
  }
  if (result.pages > 0) {
    std::string why;
    if (!WriteButtonFaces(firstPage, book.number, folder + "/" + UpFaceName(book.number),
                          folder + "/" + PressedFaceName(book.number), &why)) {
      result.failure = "the button's faces cannot be written: " + why;
      return result;
    }
  } else {
    result.problems.push_back({ProblemKind::NoPages, book.name,
                               "has no picture that can be read: book " +
                                   std::to_string(book.number) + " stays as it was"});
  }
  result.whole = true;
  return result;
}

}  // namespace bookmaker
