#include "dgn/CDgnBSplineWeight.h"

long CDgnBSplineWeight::GetWeight(int index) const
{
    if (index < 0 || index >= (GetSize() * 2 > 36 ? (GetSize() * 2 - 36) / 4 : 0))
        return 0;
    return GetLongAt(36 + 4u * static_cast<unsigned>(index));
}
