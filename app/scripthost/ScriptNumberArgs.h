// How the program's script functions read their arguments: numbers used as integers are
// truncated toward zero; values beyond the integer's range (and not-a-number) are held at a
// defined value instead of overflowing.
#pragma once

#include "basic/CBasicVariable.h"

#include <cmath>
#include <cstdint>

namespace scriptargs
{
// Truncated toward zero and held within the signed 32-bit range; not-a-number gives 0.
inline std::int32_t ToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    value = std::trunc(value);
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

// Truncated toward zero and taken modulo 2^32, so a negative number keeps its two's-complement
// bits (-1 is 0xFFFFFFFF); values beyond the 64-bit range are held at its ends.
inline std::uint32_t ToUInt32(double value)
{
    if (std::isnan(value))
        return 0;
    value = std::trunc(value);
    std::int64_t wide = 0;
    if (value >= 9.2e18)
        wide = INT64_MAX;
    else if (value <= -9.2e18)
        wide = INT64_MIN;
    else
        wide = static_cast<std::int64_t>(value);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide));
}

inline std::int32_t IntArg(const CBasicVariable& value)
{
    return ToInt32(value.GetNumberValue());
}

inline std::uint32_t UIntArg(const CBasicVariable& value)
{
    return ToUInt32(value.GetNumberValue());
}

// The number -1 that script functions give for missing arguments and failures.
inline CBasicVariable Failed()
{
    return CBasicVariable(-1.0);
}
} // namespace scriptargs
