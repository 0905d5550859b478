// Text element (type 17): font, justification, size multipliers, rotation, origin and up to 255
// 8-bit characters (Windows-1252).
#pragma once

#include "core/CString.h"
#include "dgn/CDgnDisplayElement.h"

class CDgnText2d : public CDgnDisplayElement
{
public:
    explicit CDgnText2d(CDgnFile& file) : CDgnDisplayElement(file, 17, 60) {}

    DGN_ELEMCLASSTYPE GetClassType() const override { return DGN_ELEMCLASS_TEXT2D; }
    bool IsClassTypeOf(DGN_ELEMCLASSTYPE type) override
    {
        return type == DGN_ELEMCLASS_TEXT2D || CDgnDisplayElement::IsClassTypeOf(type);
    }

    unsigned char GetFont() const { return GetByteAt(36); }
    void SetFont(unsigned char font);
    unsigned char GetJustification() const { return GetByteAt(37); }
    void SetJustification(unsigned char justification);
    double GetWidth() const;
    void SetWidth(double width);
    double GetHeight() const;
    void SetHeight(double height);
    double GetRotation() const;
    void SetRotation(double radians);
    double GetOriginX() const;
    void SetOriginX(double x);
    double GetOriginY() const;
    void SetOriginY(double y);
    CString GetText() const;
    void SetText(const char* text);

    // Text sizes: stored x 6 / (scale x 1000) master units, and back (truncated).
    static double TextSizeFromStored(std::int32_t stored, double scale);
    static std::int32_t TextSizeToStored(double value, double scale);
};
