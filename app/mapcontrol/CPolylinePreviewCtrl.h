// A small window that shows a few polylines (map units), each with its own pen, scaled to fit:
// the map tools preview a geometric operation in it (the source and the result).
#pragma once

#include "geometry/CPolyline.h"
#include "geometry/CRect2D.h"
#include "geometry/draw/CTransformer.h"
#include "ui/Gdi.h"
#include "ui/Wnd.h"

#include <cstdint>
#include <vector>

class CPolylinePreviewCtrl : public CWnd
{
public:
    struct CPreviewItem
    {
        CPolyline line;
        COLORREF penColour = 0;
        COLORREF fillColour = 0;
        bool vertexSquares = true;
        int penWidth = 1;
        int penStyle = 0;
    };

    CPolylinePreviewCtrl() = default;
    ~CPolylinePreviewCtrl() override;

    bool AddPolyline(const CPolyline& line);
    bool GetPolyline(int index, CPolyline& line) const;
    bool SetPolyline(int index, const CPolyline& line);
    // The item's vertex count; 0xFFFFFFFF for a bad index.
    std::uint32_t GetPointCount(int index) const;
    bool SetItemStyle(int index, COLORREF pen, COLORREF fill, int width, int style);
    bool SetItemFlag(int index, bool vertexSquares);
    bool GetExtents(CRect2D& rect) const;
    // Fits the union of the items, grown by 5 % on every side, into the window.
    bool FitToExtents();
    const CTransformer& GetTransformer() const { return m_transformer; }

    void OnDraw(CDC* dc);

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    void DrawItem(CDC* dc, const CPreviewItem& item);
    bool Valid(int index) const { return index >= 0 && index < static_cast<int>(m_items.size()); }

    std::vector<CPreviewItem*> m_items;
    CTransformer m_transformer{true};
};
