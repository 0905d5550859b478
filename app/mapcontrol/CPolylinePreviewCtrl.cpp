/*
 * Draws a set of polylines in a small framed window, scaled to fit. Each line is copied into an
 * item the control owns, and callers then address it by its index, in the order of adding, to
 * change its points or style. Painting fits the view to the combined extents if no valid transform
 * exists yet, then draws the items in the same order, so later ones lie on top.
 */
#include "mapcontrol/CPolylinePreviewCtrl.h"

BEGIN_MESSAGE_MAP(CPolylinePreviewCtrl, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

CPolylinePreviewCtrl::~CPolylinePreviewCtrl()
{
    // The list holds owning raw pointers, allocated in AddPolyline.
    for (CPreviewItem* item : m_items)
        delete item;
    m_items.clear();
}

bool CPolylinePreviewCtrl::AddPolyline(const CPolyline& line)
{
    auto* item = new CPreviewItem;
    item->line = line;
    m_items.push_back(item);
    return true;
}

bool CPolylinePreviewCtrl::GetPolyline(int index, CPolyline& line) const
{
    if (!Valid(index))
        return false;
    line = m_items[static_cast<size_t>(index)]->line;
    return true;
}

bool CPolylinePreviewCtrl::SetPolyline(int index, const CPolyline& line)
{
    if (!Valid(index))
        return false;
    m_items[static_cast<size_t>(index)]->line = line;
    return true;
}

std::uint32_t CPolylinePreviewCtrl::GetPointCount(int index) const
{
    // An invalid index gives the largest 32-bit value, which keeps it apart from a line with no
    // points.
    return Valid(index) ? static_cast<std::uint32_t>(m_items[static_cast<size_t>(index)]->line.GetNumPoints())
                        : 0xFFFFFFFFu;
}

bool CPolylinePreviewCtrl::SetItemStyle(int index, COLORREF pen, COLORREF fill, int width, int style)
{
    if (!Valid(index))
        return false;
    CPreviewItem& item = *m_items[static_cast<size_t>(index)];
    item.penColour = pen;
    item.fillColour = fill;
    item.penWidth = width;
    item.penStyle = style;
    return true;
}

bool CPolylinePreviewCtrl::SetItemFlag(int index, bool vertexSquares)
{
    if (!Valid(index))
        return false;
    m_items[static_cast<size_t>(index)]->vertexSquares = vertexSquares;
    return true;
}

bool CPolylinePreviewCtrl::GetExtents(CRect2D& rect) const
{
    bool any = false;
    for (const CPreviewItem* item : m_items)
    {
        CRect2D r;
        if (!item->line.GetExtents(r))
            continue;
        // The first usable extent is taken as it stands, since rect holds nothing meaningful
        // before it. After that the union grows: x from 0 to 10 and x from 5 to 20 give 0 to 20.
        // Lines without extents are passed over, and false means none had any.
        if (!any)
            rect = r;
        else
            rect.Set(std::min(rect.GetMinX(), r.GetMinX()), std::max(rect.GetMaxX(), r.GetMaxX()),
                     std::min(rect.GetMinY(), r.GetMinY()), std::max(rect.GetMaxY(), r.GetMaxY()));
        any = true;
    }
    return any;
}

bool CPolylinePreviewCtrl::FitToExtents()
{
    CRect2D extents;
    if (!GetExtents(extents))
        return false;
    // Leaves a margin so that lines do not touch the frame: an extent of 200 by 100 is inflated by
    // 10 and 5.
    extents.InflateRect(0.05 * extents.GetWidth(), 0.05 * extents.GetHeight());
    CRect client;
    if (IsWindow())
        GetClientRect(&client);
    return m_transformer.ZoomToFit(client, extents);
}

void CPolylinePreviewCtrl::OnPaint()
{
    CPaintDC dc(this);
    OnDraw(&dc);
}

void CPolylinePreviewCtrl::OnDraw(CDC* dc)
{
    // Fits only while the transform is invalid, so an existing scale is kept from one paint to the
    // next; a caller wanting a new fit calls FitToExtents.
    if (!m_transformer.IsValid())
        FitToExtents();
    CRect client;
    GetClientRect(&client);
    client.DeflateRect(1, 1);
    CGdiObject* oldBrush = dc->SelectStockObject(WHITE_BRUSH);
    CGdiObject* oldPen = dc->SelectStockObject(BLACK_PEN);
    dc->Rectangle(client);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
    for (const CPreviewItem* item : m_items)
    {
        CPen pen(item->penStyle, item->penWidth, item->penColour);
        // Declared outside the condition so that the brush outlives its selection into the device
        // context.
        CBrush brush;
        CGdiObject* previousBrush = nullptr;
        if (item->line.IsClosed())
        {
            brush.CreateSolidBrush(item->fillColour);
            previousBrush = dc->SelectObject(&brush);
        }
        CGdiObject* previousPen = dc->SelectObject(&pen);
        DrawItem(dc, *item);
        // The old pen and brush go back before the local ones are destroyed, as GDI objects must
        // not be deleted while selected.
        dc->SelectObject(previousPen);
        if (previousBrush)
            dc->SelectObject(previousBrush);
    }
}

void CPolylinePreviewCtrl::DrawItem(CDC* dc, const CPreviewItem& item)
{
    const int n = item.line.GetNumPoints();
    // A single point makes no segment, so nothing is drawn for it, not even its vertex square.
    if (n < 2)
        return;
    std::vector<POINT> points(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        points[static_cast<size_t>(i)] = m_transformer.WorldToDevice(item.line.GetPoint(i));
        if (item.vertexSquares)
        {
            const POINT& p = points[static_cast<size_t>(i)];
            // GDI leaves out the right and bottom edges: a vertex at x = 100 gets a square over
            // pixels 97 to 102. The squares come before the line, which therefore runs over them.
            dc->Rectangle(p.x - 3, p.y - 3, p.x + 3, p.y + 3);
        }
    }
    dc->Polyline(points.data(), n);
}
