// The library's user-visible messages ("Unable to open file", "Unable to create new file"). A
// host may route them into its own message box with DgnSetMessageHandler; without a handler they
// go to the standard error stream. The program does not install one: the basemap layer that
// failed to open a design file takes the message as its reason (DgnTakeLastMessage) and shows it
// with the file's name, in one message box.
#pragma once

#include "core/CString.h"
#include "core/WinTypes.h"

using DgnMessageHandler = void (*)(LPCTSTR message);

// Installs the handler (null restores the default) and returns the one it replaces.
DgnMessageHandler DgnSetMessageHandler(DgnMessageHandler handler);
void DgnShowMessage(LPCTSTR message);
// The last message the library showed on the calling thread, which is then forgotten (empty
// when it showed none since the last call).
CString DgnTakeLastMessage();
