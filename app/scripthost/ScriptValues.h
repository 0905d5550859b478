// Small helpers shared by the script function families: reading arguments as the calling
// convention asks (whole numbers by truncation toward zero), and the usual results.
#pragma once

#include "basic/COrvaBasic.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace scriptvalues
{
// The number -1 (a real), the usual failure result.
inline CBasicVariable Failure()
{
    return CBasicVariable(-1.0);
}

// The unset value: nothing found.
inline CBasicVariable Unset()
{
    return CBasicVariable();
}

// A number truncated toward zero to a signed 32-bit integer, as the interpreter converts one.
inline long TruncToLong(double d)
{
    return BasicTruncToLong(d);
}

// A number truncated toward zero to an unsigned 32-bit integer, taken modulo 2^32 as the
// conversion of a negative id does on the handheld; NaN and infinities give 0.
inline std::uint32_t TruncToUnsigned(double d)
{
    if (!std::isfinite(d))
        return 0;
    const double t = std::trunc(d);
    const double m = std::fmod(t, 4294967296.0);
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(m < 0 ? m + 4294967296.0 : m));
}

inline long ArgLong(const CBasicVarArray& args, std::size_t i)
{
    return TruncToLong(args[i].GetNumberValue());
}

inline std::uint32_t ArgUnsigned(const CBasicVarArray& args, std::size_t i)
{
    return TruncToUnsigned(args[i].GetNumberValue());
}

inline double ArgNumber(const CBasicVarArray& args, std::size_t i)
{
    return args[i].GetNumberValue();
}

// A value's item i as a number / as text, whatever its current item.
inline double ItemNumber(const CBasicVariable& v, int i)
{
    return v.GetItem(i).GetDoubleValue();
}
} // namespace scriptvalues
