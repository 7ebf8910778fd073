// A page of a book in the record window: its picture and sentence, the
// buttons that record and play its reading, and what became of the last take.
#pragma once

#include <SDL.h>

#include <string>

#include "bookmaker/wave_file.h"
#include "tools/book/record_audio.h"
#include "tools/book/record_layout.h"
#include "tools/book/record_ui.h"
#include "tools/book/record_window.h"

namespace bookmaker {

class PageView {
 public:
  // Shows book's first page; fromChooser: Esc goes back to the books.
  PageView(Ui& ui, RecordBook& book, bool fromChooser);
  ~PageView();
  PageView(const PageView&) = delete;
  PageView& operator=(const PageView&) = delete;

  // Mouse positions in the renderer's pixels.
  ViewResult Handle(const SDL_Event& e);
  // Takes in what the microphone heard and follows the playing.
  void Tick();
  // Recording or playing: drawn again often, for the meter and the time.
  bool Busy() const { return mode_ != Mode::Idle; }
  void Draw();
  // Reads the page's picture once the page is on the screen (it may take
  // a moment); true when there is something new to draw.
  bool AfterDraw();
  std::string Title() const;
  // Ends a take or playing at once, without keeping the take.
  void Abandon();

 private:
  enum class Mode { Idle, Recording, Playing };
  enum class Tone { None, Good, Warning, Failure };
  enum class PictureState { Pending, Shown, Failed };

  void Enter(int index);
  void LoadRecording();
  void LoadPicture();
  void StartRecording();
  // Ends the take; keep: judge and save it, else throw it away. True when
  // the page may be left (the take was kept, or thrown away on purpose).
  bool StopRecording(bool keep);
  void TogglePlaying();
  void StopPlaying();
  void Turn(int by);
  void Press(int button);
  void Tell(Tone tone, const std::string& text);
  bool ButtonEnabled(int button) const;
  int ButtonAt(int x, int y) const;
  std::string StatusText() const;

  Ui& ui_;
  RecordBook& book_;
  bool fromChooser_;
  int index_ = 0;
  Mode mode_ = Mode::Idle;

  PictureState pictureState_ = PictureState::Pending;
  SDL_Texture* picture_ = nullptr;
  std::string pictureProblem_;

  bool playable_ = false;
  Playable recording_;
  std::string recordingProblem_;

  Microphone microphone_;
  Samples take_;
  Uint32 takeStarted_ = 0;
  double levelDbfs_ = -100;
  Speaker speaker_;

  Tone tone_ = Tone::None;
  std::string notice_;
  int hovered_ = -1, pressed_ = -1;
};

}  // namespace bookmaker
