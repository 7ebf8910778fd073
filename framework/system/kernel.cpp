// Time and process calls, answered by the platform.
#include "framework/system/kernel.h"

#include <cstdlib>

#include "framework/system/platform.h"

DWORD GetTickCount() { return fw::CurrentPlatform().TickCount(); }

void ExitProcess(UINT code) {
  fw::CurrentPlatform().ExitProcess(static_cast<int>(code));
  std::abort();  // a platform's ExitProcess never comes back
}
