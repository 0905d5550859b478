/*
 * Reads and writes the Radix-50 name at byte 32 and the level map from byte 44.
 */
#include "dgn/CDgnLibraryCell2d.h"

#include "dgn/DgnCodec.h"
#include "dgn/DgnLevelMap.h"

CString CDgnLibraryCell2d::GetName() const
{
    return DgnGetRad50Name(GetRaw32At(32));
}

void CDgnLibraryCell2d::SetName(const char* name)
{
    SetRaw32At(32, DgnPutRad50Name(name));
    SetModified();
}

bool CDgnLibraryCell2d::GetIsLevelUsed(int level) const
{
    return DgnLevelMapGet(Bytes() + 44, level);
}

void CDgnLibraryCell2d::SetIsLevelUsed(int level, bool used)
{
    // The element is marked modified only if DgnLevelMapSet returns true.
    if (DgnLevelMapSet(Bytes() + 44, level, used))
        SetModified();
}
