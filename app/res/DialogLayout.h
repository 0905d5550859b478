// Layout shared by the program's dialog templates.
#pragma once

#include "ui/DialogTemplate.h"

#include <vector>

// The height of the band under a top-level dialog's command bar, in dialog units.
constexpr int kCommandBarBand = 16;

// A dialog template whose items are laid out for the whole height: a top-level dialog's items are
// pressed into the part below its command bar band; a child page keeps its layout.
DialogTemplate MakeBelowCommandBar(const wchar_t* caption, int cx, int cy, DWORD style,
                                   std::vector<DialogItemTemplate> items);

// The height of a full-screen dialog's client area in dialog units: the handheld's 320 pixels less
// the dialog's one-pixel border at the top and the bottom, at 13 pixels per 8 units (rounded down,
// so that a control ending there ends inside the border).
constexpr int kScreenHeightUnits = 195;

// A top-level dialog's template laid out from its top edge, moved down by `band` units to make
// room for the command bar; where that would take controls past the bottom of the screen, the
// controls are pressed into the room between the band and the screen's bottom, keeping their
// order and proportions.
DialogTemplate MoveBelowCommandBar(DialogTemplate t, int band);
