// Level-name table (type 66 on level 6): a counted list of 104-byte level-name records.
#pragma once

#include "dgn/CDgnDisplayElement.h"

class CDgnMSNames : public CDgnDisplayElement
{
public:
    explicit CDgnMSNames(CDgnFile& file) : CDgnDisplayElement(file, 66, 958) { SetLevel(6); }

    DGN_ELEMCLASSTYPE GetClassType() const override { return DGN_ELEMCLASS_MSNAMES; }
    bool IsClassTypeOf(DGN_ELEMCLASSTYPE type) override
    {
        return type == DGN_ELEMCLASS_MSNAMES || CDgnDisplayElement::IsClassTypeOf(type);
    }

    unsigned short GetType() const { return GetWordAt(38); }
    unsigned short GetNumNames() const { return GetWordAt(40); }
    // The record of a name, or null when the index is past the names the element really holds.
    const MS_level_name* GetLevelName(unsigned short index) const;
};
