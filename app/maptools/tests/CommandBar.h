// Taps a button of a program dialog's command bar (OK or the text button that cancels), as the
// user closes the full-screen dialogs that have no buttons of their own.
#pragma once

#include "foundation/CStackDialog.h"
#include "ui/TestDriver.h"

inline void TapCommandBar(CWnd* dialog, int command)
{
    auto* d = static_cast<CStackDialog*>(dialog);
    d->m_CommandBar.ClickButton(d->m_CommandBar.CommandToIndex(command));
    CTestDriver::DispatchPending();
}
