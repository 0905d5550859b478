// libFuzzer target over the two WM_COPYDATA records that other programs send to the main frame:
// the satellite table and the position record. The input's first byte chooses the record; the
// rest, cut or padded with zero bytes to the record's size, is the record. The whole input is
// also given to both parsers as it stands (every other size is refused).
#include "shell/CopyDataRecords.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CGPSData fix;
    CString text;
    ParseCopyDataSatellites(data, size, fix);
    ParseCopyDataPosition(data, size, 1.5, fix, text);
    if (size == 0)
        return 0;
    const bool table = (data[0] & 1) != 0;
    std::vector<unsigned char> record(table ? kCopyDataSatelliteTableSize : kCopyDataPositionSize, 0);
    std::memcpy(record.data(), data + 1, std::min(record.size(), size - 1));
    CGPSData copy = fix;
    if (table)
    {
        if (ParseCopyDataSatellites(record.data(), record.size(), copy) == CopyDataResult::Position)
            for (const auto& s : copy.m_Satellites)
                (void)s.m_nPRN;
    }
    else if (ParseCopyDataPosition(record.data(), record.size(), 0.0, copy, text) == CopyDataResult::Text)
    {
        if (text.GetLength() > kCopyDataTextChars)
            __builtin_trap();
    }
    return 0;
}
