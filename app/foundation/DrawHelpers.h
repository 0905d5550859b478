// Drawing routines on a device context shared by the map control, the navigation displays, the
// grid and offset dialogs, the report list and the colour controls.
#pragma once

#include "core/CString.h"
#include "core/WinTypes.h"
#include "ui/GdiApi.h"

class CDC;

// Draws the text word-wrapped and centred both ways in the rectangle, in Tahoma of the given
// character height in pixels (bold: weight 700).
void DrawCenteredText(CDC* dc, const CString& text, const RECT& rect, int height, bool bold);
// Shortens a text that is wider than the rectangle to the longest prefix that fits in the width
// less the width of "..." and 2 pixels, followed by "...".
void TruncateTextToWidth(CString& text, CDC* dc, const RECT& rect);
// An arrow head at the middle of A-B pointing toward B, in the current pen; false (nothing drawn)
// when the segment is shorter than the minimum.
bool DrawDirectionArrow(CDC* dc, POINT a, POINT b, double minimum);
// Creates a pen, selects it and returns the object that was selected before; the caller owns the
// new pen (its handle is returned in newPen when asked for).
HGDIOBJ SelectNewPen(CDC* dc, int style, int width, COLORREF colour, HPEN* newPen = nullptr);
// Tints every pixel of the rectangle (right and bottom edges included) toward the colour by the
// weight (0..1).
void BlendRectWithColor(CDC* dc, const RECT& rect, COLORREF colour, float weight);
bool DrawSymbolNoOp(CDC* dc, const RECT& rect);
