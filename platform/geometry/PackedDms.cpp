#include "geometry/PackedDms.h"

#include <cmath>
#include <numbers>

namespace
{
// Packs a non-negative angle in degrees.
double Pack(double degrees)
{
    double whole = std::trunc(degrees);
    double minutes = (degrees - whole) * 60.0;
    double wholeMinutes = std::trunc(minutes);
    // The seconds divided by 10000, so that they land behind the two minute digits.
    double seconds = (minutes - wholeMinutes) * 0.006;
    if (seconds >= 0.0059995)
    {
        seconds = 0.0;
        wholeMinutes += 1.0;
    }
    if (wholeMinutes > 59.0)
    {
        wholeMinutes -= 60.0;
        whole += 1.0;
    }
    return whole + wholeMinutes / 100.0 + seconds;
}
} // namespace

double SignedHrToDms(double degrees)
{
    if (!std::isfinite(degrees))
        return degrees;
    return degrees < 0.0 ? -Pack(-degrees) : Pack(degrees);
}

double SignedRadToDms(double radians)
{
    return SignedHrToDms(radians * 180.0 / std::numbers::pi);
}
