/*
 * Locates 104-byte level-name records from byte 42; index 1 needs bytes 146 to 249 to exist.
 */
#include "dgn/CDgnMSNames.h"

const MS_level_name* CDgnMSNames::GetLevelName(unsigned short index) const
{
    if (index >= GetNumNames())
        return nullptr;
    const unsigned end = 42u + 104u * (index + 1u);
    if (end > GetSize() * 2u || end > kBufferBytes)
        return nullptr;
    return reinterpret_cast<const MS_level_name*>(Bytes() + 42 + 104u * index);
}
