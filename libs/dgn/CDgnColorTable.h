// Colour table (type 5 on level 1): 256 entries of red, green and blue, the palette in which the
// colour index of every graphic element is looked up.
#pragma once

#include "dgn/CDgnDisplayElement.h"

class CDgnColorTable : public CDgnDisplayElement
{
public:
    explicit CDgnColorTable(CDgnFile& file) : CDgnDisplayElement(file, 5, 1062) { SetLevel(1); }

    DGN_ELEMCLASSTYPE GetClassType() const override { return DGN_ELEMCLASS_COLORTABLE; }
    bool IsClassTypeOf(DGN_ELEMCLASSTYPE type) override
    {
        return type == DGN_ELEMCLASS_COLORTABLE || CDgnDisplayElement::IsClassTypeOf(type);
    }

    // Red in the low byte, then green, then blue; 0 for an index outside 0-255.
    std::uint32_t GetRGB(unsigned index);
    void SetRGB(unsigned index, std::uint32_t color);
};
