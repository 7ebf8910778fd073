// Time and process calls.
#pragma once

#include "framework/system/wintypes.h"

DWORD GetTickCount();
// Ends the process at once with code: no exit processing of the application.
[[noreturn]] void ExitProcess(UINT code);
