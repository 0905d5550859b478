// What the control draws over the rendered picture: the selection and highlight marks with the
// feature information label, the navigation overlay, and the map furniture (grid, north arrow,
// coordinate and active-layer boxes, banner, busy mark, GPS track, markers, redlining).
#include "mapcontrol/CMapControl.h"

#include "foundation/FileHelpers.h"
#include "foundation/FoundationServices.h"
#include "foundation/Formatting.h"
#include "geometry/LineEquation.h"
#include "geometry/draw/CCADElement.h"
#include "geometry/draw/CCADLayer.h"
#include "geometry/draw/CCADStack.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"
#include "res/MapControlRes.h"

#include <algorithm>
#include <cmath>

namespace
{
// Converts a geographic position to device pixels for the drawing methods below. GetX and GetY run
// on a copy, so nothing they do can change the caller's const position.
CPoint Device(const CTransformer& transformer, const CGeoPosition& position)
{
    CGeoPosition copy = position;
    return transformer.WorldToDevice(copy.GetX(), copy.GetY());
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Selection, highlight and information label

void CMapControl::DrawSelection(CDC* dc, const CTransformer& transformer)
{
    if (m_bDisplayLimited || !dc)
        return;
    CMapApp& app = GetMapApp();
    if (ShowsRedlining())
    {
        if (CCADLayer* layer = RedliningLayer())
        {
            PushClip(dc, transformer);
            layer->DrawSelection(dc, transformer);
            PopClip(dc);
        }
    }
    if (app.Settings().m_ShowCad && app.m_pCadStack)
        app.m_pCadStack->GetLegendLayer()->DrawSelection(dc, transformer);
    const bool deleteMode = app.Settings().m_StylusMode == 3;
    if (!m_pSelection && !m_pHighlighted)
        return;
    // R2_NOT inverts the pixels already on the surface, so a mark takes its look from the picture
    // beneath and not from the brush colour. Both branches below must put the old mode back before
    // anything else draws on this context.
    const int oldRop = dc->SetROP2(R2_NOT);
    CGdiObject* oldBrush = dc->SelectStockObject(BLACK_BRUSH);
    CGdiObject* oldPen = dc->SelectStockObject(NULL_PEN);

    // Size and symbol start with defaults that stand when no feature can be found, for instance
    // for a selected point without a record or with no active document.
    int size = app.UdfDisplayOptions().GetSize(false);
    int symbol = 32;
    const CUdfFeatureRecord* feature = nullptr;
    // The feature that owns the selected point decides the symbol; the highlighted feature is
    // asked only when the selection yields none.
    if (m_pSelection && m_pSelection->m_pPointRecord)
        if (COrvaFieldDoc* doc = app.GetActiveDoc())
            feature = doc->FindFeatureOfPoint(m_pSelection->m_pPointRecord);
    if (!feature && m_pHighlighted)
        feature = m_pHighlighted->m_pFeature;
    if (feature)
    {
        // Colour and width are filled by the call but not used afterwards: only size and symbol
        // shape the inverted marks.
        COLORREF colour;
        int width;
        GetFeatureDrawStyle(feature, colour, width, size, symbol);
    }
    // The marks are made larger than the feature's own symbol so that they show around it: a size
    // of 4 gives 9.
    const int half = size + 5;
    if (deleteMode)
    {
        // In delete mode the points collected in m_deletePoints are marked in place of the
        // selection and the highlight, and no information label is drawn.
        for (CGeoPosition* p : m_deletePoints)
        {
            const CPoint d = Device(transformer, *p);
            DrawPointSymbol(dc, d.x, d.y, half, symbol);
        }
        dc->SetROP2(oldRop);
    }
    else
    {
        if (m_pSelection)
        {
            const CPoint d = Device(transformer, *m_pSelection);
            DrawPointSymbol(dc, d.x, d.y, half, symbol);
        }
        if (m_pHighlighted)
            for (const CDrawPosition& p : m_pHighlighted->m_positions)
            {
                const CPoint d = transformer.WorldToDevice(p.m_X, p.m_Y);
                DrawPointSymbol(dc, d.x, d.y, half, symbol);
            }
        // Drawing mode, brush and pen are restored before the label is drawn. With R2_NOT still
        // set, the label's box would invert the map instead of being filled with its own colour.
        dc->SetROP2(oldRop);
        dc->SelectObject(oldBrush);
        dc->SelectObject(oldPen);
        DrawHighlightInfo(dc, transformer, m_pHighlighted);
        return;
    }
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

// Writes up to three centred lines (name, area, perimeter) in a box at the entry's centroid. It
// runs in two passes: the first only measures the lines to find the box, the second draws them
// over the filled box. An entry without a centroid gets no label.
void CMapControl::DrawHighlightInfo(CDC* dc, const CTransformer& transformer, CFeatureDrawEntry* entry)
{
    CPoint2D centre;
    if (!entry || !dc || !entry->GetCentroid(centre))
        return;
    const CUdfDisplayOptions& options = GetMapApp().UdfDisplayOptions();
    const CPoint m = transformer.WorldToDevice(centre);
    const double area = entry->GetArea();
    const double length = entry->GetLength();
    CFont* oldFont = dc->SelectObject(&m_fontLabel);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    std::vector<CString> lines;
    if (options.GetShowFeatureName() && entry->m_pFeature)
        lines.push_back(entry->m_pFeature->m_strName);
    // The threshold drops the area line for shapes without an area, such as a single point, and
    // the length test below does the same for a zero length. Values are converted from grid units
    // to metric before they are formatted.
    if (area > 1e-10 && options.GetShowArea())
        lines.push_back(FormatArea(GridAreaToSquareMetres(area), 1, false));
    if (length > 1e-10 && options.GetShowPerimeter())
        lines.push_back(FormatDistance(GridToMetres(length), 1, false));
    // The box starts with no extent. UnionRect ignores empty rectangles, so the result is the
    // union of the measured lines alone, and it stays empty if nothing was measured.
    CRect box(m.x, m.y, m.x, m.y);
    int top = m.y;
    for (const CString& line : lines)
    {
        CRect r(m.x, top, m.x, top);
        dc->DrawText(line, &r, DT_CENTER | DT_NOCLIP | DT_NOPREFIX | DT_CALCRECT);
        // Each measured line is moved to start where the previous one ended, so the heights add
        // up: three lines of 13 pixels give a box 39 high.
        r.OffsetRect(0, top - r.top);
        box.UnionRect(&box, &r);
        top = r.bottom;
    }
    if (!lines.empty() && !box.IsRectEmpty())
    {
        // Half the size is taken off in both directions to bring the box over the centroid: a box
        // of 60 by 26 moves 30 left and 13 up. The 3 pixels on each side are added afterwards, so
        // they do not shift it.
        box.OffsetRect(-box.Width() / 2, -box.Height() / 2);
        box.left -= 3;
        box.right += 3;
        // A COLORREF holds blue in the high byte and red in the low one, so this value is a light
        // yellow.
        CBrush brush(0xC0FFFF);
        CPen pen(PS_SOLID, 0, RGB(0, 0, 0));
        CBrush* oldBrush = dc->SelectObject(&brush);
        CPen* oldPen = dc->SelectObject(&pen);
        dc->Rectangle(&box);
        // The brush and pen are locals and must be out of the device context before they are
        // destroyed at the end of this block.
        dc->SelectObject(oldPen);
        dc->SelectObject(oldBrush);
        // The box height is shared out among the lines, less one pixel each: 39 pixels and 3 lines
        // give a step of 12. DT_NOCLIP lets a glyph reach past its strip. The division relies on
        // the list not being empty, which was tested above.
        const int lineHeight = box.Height() / static_cast<int>(lines.size()) - 1;
        CRect r(box.left, box.top, box.right, box.top + lineHeight);
        for (const CString& line : lines)
        {
            dc->DrawText(line, &r, DT_CENTER | DT_NOCLIP | DT_NOPREFIX);
            r.OffsetRect(0, lineHeight);
        }
    }
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldFont);
}

// ---------------------------------------------------------------------------------------------
// Navigation overlay

void CMapControl::DrawNavigation(CDC* dc)
{
    if (!m_bNavDisplay || !dc)
        return;
    // The pen and brush found here are remembered once as handles and put back at the very end. In
    // between, the code swaps its local pens freely, and that final restore takes them out of the
    // context before they are destroyed.
    CPen* oldPen = dc->GetCurrentPen();
    CBrush* oldBrush = dc->GetCurrentBrush();
    HGDIOBJ penHandle = oldPen ? oldPen->GetSafeHandle() : nullptr;
    HGDIOBJ brushHandle = oldBrush ? oldBrush->GetSafeHandle() : nullptr;
    CPen black5(PS_SOLID, 5, RGB(0, 0, 0)), red3(PS_SOLID, 3, RGB(255, 0, 0)),
        red1(PS_SOLID, 1, RGB(255, 0, 0));
    CPen black2(PS_SOLID, 2, RGB(0, 0, 0)), red2(PS_SOLID, 2, RGB(255, 0, 0)), blue2(PS_SOLID, 2, 0xFF0000);
    CBrush redBrush(RGB(255, 0, 0));

    if (m_bNavRoute)
    {
        if (m_pNavRoute && m_pNavRoute->IsDrawn())
        {
            CPolyline clipped;
            // Clipping in world coordinates keeps the point count and the device coordinates small
            // when only part of a long route is in view. The count tested below is therefore that
            // of the visible part.
            if (m_pNavRoute->GetPolyline().Clip(m_transformer.GetClipRect(), clipped) &&
                clipped.GetNumPoints() > 0)
            {
                std::vector<POINT> points(static_cast<size_t>(clipped.GetNumPoints()));
                m_transformer.WorldToDevice(clipped.GetPoints(), clipped.GetNumPoints(), points.data());
                const int n = static_cast<int>(points.size());
                if (n > 300)
                {
                    dc->SelectObject(&red1);
                    dc->Polyline(points.data(), n);
                }
                else
                {
                    dc->SelectObject(&black5);
                    dc->Polyline(points.data(), n);
                    dc->SelectObject(&red3);
                    dc->Polyline(points.data(), n);
                }
            }
        }
    }
    else if (m_bNavLine)
    {
        CPoint s = m_transformer.WorldToDevice(m_navLine.GetStartX(), m_navLine.GetStartY());
        CPoint e = m_transformer.WorldToDevice(m_navLine.GetEndX(), m_navLine.GetEndY());
        const CRect& c = m_rcClient;
        const CPoint2D corners[4][2] = {{CPoint2D(c.left, c.top), CPoint2D(c.right, c.top)},
                                        {CPoint2D(c.left, c.bottom), CPoint2D(c.right, c.bottom)},
                                        {CPoint2D(c.right, c.top), CPoint2D(c.right, c.bottom)},
                                        {CPoint2D(c.left, c.top), CPoint2D(c.left, c.bottom)}};
        LINE through;
        // Ends that lie outside the client area are pulled in along the line. The crossings with
        // the four edges are worked out once from the original ends, so moving the first end does
        // not influence the second. If no line can be laid through the two ends, they stay as they
        // are.
        if (LineEquationTwoPoints(CPoint2D(s.x, s.y), CPoint2D(e.x, e.y), through) == LINE_OK)
        {
            CPoint2D hits[4];
            bool counts[4] = {};
            for (int i = 0; i < 4; ++i)
            {
                LINE edge;
                counts[i] = LineEquationTwoPoints(corners[i][0], corners[i][1], edge) == LINE_OK &&
                            LineEquationIntersectLines(through, edge, hits[i]) == LINE_OK;
            }
            auto clampEnd = [&](CPoint& p)
            {
                // PtInRect leaves out the right and bottom edges, so these are tested separately
                // and an end lying there is kept.
                if (c.PtInRect(p) || p.x == c.right || p.y == c.bottom)
                    return;
                double d[4];
                // An edge without a crossing gets the distance 0.0, which would beat every real
                // one; that is why the comparison below also asks for counts[j].
                for (int i = 0; i < 4; ++i)
                    d[i] = counts[i] ? std::hypot(hits[i].x - p.x, hits[i].y - p.y) : 0.0;
                CPoint replaced = p;
                for (int i = 0; i < 4; ++i)
                {
                    if (!counts[i])
                        continue;
                    // Takes the crossing closest to the end. With a client area from 0 to 800 and
                    // a level line at y 500, an end at x -100 is 100 from the left crossing and
                    // 900 from the right one, so it becomes (0, 500). On equal distances the later
                    // edge wins.
                    bool nearest = true;
                    for (int j = 0; j < 4; ++j)
                        if (j != i && counts[j] && d[i] > d[j])
                            nearest = false;
                    if (nearest)
                        replaced = CPoint(static_cast<int>(hits[i].x), static_cast<int>(hits[i].y));
                }
                p = replaced;
            };
            clampEnd(s);
            clampEnd(e);
        }
        dc->SelectObject(&black5);
        dc->MoveTo(s);
        dc->LineTo(e);
        dc->SelectObject(&red3);
        dc->MoveTo(s);
        dc->LineTo(e);
        dc->SelectObject(&redBrush);
        dc->SelectObject(&black2);
        // The end marks use the adjusted points, so for a line that runs off the map they show
        // where it was cut and not its true ends.
        dc->Ellipse(s.x - 5, s.y - 5, s.x + 5, s.y + 5);
        dc->Ellipse(e.x - 5, e.y - 5, e.x + 5, e.y + 5);
        const double pixel = m_transformer.GetPixelSize();
        // Numbered stations appear only if they lie more than 15 pixels apart, as the labels would
        // otherwise run into each other. An interval of 50 at 2 units per pixel is 25 pixels and
        // is drawn; at 4 units per pixel it is 12.5 and is not. The test for a positive pixel size
        // guards the division.
        if (pixel > 0 && m_navLine.GetStationInterval() / pixel > 15)
        {
            CFont* oldFont = dc->SelectObject(&m_fontLabel);
            const int oldMode = dc->SetBkMode(TRANSPARENT);
            const COLORREF oldText = dc->SetTextColor(::GetSysColor(COLOR_MENUTEXT));
            for (int i = 1; i <= m_navLine.GetStationCount(); ++i)
            {
                const CPoint p = m_transformer.WorldToDevice(m_navLine.GetStationPoint(i));
                // Brush and pen are selected anew for each station because the label box at the
                // end of the loop replaces both with stock objects.
                dc->SelectObject(&redBrush);
                dc->SelectObject(&black2);
                dc->Ellipse(p.x - 4, p.y - 4, p.x + 5, p.y + 5);
                CString text;
                text.Format(L"%d", i);
                const CSize extent = dc->GetTextExtent(text);
                CRect box(p.x, p.y, p.x + extent.cx, p.y + extent.cy);
                // Widened by 2 and moved by 9, the box begins 7 pixels right of the station's
                // centre, clear of the circle, and is centred on it vertically.
                box.InflateRect(2, 0);
                box.OffsetRect(9, -extent.cy / 2);
                dc->SelectStockObject(LTGRAY_BRUSH);
                dc->SelectStockObject(BLACK_PEN);
                dc->Rectangle(&box);
                dc->DrawText(text, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
            }
            dc->SetTextColor(oldText);
            dc->SetBkMode(oldMode);
            dc->SelectObject(oldFont);
        }
    }

    // Guidance starts at the newest logged position and needs at least one. It leads to the target
    // in red, or in blue at a right angle to the navigation line when m_bNavLineFlag is set.
    if (!m_loggedList.empty())
    {
        const CPoint q = Device(m_transformer, m_loggedList.back());
        CPoint far;
        if (!m_bNavLineFlag)
        {
            far = Device(m_transformer, m_navTarget);
            dc->SelectObject(&red2);
        }
        else
        {
            // The line's ends are converted again because the copies above may have been cut to
            // the client area and exist only in that branch.
            const CPoint s = m_transformer.WorldToDevice(m_navLine.GetStartX(), m_navLine.GetStartY());
            const CPoint e = m_transformer.WorldToDevice(m_navLine.GetEndX(), m_navLine.GetEndY());
            LINE line, perpendicular;
            // Starts at the logged position, so if either line equation fails the guidance line
            // has no length. Otherwise it becomes the foot of the perpendicular: for a line from
            // (0, 100) to (200, 100) and a position at (50, 40) that is (50, 100). The foot may
            // lie beyond the ends of the navigation line.
            CPoint2D f(q.x, q.y);
            if (LineEquationTwoPoints(CPoint2D(s.x, s.y), CPoint2D(e.x, e.y), line) == LINE_OK &&
                LineEquationPerpendicular(line, CPoint2D(q.x, q.y), perpendicular) == LINE_OK)
                LineEquationIntersectLines(line, perpendicular, f);
            far = CPoint(static_cast<int>(f.x), static_cast<int>(f.y));
            dc->SelectObject(&blue2);
        }
        dc->MoveTo(q);
        dc->LineTo(far);
        // On a route, a white circle marks the first target, and a second blue line leads from the
        // same logged position to m_navPosition2.
        if (m_bNavRoute)
        {
            dc->SelectStockObject(WHITE_BRUSH);
            dc->Ellipse(far.x - 5, far.y - 5, far.x + 5, far.y + 5);
            const CPoint second = Device(m_transformer, m_navPosition2);
            dc->SelectObject(&blue2);
            dc->MoveTo(q);
            dc->LineTo(second);
            dc->Ellipse(second.x - 5, second.y - 5, second.x + 5, second.y + 5);
            dc->SelectStockObject(BLACK_PEN);
        }
        // The cursor is drawn here with course and speed, and only while the speed is above zero.
        if (m_dNavSpeed > 0.0)
        {
            if (IMapGpsCursor* cursor = GetMapApp().m_pGpsCursor)
            {
                int state = 0;
                cursor->Draw(dc, m_transformer, m_rcClient, m_gpsPosition, &state, true, m_dNavCourse,
                             m_dNavSpeed);
            }
        }
    }
    dc->SelectObject(penHandle);
    dc->SelectObject(brushHandle);
}

// ---------------------------------------------------------------------------------------------
// Furniture

void CMapControl::DrawFurniture(CDC* dc, const CTransformer& transformer, const CRect& client)
{
    if (!dc)
        return;
    // Cleared on each pass because DrawCoordinateBox may return without drawing. DrawBanner reads
    // this rectangle and would otherwise make way for a box that is no longer there.
    m_rcCoordBox.SetRectEmpty();
    if (m_nControlKind == 0)
        DrawMapGrid(dc, transformer, client);
    if (m_bMeasuring)
        DrawMeasurement(dc, transformer, client);
    if (m_nControlKind != 0)
        return;
    DrawNorthArrow(dc, client.TopLeft());
    DrawMenuButton(dc);
    DrawScaleBar(dc, transformer, client);
    if (m_bAnnotationOff)
        return;
    DrawCoordinateBox(dc, transformer, client);
    DrawActiveLayerBox(dc, transformer, client);
}

void CMapControl::DrawMapGrid(CDC* dc, const CTransformer& transformer, const CRect& client)
{
    if (!m_bDisplayLimited)
        GetMapApp().m_MapGrid.Draw(dc, transformer, client);
}

// The track gives way to the navigation overlay: while m_bNavDisplay is set, it is not drawn.
void CMapControl::DrawGpsTrack(CDC* dc, const CTransformer& transformer, const CRect& client)
{
    if (m_bDisplayLimited || m_bNavDisplay)
        return;
    if (IMapGpsTrack* track = GetMapApp().m_pGpsTrack)
        track->Draw(dc, transformer, client, m_dTrackLineScale, 0);
}

void CMapControl::DrawNorthArrow(CDC* dc, CPoint corner)
{
    const int x = corner.x, y = corner.y;
    // Whitens a strip of 12 by 32 pixels so that the letter and arrow stay legible over the map.
    // DrawCoordinateBox starts 12 pixels from the left to keep clear of it.
    dc->PatBlt(x, y, 12, 32, WHITENESS);
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* old = dc->SelectObject(&pen);
    // Four points in one stroke form the letter N; the three below form an arrow with half a head.
    const POINT letter[4] = {{x + 2, y + 10}, {x + 2, y + 2}, {x + 8, y + 10}, {x + 8, y + 1}};
    dc->Polyline(letter, 4);
    const POINT arrow[3] = {{x + 2, y + 20}, {x + 8, y + 14}, {x + 8, y + 30}};
    dc->Polyline(arrow, 3);
    dc->SelectObject(old);
    m_rcNorthArrow.SetRect(x, y, 12, 32);
}

// Fills two lines for the position that belongs to the current map mode: the last manual one, the
// selected basemap point or the selected position. It returns false, with both strings untouched,
// if there is none. True may also mean that the lines hold a notice instead of coordinates.
bool CMapControl::GetCoordinateText(CString& line1, CString& line2)
{
    const CMapApp& app = GetMapApp();
    const int mode = app.GetMapMode();
    CPoint2D p;
    bool selectionCopy = false;
    // The chain both chooses the source and fills p. The empty branch is intended:
    // GetSelectedPointPosition has already written p as part of its condition.
    if (mode == 0 && app.HasLastManualPosition())
        p.Set(app.Settings().m_LastManualX, app.Settings().m_LastManualY);
    else if (mode == 1 && m_pBasemap && m_pBasemap->GetSelectedPointPosition(p))
    {
    }
    else if (mode == 4 && m_pSelection)
        selectionCopy = true;
    else
        return false;
    CGeoPosition record;
    if (selectionCopy)
        record = *m_pSelection;
    else if (!CGeoPosition::FromProjected(p.x, p.y, 0.0, record))
        return false;
    line1 = L" ";
    line2 = L" ";
    // A selected position brings its own coordinates, which count only if it is marked as
    // projected; until then p is zero. If the position can be projected, p is read again from the
    // record below.
    if (selectionCopy)
    {
        p.x = record.m_bProjected ? record.m_X : 0.0;
        p.y = record.m_bProjected ? record.m_Y : 0.0;
    }
    const int displayMode = FoundationServices().GetDisplaySettings().nCoordinateMode;
    const bool projects = CanProjectPosition(record);
    if (selectionCopy && projects)
    {
        p.x = record.m_X;
        p.y = record.m_Y;
    }
    // Without a projection the notice replaces the coordinates, with one exception: a selected
    // position shown in display mode 0 needs only its latitude and longitude, so it goes on.
    if ((!projects && !selectionCopy) || (selectionCopy && !projects && displayMode != 0))
    {
        line1 = LoadResString(IDS_MAP_NO_ZONE);
        line2 = LoadResString(IDS_MAP_CONVERSION);
        return true;
    }
    // With a display mode other than 0 and 1, both lines keep their single blank and the result is
    // still true.
    if (displayMode == 0)
    {
        line1 += FormatLatitude(record.GetLatitude(), false);
        line2 += FormatLongitude(record.GetLongitude(), false);
    }
    else if (displayMode == 1)
    {
        line1 += LoadResString(IDS_MAP_NORTHING) + FormatDistance(GridToMetres(p.y), 3, false);
        line2 += LoadResString(IDS_MAP_EASTING) + FormatDistance(GridToMetres(p.x), 3, false);
    }
    return true;
}

// Shows up to three lines, two for the position and one for the grid spacing, and draws nothing if
// there is no text. The grid line can appear alone when the coordinate setting is off or no
// position is available.
void CMapControl::DrawCoordinateBox(CDC* dc, const CTransformer&, const CRect& client)
{
    const CMapApp& app = GetMapApp();
    const bool gridShown = app.m_MapGrid.IsSpacingShown();
    if (m_bDisplayLimited || (!app.Settings().m_ShowCoordBox && !gridShown))
        return;
    m_rcMeasure.SetRectEmpty();
    CString line1, line2, text;
    if (app.Settings().m_ShowCoordBox && GetCoordinateText(line1, line2))
        text = line1 + L"\n" + line2;
    CString gridText;
    if (gridShown)
    {
        gridText =
            LoadResString(IDS_MAP_GRID) + FormatDistance(GridToMetres(app.m_MapGrid.GetSpacing()), 1, false);
        if (!text.IsEmpty())
            text += L"\n";
        text += gridText;
    }
    if (text.IsEmpty())
        return;
    CFont* oldFont = dc->SelectObject(&m_fontLabel);
    // GetTextExtent does not break lines, so each line is measured by itself for the width, while
    // the height it returns for the whole text is that of one line.
    const int w =
        std::max({dc->GetTextExtent(line1).cx, dc->GetTextExtent(line2).cx, dc->GetTextExtent(gridText).cx}) +
        3;
    const int lineHeight = dc->GetTextExtent(text).cy;
    // A filled line1 stands for both coordinate lines, since GetCoordinateText sets the two
    // together. With the grid line and a line height of 13 this gives 3 * 13 + 1 = 40.
    const int h = ((line1.IsEmpty() ? 0 : 2) + (gridText.IsEmpty() ? 0 : 1)) * lineHeight + 1;
    CRect box = client;
    box.OffsetRect(12, 2);
    box.right = box.left + w;
    box.bottom = box.top + h;
    DrawTextBox(dc, box, box, text, m_rcMeasure);
    // Kept for DrawBanner, which moves aside if it would cover this box.
    m_rcCoordBox = box;
    dc->SelectObject(oldFont);
}

// A light grey box with the text in it (left aligned, several lines); the text's rectangle is
// recorded as a box that intermediate basemap pictures leave free.
void CMapControl::DrawTextBox(CDC* dc, const CRect& box, CRect textBox, const CString& text, CRect& record)
{
    CGdiObject* oldBrush = dc->SelectStockObject(LTGRAY_BRUSH);
    dc->Rectangle(&box);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    dc->DrawText(text, &textBox, DT_NOPREFIX | DT_EXTERNALLEADING);
    dc->SetBkMode(oldMode);
    record = textBox;
    dc->SelectObject(oldBrush);
}

void CMapControl::DrawActiveLayerBox(CDC* dc, const CTransformer&, const CRect& client)
{
    const CMapApp& app = GetMapApp();
    // The grid setting alone gets past this test but draws no box: it only leads to the clearing
    // of m_rcLayerBox, and the next check then returns.
    if (m_bDisplayLimited || (!app.Settings().m_ShowBasemapLabels && !app.m_MapGrid.IsSpacingShown()))
        return;
    m_rcLayerBox.SetRectEmpty();
    const CString label = LoadResString(IDS_MAP_ACTIVE_LAYER);
    CString path;
    if (!app.Settings().m_ShowBasemapLabels || !m_pBasemap || !m_pBasemap->GetActiveLayerPath(path))
        return;
    CString name = GetFileNameFromPath(path);
    // Names of up to 20 characters stay whole. A longer one is cut to 17 plus three dots, so it
    // again has 20.
    if (name.GetLength() > 20)
        name = name.Left(17) + L"...";
    CString text;
    text.Format(L"%s%s", static_cast<LPCTSTR>(label), static_cast<LPCTSTR>(name));
    CFont* oldFont = dc->SelectObject(&m_fontLabel);
    // The size is reckoned for label and name on separate lines. The format above adds no line
    // break, so it has to come from the label's resource string.
    const int w = std::max(dc->GetTextExtent(label).cx, dc->GetTextExtent(name).cx);
    const int h = 2 * dc->GetTextExtent(text).cy + 1;
    CRect box = client;
    // These steps put the box in the lower right corner, 2 pixels from the right and bottom edges,
    // and its height and width are then measured back from there.
    box.OffsetRect(-2, 2);
    box.bottom -= 4;
    box.top = box.bottom - (h + 4);
    box.left = box.right - (w + 5);
    CRect textBox = box;
    textBox.OffsetRect(3, 0);
    // Recorded apart from the coordinate box, so that both stay free of intermediate basemap
    // pictures.
    DrawTextBox(dc, box, textBox, text, m_rcLayerBox);
    dc->SelectObject(oldFont);
}

void CMapControl::DrawBanner(CDC* dc, const CString& text, COLORREF colour)
{
    if (!dc)
        return;
    CFont* oldFont = dc->SelectObject(&m_fontBold);
    CRect r = m_rcClient;
    dc->DrawText(text, &r, DT_CALCRECT | DT_NOPREFIX);
    // Centred at the top; a text wider than the map starts left of it and the window clips both
    // ends. Where the centred banner would cover the coordinate box, it stands right of the box
    // instead, or below it when the map has no room beside it.
    r.OffsetRect((m_rcClient.Width() - r.Width()) / 2, 0);
    r.InflateRect(3, 1);
    CRect overlap;
    if (!m_rcCoordBox.IsRectEmpty() && overlap.IntersectRect(&r, &m_rcCoordBox))
    {
        // For example, text 100 wide on a map of 400 gives a banner from 147 to 253. If the
        // coordinate box ends at 160, 160 + 4 + 106 is 270 and fits, so the banner starts at 164.
        // On a map 260 wide it would not fit and goes below.
        const int gap = 4;
        if (m_rcCoordBox.right + gap + r.Width() <= m_rcClient.right)
            r.OffsetRect(m_rcCoordBox.right + gap - r.left, 0);
        else
            r.OffsetRect(0, m_rcCoordBox.bottom + gap - r.top);
    }
    CBrush brush(colour);
    CBrush* oldBrush = dc->SelectObject(&brush);
    CGdiObject* oldPen = dc->SelectStockObject(BLACK_PEN);
    dc->Rectangle(&r);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldText = dc->SetTextColor(::GetSysColor(COLOR_MENUTEXT));
    dc->DrawText(text, &r, DT_CENTER | DT_NOPREFIX);
    dc->SetTextColor(oldText);
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldFont);
    // Records where the banner finally stands, after any move.
    m_rcBanner = r;
}

void CMapControl::DrawBusyMark(CDC* dc)
{
    if (!dc)
        return;
    CFont font;
    // A negative height asks for the character height rather than the cell height. The font is
    // local, so it must be deselected before the method ends.
    font.CreateFont(-11, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, L"Tahoma");
    CFont* oldFont = dc->SelectObject(&font);
    const CString text = LoadResString(IDS_MAP_DRAWING_BASEMAP);
    CRect r = m_rcClient;
    dc->DrawText(text, &r, DT_CALCRECT | DT_NOPREFIX);
    r.OffsetRect(m_rcClient.Width() - r.Width() - 2, m_rcClient.Height() - r.Height());
    r.InflateRect(3, 1);
    // Pins the mark one pixel inside the right and bottom edges, since the widening above pushes
    // it past them: on a map 500 wide, text of 100 ends at 501 and is brought back to 499.
    r.right = m_rcClient.right - 1;
    r.bottom = m_rcClient.bottom - 1;
    // On a narrow map (the legend or the attribute list beside it) the mark would cover the
    // scale bar's unit, and the pass's picture, which leaves the scale bar alone, would leave a
    // piece of the mark there: it stands above the scale bar instead.
    CRect overlap;
    if (!m_rcScaleBar.IsRectEmpty() && overlap.IntersectRect(&r, &m_rcScaleBar))
        r.OffsetRect(0, m_rcScaleBar.top - 1 - r.bottom);
    CGdiObject* oldBrush = dc->SelectStockObject(LTGRAY_BRUSH);
    CGdiObject* oldPen = dc->SelectStockObject(NULL_PEN);
    dc->Rectangle(&r);
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldText = dc->SetTextColor(::GetSysColor(COLOR_MENUTEXT));
    dc->DrawText(text, &r, DT_CENTER | DT_NOPREFIX);
    dc->SetTextColor(oldText);
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldFont);
    m_rcLegend = r;
}

// Removes the old marker before looking at the new point, so there is no second mark when the last
// point changes and none is left over when the document is gone or has no points.
void CMapControl::MarkLastLoggedPoint()
{
    COrvaFieldDoc* doc = GetMapApp().GetActiveDoc();
    const CUdfPointRecord* last = doc ? doc->GetLastPoint() : nullptr;
    m_markers.RemoveMarker(IDB_MARKER_LAST_POINT);
    if (!last)
        return;
    m_markers.AddMarker(CGeoPosition::FromPointRecord(last), IDB_MARKER_LAST_POINT);
    m_markers.SetVisible(true);
}

void CMapControl::DrawMarkers(CDC* dc)
{
    if (m_bDisplayLimited)
        return;
    // The marker is renewed at each drawing, so it follows the last logged point without the
    // logging code having to report it here.
    MarkLastLoggedPoint();
    m_markers.Draw(dc, m_transformer, this);
}

void CMapControl::DrawRedlining(CDC* dc, const CTransformer& transformer)
{
    // Comes before either drawing below, so that this pass has not yet put any CAD or redlining
    // elements on the surface when the background is saved.
    SaveBackground();
    CMapApp& app = GetMapApp();
    if (app.m_pCadStack)
        app.m_pCadStack->Draw(dc, transformer);
    if (CCADLayer* layer = RedliningLayer(); layer && ShowsRedlining())
    {
        // The redlining layer is drawn after the CAD stack and so lies over it. PushClip and
        // PopClip must stay paired around it, or the clip would carry over into later drawing.
        PushClip(dc, transformer);
        layer->Draw(dc, transformer);
        PopClip(dc);
    }
    // This scale is static and thus shared by all elements. The drawing above uses the value it
    // finds, and the reset to 1 keeps that value from affecting the next drawing.
    CCADElement::m_nScaleBy = 1;
}
