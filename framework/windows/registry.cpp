#include "framework/windows/registry.h"

namespace fw {

WindowRegistry& Registry() {
  static WindowRegistry registry;
  return registry;
}

CWnd* RegisteredMainWindow() {
  const WindowRegistry& r = Registry();
  return r.mainWindow ? r.mainWindow() : nullptr;
}

std::string RegisteredProgramName() {
  const WindowRegistry& r = Registry();
  return r.programName ? r.programName() : std::string();
}

}  // namespace fw
