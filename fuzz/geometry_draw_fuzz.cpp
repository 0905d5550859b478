// Outside input through the drawing layers: the bytes as a redlining layer file. A file that
// loads must save again, load again to the same bytes, and draw without harm into a small picture
// over its own extents.
#include "geometry/draw/CCADLayer.h"
#include "geometry/draw/CTransformer.h"
#include "ui/Gdi.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CCADLayer layer;
    if (!layer.LoadFromBuffer(data, size))
        return 0;
    std::vector<unsigned char> first, second;
    if (!layer.SaveToBuffer(first))
        std::abort();
    CCADLayer again;
    if (!again.LoadFromBuffer(first.data(), first.size()) || !again.SaveToBuffer(second) || first != second)
        std::abort();

    CRect2D extents;
    CTransformer view(true);
    if (!layer.GetExtents(extents) || !view.ZoomToFit(CRect(0, 0, 48, 48), extents.m_dMinX, extents.m_dMaxX,
                                                      extents.m_dMinY, extents.m_dMaxY))
        view.Reset(CRect(0, 0, 48, 48), 0, 100, 0, 100);
    CDC dc;
    CBitmap bitmap;
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateBitmap(48, 48, 1, 32, nullptr);
    CBitmap* old = dc.SelectObject(&bitmap);
    layer.SetVisible(true);
    layer.Draw(view, &dc);
    layer.SetSelection(layer.HitTest(view.GetCenterWorld(), view.GetPixelSize() * 4));
    layer.DrawSelection(view, &dc);
    CUIntArray ids;
    layer.Find(view.GetClipRect(), ids);
    dc.SelectObject(old);
    return 0;
}
