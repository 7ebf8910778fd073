// What the window code learns from the layers built on it, handed down at
// start-up: the application object fills this in, and the window code and
// the dialogs ask it instead of reaching up to the application.
#pragma once

#include <functional>
#include <string>

class CWnd;

namespace fw {

struct WindowRegistry {
  // Told as a window handles its last message (the application forgets its
  // main window then and ends the message loop). May be empty.
  std::function<void(CWnd*)> windowDestroyed;
  // The main window, owner of the dialogs that name none; null when none.
  std::function<CWnd*()> mainWindow;
  // The program's name, caption of the message boxes that name none.
  std::function<std::string()> programName;
};

// The one registry of the program.
WindowRegistry& Registry();

// The registry's answers, safe while it is empty.
CWnd* RegisteredMainWindow();
std::string RegisteredProgramName();

}  // namespace fw
