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
