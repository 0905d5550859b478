/*
 * Passes over an entity's code and value lines without storing them, which CDxfPolyline::Read also
 * uses to get past SEQEND.
 */
#include "dxf/CDxfUnknownEntity.h"

#include "geometry/CTextFile.h"

BOOL CDxfUnknownEntity::Read(CTextFile& file)
{
    return Skip(file);
}

BOOL CDxfUnknownEntity::Skip(CTextFile& file)
{
    CString line;
    // Starts at a value other than 0, so that an unreadable first code line does not end the
    // skipping.
    LONG code = 1;
    for (;;)
    {
        if (!file.ReadString(line))
            return FALSE;
        LONG parsed = 0;
        if (Tools::ParseLong(static_cast<LPCTSTR>(line), parsed))
            code = parsed;
        if (code == 0)
            return TRUE;
        if (!file.ReadString(line))
            return FALSE;
    }
}
