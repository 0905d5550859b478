/*
 * Edits the vertices of non-curve elements, eight bytes each from byte 38 with X before Y.
 * SetVertexCount has to make room before a new vertex can be set.
 */
#include "dgn/CDgnLineString2d.h"

bool CDgnLineString2d::IsClassTypeOf(DGN_ELEMCLASSTYPE type)
{
    return type == DGN_ELEMCLASS_LINESTRING2D || CDgnDisplayElement::IsClassTypeOf(type);
}

void CDgnLineString2d::SetVertexCount(short count)
{
    if (IsCurve() || count < 0)
        return;
    const int old = static_cast<short>(GetWordAt(36));
    if (count == old)
        return;
    // The resize comes before the count is written, so a result of too large leaves the old count
    // in place.
    if (ResizeElementBuffer(GetAttributeIndex() * 2, 38, old * 8, count * 8) == kResizeTooLarge)
        return;
    // New vertices start at zero: going from 2 to 5 clears bytes 54 to 77.
    for (int b = 38 + old * 8; b < 38 + count * 8; ++b)
        SetByteAt(static_cast<unsigned>(b), 0);
    SetWordAt(36, static_cast<std::uint16_t>(count));
    SetModified();
}

void CDgnLineString2d::SetVertexX(short index, double x)
{
    if (IsCurve() || index < 0 || index >= StoredVertexCount())
        return;
    SetRaw32At(38 + 8u * static_cast<unsigned>(index), static_cast<std::uint32_t>(PutXLong(x)));
    SetModified();
}

void CDgnLineString2d::SetVertexY(short index, double y)
{
    if (IsCurve() || index < 0 || index >= StoredVertexCount())
        return;
    SetRaw32At(42 + 8u * static_cast<unsigned>(index), static_cast<std::uint32_t>(PutYLong(y)));
    SetModified();
}
