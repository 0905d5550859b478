#include "dgn/CDgnBSplineKnot.h"

int CDgnBSplineKnot::GetCapacity() const
{
    // Values of 4 bytes from byte 36 up to the element's end.
    const int bytes = GetSize() * 2;
    return bytes > 36 ? (bytes - 36) / 4 : 0;
}

long CDgnBSplineKnot::GetKnot(int index) const
{
    if (index < 0 || index >= GetCapacity())
        return 0;
    return GetLongAt(36 + 4u * static_cast<unsigned>(index));
}
