// Line element (type 3): two end points, positions in master units.
#pragma once

#include "dgn/CDgnDisplayElement.h"

// The end points are four 32-bit integers at bytes 36, 40, 44 and 48, so they end at byte 52, the
// number given to the base constructor. The getters read the element's bytes on each call.
class CDgnLine2d : public CDgnDisplayElement
{
public:
    explicit CDgnLine2d(CDgnFile& file) : CDgnDisplayElement(file, 3, 52) {}

    DGN_ELEMCLASSTYPE GetClassType() const override { return DGN_ELEMCLASS_LINE2D; }
    bool IsClassTypeOf(DGN_ELEMCLASSTYPE type) override
    {
        return type == DGN_ELEMCLASS_LINE2D || CDgnDisplayElement::IsClassTypeOf(type);
    }

    // The raw value is cast to signed before the conversion, so a stored position below zero keeps
    // its sign.
    double GetStartX() const { return GetXCoord(static_cast<std::int32_t>(GetRaw32At(36))); }
    double GetStartY() const { return GetYCoord(static_cast<std::int32_t>(GetRaw32At(40))); }
    double GetEndX() const { return GetXCoord(static_cast<std::int32_t>(GetRaw32At(44))); }
    double GetEndY() const { return GetYCoord(static_cast<std::int32_t>(GetRaw32At(48))); }
    void SetStartX(double x) { SetPos(36, static_cast<std::uint32_t>(PutXLong(x))); }
    void SetStartY(double y) { SetPos(40, static_cast<std::uint32_t>(PutYLong(y))); }
    void SetEndX(double x) { SetPos(44, static_cast<std::uint32_t>(PutXLong(x))); }
    void SetEndY(double y) { SetPos(48, static_cast<std::uint32_t>(PutYLong(y))); }

private:
    // Keeps each coordinate write paired with the modified mark for the four setters.
    void SetPos(unsigned offset, std::uint32_t raw)
    {
        SetRaw32At(offset, raw);
        SetModified();
    }
};
