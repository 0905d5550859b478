// The library's user-visible messages ("Unable to open file", "Unable to create new file"). The
// program routes them into its message box with DgnSetMessageHandler; without a handler they go
// to the standard error stream.
#pragma once

#include "core/WinTypes.h"

using DgnMessageHandler = void (*)(LPCTSTR message);

// Installs the handler (null restores the default) and returns the one it replaces.
DgnMessageHandler DgnSetMessageHandler(DgnMessageHandler handler);
void DgnShowMessage(LPCTSTR message);
