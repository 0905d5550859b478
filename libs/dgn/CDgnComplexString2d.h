// Header of a complex chain (type 12) or complex shape (type 14); its components follow it in the
// file and are held as the header's component list.
#pragma once

#include "dgn/CDgnDisplayElement.h"

class CDgnComplexString2d : public CDgnDisplayElement
{
public:
    CDgnComplexString2d(CDgnFile& file, bool chain);

    DGN_ELEMCLASSTYPE GetClassType() const override { return DGN_ELEMCLASS_COMPLEXSTRING2D; }
    bool IsClassTypeOf(DGN_ELEMCLASSTYPE type) override
    {
        return type == DGN_ELEMCLASS_COMPLEXSTRING2D || CDgnDisplayElement::IsClassTypeOf(type);
    }

    unsigned short GetTotalLength() const { return GetWordAt(36); }
    unsigned short GetNumElements() const { return GetWordAt(38); }
};
