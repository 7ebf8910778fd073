#include "tools/book/record_page_view.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "bookmaker/page_maker.h"
#include "bookmaker/take_file.h"
#include "bookmaker/take_rule.h"
#include "tools/book/record_paint.h"

namespace bookmaker {
namespace {

bool Exists(const std::string& path) { return !path.empty() && access(path.c_str(), F_OK) == 0; }

std::string Quoted(const std::string& s) { return "\xE2\x80\x9C" + s + "\xE2\x80\x9D"; }

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", s);
  return text;
}

std::string Clock(double s) {
  const int whole = int(s);
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d", whole / 60, whole % 60);
  return text;
}

// The sentence as the window shows it: at most a few lines' worth, without
// the blanks around it, every run of blanks one space (keeping line breaks).
std::string SentenceToShow(const std::string& sentence) {
  std::string out;
  for (char c : sentence.substr(0, 1000)) {
    if (c == '\r' || c == '\t') c = ' ';
    if (c == ' ' && (out.empty() || out.back() == ' ' || out.back() == '\n')) continue;
    if (c == '\n') {
      while (!out.empty() && out.back() == ' ') out.pop_back();
      if (out.empty() || (out.size() >= 2 && out.substr(out.size() - 2) == "\n\n")) continue;
    }
    out += c;
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '\n')) out.pop_back();
  return out;
}

}  // namespace

std::string FileName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FileStem(const std::string& path) {
  const std::string name = FileName(path);
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

PageView::PageView(Ui& ui, RecordBook& book, bool fromChooser)
    : ui_(ui), book_(book), fromChooser_(fromChooser) {
  Enter(0);
}

PageView::~PageView() {
  Abandon();
  if (picture_) SDL_DestroyTexture(picture_);
}

void PageView::Abandon() {
  if (mode_ == Mode::Recording) StopRecording(false);
  StopPlaying();
}

std::string PageView::Title() const {
  const std::string name = book_.name.empty() ? "Book " + std::to_string(book_.number) : book_.name;
  return "Record a book: " + name + ", page " + std::to_string(index_ + 1) + " of " +
         std::to_string(book_.pages.size());
}

void PageView::Enter(int index) {
  index_ = index;
  if (picture_) SDL_DestroyTexture(picture_);
  picture_ = nullptr;
  pictureState_ = PictureState::Pending;
  pictureProblem_.clear();
  tone_ = Tone::None;
  notice_.clear();
  LoadRecording();
}

void PageView::LoadRecording() {
  playable_ = false;
  recording_ = Playable();
  recordingProblem_.clear();
  const std::string& path = book_.pages[std::size_t(index_)].recording;
  if (Exists(path)) playable_ = LoadPlayable(path, &recording_, &recordingProblem_);
}

void PageView::LoadPicture() {
  RgbImage image;
  std::string why;
  const std::string& path = book_.pages[std::size_t(index_)].picture;
  if (!ReadPagePicture(path, &image, &why)) {
    pictureState_ = PictureState::Failed;
    pictureProblem_ = why;
    return;
  }
  if (image.width <= 0 || image.height <= 0 ||
      image.rgb.size() != std::size_t(image.width) * std::size_t(image.height) * 3) {
    pictureState_ = PictureState::Failed;
    pictureProblem_ = "the picture read has the wrong size";
    return;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  picture_ = SDL_CreateTexture(ui_.renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STATIC,
                               image.width, image.height);
  if (!picture_ || SDL_UpdateTexture(picture_, nullptr, image.rgb.data(), image.width * 3) != 0) {
    pictureState_ = PictureState::Failed;
    pictureProblem_ = SDL_GetError();
    return;
  }
  pictureState_ = PictureState::Shown;
}

bool PageView::AfterDraw() {
  if (pictureState_ != PictureState::Pending) return false;
  LoadPicture();
  return true;
}

void PageView::Tell(Tone tone, const std::string& text) {
  tone_ = tone;
  notice_ = text;
}

void PageView::StartRecording() {
  StopPlaying();
  std::string why;
  if (!microphone_.Start(&why)) {
    Tell(Tone::Failure, "The microphone cannot be opened: " + why);
    return;
  }
  take_.clear();
  take_.reserve(std::size_t(kTakeRate) * 30);
  takeStarted_ = SDL_GetTicks();
  levelDbfs_ = -100;
  mode_ = Mode::Recording;
  Tell(Tone::None, "");
}

bool PageView::StopRecording(bool keep) {
  if (mode_ != Mode::Recording) return true;
  microphone_.Stop(&take_);
  mode_ = Mode::Idle;
  RecordPage& page = book_.pages[std::size_t(index_)];
  const bool hadOne = Exists(page.recording) ||
                      std::any_of(page.otherRecordings.begin(), page.otherRecordings.end(), Exists);
  const std::string stays = hadOne ? " The earlier recording stays." : "";
  if (!keep) {
    take_.clear();
    Tell(Tone::None, "The take was thrown away." + stays);
    return true;
  }
  const TakeVerdict verdict = JudgeTake(take_, kTakeRate);
  if (verdict != TakeVerdict::Keep) {
    take_.clear();
    Tell(Tone::Warning,
         (verdict == TakeVerdict::NothingHeard
              ? "Nothing was heard, so the take was not kept. "
              : "Too little was heard to keep the take (less than half a second of sound). ") +
             std::string("Check the microphone: is it plugged in, switched on and not muted?") +
             stays);
    return false;
  }
  std::string why;
  std::vector<std::string> notRemoved;
  const bool saved =
      SaveTake(page.recording, page.otherRecordings, take_, kTakeRate, &why, &notRemoved);
  const double seconds = double(take_.size()) / kTakeRate;
  take_.clear();
  if (!saved) {
    std::fprintf(stderr, "pippalee-book record: %s: %s\n", page.recording.c_str(), why.c_str());
    Tell(Tone::Failure, "The take could not be saved: " + why + "." + stays);
    return false;
  }
  std::vector<std::string> left;
  for (const std::string& other : page.otherRecordings) {
    if (other != page.recording && Exists(other)) left.push_back(other);
  }
  page.otherRecordings = left;
  LoadRecording();
  if (!notRemoved.empty()) {
    for (const std::string& n : notRemoved) {
      std::fprintf(stderr, "pippalee-book record: cannot remove %s\n", n.c_str());
    }
    Tell(Tone::Warning, "Kept, but the earlier " + Quoted(FileName(left.empty() ? "" : left[0])) +
                            " could not be removed: remove it yourself, so that the book " +
                            "plays the new one.");
    return true;
  }
  Tell(Tone::Good, "Kept: " + Seconds(seconds) + " seconds of reading." +
                       (seconds >= kLongestTakeSeconds
                            ? " (A take stops by itself after " +
                                  std::to_string(kLongestTakeSeconds / 60) + " minutes.)"
                            : ""));
  return true;
}

void PageView::TogglePlaying() {
  if (mode_ == Mode::Playing) {
    StopPlaying();
    return;
  }
  if (mode_ != Mode::Idle || !playable_) return;
  std::string why;
  if (!speaker_.Play(recording_, &why)) {
    Tell(Tone::Failure, "The recording cannot be played: " + why);
    return;
  }
  Tell(Tone::None, "");
  mode_ = Mode::Playing;
}

void PageView::StopPlaying() {
  speaker_.Stop();
  if (mode_ == Mode::Playing) mode_ = Mode::Idle;
}

void PageView::Turn(int by) {
  const int to = index_ + by;
  if (to < 0 || to >= int(book_.pages.size())) return;
  // Turning the page ends the take as Stop does; a take not kept keeps the
  // page, so that its message is seen.
  if (mode_ == Mode::Recording && !StopRecording(true)) return;
  StopPlaying();
  Enter(to);
}

bool PageView::ButtonEnabled(int button) const {
  switch (button) {
    case kPrevious:
      return index_ > 0;
    case kNext:
      return index_ + 1 < int(book_.pages.size());
    case kRecord:
      return true;
    case kPlay:
      return mode_ == Mode::Playing || (mode_ == Mode::Idle && playable_);
    default:
      return false;
  }
}

void PageView::Press(int button) {
  if (!ButtonEnabled(button)) return;
  switch (button) {
    case kPrevious:
      Turn(-1);
      break;
    case kNext:
      Turn(1);
      break;
    case kRecord:
      if (mode_ == Mode::Recording) {
        StopRecording(true);
      } else {
        StartRecording();
      }
      break;
    case kPlay:
      TogglePlaying();
      break;
  }
}

int PageView::ButtonAt(int x, int y) const {
  const PageLayout l = LayOutPage(ui_.frame);
  const SDL_Point p{x, y};
  for (int i = 0; i < kPageButtons; ++i) {
    if (SDL_PointInRect(&p, &l.buttons[i])) return i;
  }
  return -1;
}

ViewResult PageView::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
      if (e.key.repeat) break;
      switch (e.key.keysym.sym) {
        case SDLK_SPACE:
          Press(kRecord);
          break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
          Press(kPlay);
          break;
        case SDLK_LEFT:
        case SDLK_PAGEUP:
          Turn(-1);
          break;
        case SDLK_RIGHT:
        case SDLK_PAGEDOWN:
          Turn(1);
          break;
        case SDLK_ESCAPE:
          // Esc first ends what is going on: a take is thrown away.
          if (mode_ == Mode::Recording) {
            StopRecording(false);
          } else if (mode_ == Mode::Playing) {
            StopPlaying();
          } else {
            return fromChooser_ ? ViewResult::Back : ViewResult::Close;
          }
          break;
      }
      break;
    case SDL_MOUSEMOTION:
      hovered_ = ButtonAt(e.motion.x, e.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT) pressed_ = ButtonAt(e.button.x, e.button.y);
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT) {
        const int at = ButtonAt(e.button.x, e.button.y);
        if (at >= 0 && at == pressed_) Press(at);
        pressed_ = -1;
      }
      break;
    case SDL_AUDIODEVICEREMOVED:
      if (e.adevice.iscapture && mode_ == Mode::Recording &&
          e.adevice.which == microphone_.Device()) {
        StopRecording(false);
        Tell(Tone::Failure, "The microphone went away while recording; the take was not kept.");
      } else if (!e.adevice.iscapture && e.adevice.which == speaker_.Device()) {
        StopPlaying();
      }
      break;
  }
  return ViewResult::Stay;
}

void PageView::Tick() {
  if (mode_ == Mode::Recording) {
    const int peak = microphone_.Collect(&take_);
    // The meter falls back slowly, so that a syllable can be seen.
    levelDbfs_ = std::max(PeakDbfs(peak), levelDbfs_ - 1.5);
    if (take_.size() >= std::size_t(kLongestTakeSeconds) * kTakeRate) StopRecording(true);
  } else if (mode_ == Mode::Playing && !speaker_.Update()) {
    mode_ = Mode::Idle;
  }
}

std::string PageView::StatusText() const {
  const RecordPage& page = book_.pages[std::size_t(index_)];
  if (mode_ == Mode::Recording) {
    return "Recording " + Clock(double(take_.size()) / kTakeRate) +
           "   Space stops, Esc throws it away";
  }
  if (mode_ == Mode::Playing) return "Playing " + Seconds(recording_.seconds) + " seconds";
  if (playable_) return "Read aloud: " + Seconds(recording_.seconds) + " seconds";
  if (!recordingProblem_.empty()) {
    return Quoted(FileName(page.recording)) + " cannot be played here (" + recordingProblem_ +
           "); a new take replaces it.";
  }
  for (const std::string& other : page.otherRecordings) {
    if (Exists(other)) {
      return "Read aloud before as " + Quoted(FileName(other)) + "; a new take replaces it.";
    }
  }
  return "Not read aloud yet.";
}

void PageView::Draw() {
  SDL_Renderer* r = ui_.renderer;
  TextPainter& text = *ui_.text;
  const Frame& f = ui_.frame;
  const PageLayout l = LayOutPage(f);
  const RecordPage& page = book_.pages[std::size_t(index_)];

  TextStyle title;
  title.px = f.TextPx(20);
  title.bold = true;
  text.Draw(book_.name.empty() ? "Book " + std::to_string(book_.number) : book_.name, title,
            l.title);
  TextStyle counter;
  counter.px = f.TextPx(18);
  counter.align = Align::Right;
  counter.colour = colours::kQuietInk;
  text.Draw("Page " + std::to_string(index_ + 1) + " of " + std::to_string(book_.pages.size()),
            counter, l.counter);

  // The picture, as the book shows its colour page.
  Fill(r, l.picture, colours::kPictureBack);
  if (picture_) {
    SDL_RenderCopy(r, picture_, nullptr, &l.picture);
  } else {
    TextStyle note;
    note.px = f.TextPx(16);
    note.align = Align::Centre;
    note.wrap = true;
    note.colour = colours::kQuietInk;
    const SDL_Rect inner{l.picture.x + f.Px(20), l.picture.y, l.picture.w - f.Px(40), l.picture.h};
    text.Draw(pictureState_ == PictureState::Pending
                  ? "Opening the picture\xE2\x80\xA6"
                  : Quoted(FileName(page.picture)) + " cannot be shown: " + pictureProblem_,
              note, inner);
  }
  Outline(r, l.picture, colours::kEdge, f.Px(1));

  const std::string sentence = SentenceToShow(page.sentence);
  TextStyle words;
  words.align = Align::Centre;
  words.wrap = true;
  if (sentence.empty()) {
    words.px = f.TextPx(15);
    words.colour = colours::kQuietInk;
    text.Draw("No words for this page yet: a text file " + Quoted(FileStem(page.picture) + ".txt") +
                  " beside the picture gives them.",
              words, l.sentence);
  } else {
    words.px = f.TextPx(30);
    words.px = text.FitSize(sentence, words, l.sentence, f.TextPx(16));
    text.Draw(sentence, words, l.sentence);
  }

  TextStyle status;
  status.px = f.TextPx(15);
  status.wrap = true;
  if (mode_ == Mode::Recording) {
    const SDL_Rect meter{l.status.x, l.status.y + f.Px(4), l.status.w, f.Px(18)};
    DrawMeter(r, f, meter, levelDbfs_);
    const SDL_Rect line{l.status.x, meter.y + meter.h + f.Px(4), l.status.w,
                        l.status.y + l.status.h - meter.y - meter.h - f.Px(4)};
    status.colour = colours::kRecordRed;
    status.bold = true;
    text.Draw(StatusText(), status, line);
  } else if (tone_ != Tone::None || !notice_.empty()) {
    const SDL_Color band = tone_ == Tone::Good      ? colours::kGood
                           : tone_ == Tone::Warning ? colours::kWarning
                           : tone_ == Tone::Failure ? colours::kFailure
                                                    : colours::kPaper;
    Fill(r, l.status, band);
    const SDL_Rect inner{l.status.x + f.Px(10), l.status.y, l.status.w - f.Px(20), l.status.h};
    status.px = text.FitSize(notice_, status, inner, 11);
    text.Draw(notice_, status, inner);
  } else {
    status.colour = colours::kQuietInk;
    status.align = Align::Centre;
    text.Draw(StatusText(), status, l.status);
  }

  const bool recording = mode_ == Mode::Recording, playing = mode_ == Mode::Playing;
  const struct {
    Symbol symbol;
    const char* label;
    SDL_Color colour;
  } faces[kPageButtons] = {
      {Symbol::Previous, "Previous", colours::kInk},
      {recording ? Symbol::Stop : Symbol::Record, recording ? "Stop" : "Record",
       colours::kRecordRed},
      {playing ? Symbol::Stop : Symbol::Play, playing ? "Stop" : "Play", colours::kInk},
      {Symbol::Next, "Next", colours::kInk},
  };
  for (int i = 0; i < kPageButtons; ++i) {
    ButtonLook look;
    look.enabled = ButtonEnabled(i);
    look.hovered = hovered_ == i;
    look.pressed = pressed_ == i && hovered_ == i;
    look.symbolColour = faces[i].colour;
    DrawButton(r, text, f, l.buttons[i], faces[i].symbol, faces[i].label, look);
  }

  TextStyle hints;
  hints.px = f.TextPx(13);
  hints.align = Align::Centre;
  hints.colour = colours::kQuietInk;
  text.Draw(std::string(
                "Space: record, stop    Enter: play    \xE2\x86\x90 \xE2\x86\x92: pages    Esc: ") +
                (fromChooser_ ? "back to the books" : "close"),
            hints, l.hints);
}

}  // namespace bookmaker
