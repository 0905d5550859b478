// The program's owner-drawn push button: an optional icon above a text of one or two lines (a
// line feed splits it), a pressed look, an optional raised or sunken edge and a grey stipple when
// disabled. Create it with BS_OWNERDRAW; the style bit 0x8000 draws it flat, without an edge.
#pragma once

#include "ui/Controls.h"

#define ICON_BUTTON_FLAT 0x8000

class CIconButton : public CButton
{
public:
    CIconButton() = default;
    ~CIconButton() override = default;
    // Shows the icon (kept by the caller) and redraws the button.
    void SetIcon(HICON icon);
    HICON GetIconHandle() const { return m_hIcon; }
    void DrawItem(LPDRAWITEMSTRUCT dis) override;

private:
    void DrawFace(HDC dc, RECT r, bool pressed, bool disabled);
    static void DrawEdge(HDC dc, const RECT& r, bool pressed);

    HICON m_hIcon = nullptr;
};
