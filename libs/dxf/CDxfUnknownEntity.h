// Stands in for every entity kind the library has no class for: its Read passes over the
// entity's pairs and keeps nothing.
#pragma once

#include "dxf/CDxfEntity.h"

class CDxfUnknownEntity : public CDxfEntity
{
public:
    CDxfUnknownEntity() = default;
    CDxfUnknownEntity(const CDxfUnknownEntity& other) = default;
    CDxfUnknownEntity& operator=(const CDxfUnknownEntity& other) = default;
    ~CDxfUnknownEntity() override = default;

    DXF_ENTITY_TYPE GetType() const override { return DXF_UNKNOWN; }
    // Reads up to and including the next code line 0; a code line that is not a number leaves
    // the previous code in force.
    BOOL Read(CTextFile& file) override;
    BOOL Write(CTextFile&) override { return TRUE; }
    void Print() override {}

    // The same skipping as Read, for callers without an object.
    static BOOL Skip(CTextFile& file);

    Tools m_UnknownTools;
};
