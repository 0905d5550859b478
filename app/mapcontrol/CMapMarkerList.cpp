/*
 * Keeps the markers shown on the map and draws them as small pictures centred on their positions.
 * The list owns its markers: AddMarker allocates them and the two remove methods delete them. Draw
 * converts each position through the transformer it is given and has LoadMarkerBitmap paint the
 * picture anew, so no bitmap is kept between calls.
 */
#include "mapcontrol/CMapMarkerList.h"

#include "geometry/draw/CTransformer.h"
#include "ui/Gdi.h"

void CMapMarkerList::AddMarker(const CGeoPosition& position, int bitmapId)
{
    m_markers.push_back(new CMapMarker(position, bitmapId));
}

// Deletes every marker with this id, not just the first. The iterator advances only when nothing
// is erased, since erase already returns the next element.
void CMapMarkerList::RemoveMarker(int bitmapId)
{
    for (auto it = m_markers.begin(); it != m_markers.end();)
    {
        if ((*it)->m_nBitmapId == bitmapId)
        {
            delete *it;
            it = m_markers.erase(it);
        }
        else
            ++it;
    }
}

void CMapMarkerList::RemoveAll()
{
    for (CMapMarker* marker : m_markers)
        delete marker;
    m_markers.clear();
}

// The caller owns the returned bitmap and must delete it. An unknown id gives null, and Draw skips
// that marker.
HBITMAP CMapMarkerList::LoadMarkerBitmap(int bitmapId)
{
    // The marker pictures: a 15 x 15 white square with a flag (reference points 1 and 2: blue and
    // green) or a red ring with a dot (the last logged point). White leaves the map unchanged.
    COLORREF colour;
    switch (bitmapId)
    {
    case IDB_MARKER_REFERENCE1:
        colour = RGB(0, 0, 255);
        break;
    case IDB_MARKER_REFERENCE2:
        colour = RGB(0, 160, 0);
        break;
    case IDB_MARKER_LAST_POINT:
        colour = RGB(255, 0, 0);
        break;
    default:
        return nullptr;
    }
    CDC mem;
    mem.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateBitmap(15, 15, 1, 32, nullptr);
    CBitmap* old = mem.SelectObject(&bitmap);
    mem.PatBlt(0, 0, 15, 15, WHITENESS);
    CPen pen(PS_SOLID, 2, colour);
    CBrush brush(colour);
    CPen* oldPen = mem.SelectObject(&pen);
    if (bitmapId == IDB_MARKER_LAST_POINT)
    {
        // The hollow brush keeps the inside of the ring white; the solid brush then fills only the
        // dot.
        mem.SelectStockObject(NULL_BRUSH);
        mem.Ellipse(1, 1, 14, 14);
        CBrush* oldBrush = mem.SelectObject(&brush);
        mem.Ellipse(5, 5, 10, 10);
        mem.SelectObject(oldBrush);
    }
    else
    {
        mem.MoveTo(7, 14);
        mem.LineTo(7, 1);
        CBrush* oldBrush = mem.SelectObject(&brush);
        POINT flag[3] = {{7, 1}, {14, 4}, {7, 7}};
        mem.Polygon(flag, 3);
        mem.SelectObject(oldBrush);
    }
    mem.SelectObject(oldPen);
    // The bitmap must leave this DC before it is returned, because Draw selects it into another
    // and GDI allows a bitmap in only one at a time.
    mem.SelectObject(old);
    return static_cast<HBITMAP>(bitmap.Detach());
}

void CMapMarkerList::Draw(CDC* dc, const CTransformer& transformer, CWnd*)
{
    if (!m_bVisible || !dc)
        return;
    CDC mem;
    if (!mem.CreateCompatibleDC(dc))
        return;
    for (CMapMarker* marker : m_markers)
    {
        CGeoPosition position = marker->GetPosition();
        HBITMAP loaded = LoadMarkerBitmap(marker->m_nBitmapId);
        if (!loaded)
            continue;
        CBitmap bitmap;
        bitmap.Attach(loaded);
        CBitmap* old = mem.SelectObject(&bitmap);
        const CPoint p = transformer.WorldToDevice(position.GetX(), position.GetY());
        BITMAP bm{};
        bitmap.GetBitmap(&bm);
        // Half of 15 is 7 in integer division, so for a point at (100, 100) the corner goes to
        // (93, 93) and the picture's middle pixel falls on the point.
        dc->BitBlt(p.x - bm.bmWidth / 2, p.y - bm.bmHeight / 2, bm.bmWidth, bm.bmHeight, &mem, 0, 0, SRCAND);
        mem.SelectObject(old);
        bitmap.DeleteObject();
    }
}
