// Waiting on the user-interface thread.
#pragma once

#include "framework/system/wintypes.h"

// Blocks the user-interface thread; what was drawn is shown first, and input
// made meanwhile waits in the queue with its true time.
void Sleep(DWORD milliseconds);
