/*
 * Paints an owner-drawn button in layers: face fill, bevel frame, separator, arrow, the caller's
 * content and last the focus dots, so that the dots lie on top. The item state picks the variant,
 * and the pressed state shifts the coordinates used by the later layers. The pens are switched
 * through three small lambdas.
 */
#include "foundation/DropButtonFace.h"

void DrawDropButtonFace(const DRAWITEMSTRUCT* lpDIS, CPen& greyPen, CBrush& faceBrush,
                        const std::function<void(CDC* pDC, const RECT& item)>& drawContent)
{
    CDC* pDC = CDC::FromHandle(lpDIS->hDC);
    RECT rc = lpDIS->rcItem;
    int L = rc.left, T = rc.top, R = rc.right, B = rc.bottom;
    // Without a pen the rectangle only fills; the frame lines are drawn separately below.
    CGdiObject* oldPen = pDC->SelectStockObject(NULL_PEN);
    CBrush* oldBrush = pDC->SelectObject(&faceBrush);
    pDC->Rectangle(&rc);
    const bool enabled = !(lpDIS->itemState & ODS_DISABLED);
    auto black = [&] { pDC->SelectStockObject(BLACK_PEN); };
    auto grey = [&] { pDC->SelectObject(&greyPen); };
    auto white = [&] { pDC->SelectStockObject(WHITE_PEN); };
    if (!(lpDIS->itemState & ODS_SELECTED))
    {
        black();
        pDC->MoveTo(L, B - 1);
        pDC->LineTo(R - 1, B - 1);
        pDC->LineTo(R - 1, T);
        grey();
        pDC->MoveTo(L + 1, B - 2);
        pDC->LineTo(R - 2, B - 2);
        pDC->LineTo(R - 2, T + 1);
        white();
        // Goes on from (R - 2, T + 1), where the grey line ended; selecting another pen does not
        // move the current position.
        pDC->LineTo(L + 1, T + 1);
        pDC->LineTo(L + 1, B - 2);
    }
    else
    {
        grey();
        pDC->MoveTo(L, B - 1);
        pDC->LineTo(L, T);
        pDC->LineTo(R - 1, T);
        white();
        pDC->MoveTo(R - 1, T);
        pDC->LineTo(R - 1, B - 1);
        pDC->LineTo(L, B - 1);
        black();
        pDC->MoveTo(L + 1, B - 2);
        pDC->LineTo(L + 1, T + 1);
        pDC->LineTo(R - 2, T + 1);
        // Moves the separator, arrow, content and focus dots together by one pixel, which makes
        // the button look pushed in.
        ++L, ++T, ++R, ++B;
    }
    // The drop arrow's separator.
    white();
    pDC->MoveTo(R - 10, T + 4);
    pDC->LineTo(R - 10, B - 4);
    grey();
    pDC->MoveTo(R - 11, T + 4);
    pDC->LineTo(R - 11, B - 4);
    // The drop arrow: two rows and a tip pixel, grey with white highlights when disabled.
    const int M = B / 2;
    if (enabled)
        black();
    else
        grey();
    // LineTo leaves out its end point, so this row covers R - 8 to R - 4, five pixels, and the
    // next covers R - 7 to R - 5, three pixels. The tip at R - 6 is centred under both.
    pDC->MoveTo(R - 4, M - 1);
    pDC->LineTo(R - 9, M - 1);
    pDC->MoveTo(R - 5, M);
    pDC->LineTo(R - 8, M);
    if (enabled)
    {
        pDC->SetPixel(R - 6, M + 1, RGB(0, 0, 0));
        drawContent(pDC, RECT{L, T, R, B});
    }
    else
    {
        // These highlights overwrite the right end of each grey row, so they must come after the
        // lines.
        pDC->SetPixel(R - 4, M - 1, RGB(255, 255, 255));
        pDC->SetPixel(R - 5, M, RGB(255, 255, 255));
        pDC->SetPixel(R - 6, M + 1, RGB(255, 255, 255));
    }
    if (lpDIS->itemState & ODS_FOCUS)
    {
        for (int x = L + 3; x < R - 4; x += 2)
        {
            pDC->SetPixel(x, T + 3, RGB(0, 0, 0));
            pDC->SetPixel(x, B - 4, RGB(0, 0, 0));
        }
        for (int y = T + 3; y < B - 4; y += 2)
        {
            pDC->SetPixel(L + 3, y, RGB(0, 0, 0));
            pDC->SetPixel(R - 4, y, RGB(0, 0, 0));
        }
    }
    // The pen and brush belong to the caller, who may delete them only once they are out of the
    // context.
    pDC->SelectObject(oldPen);
    pDC->SelectObject(oldBrush);
}
