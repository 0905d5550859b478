// The face shared by the drop-down picker buttons (colour, style and colour ramp): a raised (or pressed) frame, the separator
// and the drop arrow at the right, and the focus dots.
#pragma once

#include "ui/Gdi.h"

#include <functional>

// Draws the button's face into the item of lpDIS with the grey pen and face brush given. When
// the button is enabled, drawContent is called with the item rectangle (moved one pixel right
// and down while the button is pressed) to draw what the button shows. The pen and brush
// selected before are restored.
void DrawDropButtonFace(const DRAWITEMSTRUCT* lpDIS, CPen& greyPen, CBrush& faceBrush,
                        const std::function<void(CDC* pDC, const RECT& item)>& drawContent);
