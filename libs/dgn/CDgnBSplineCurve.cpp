#include "dgn/CDgnBSplineCurve.h"

#include "dgn/CDgnBSplineKnot.h"
#include "dgn/CDgnBSplinePole.h"

short CDgnBSplineCurve::GetNum_poles() const
{
    short n = static_cast<short>(GetWordAt(44));
    if (n < 0)
        n = 0;
    for (unsigned i = 0; i < GetNumSubElems(); ++i)
    {
        CDgnElement* c = GetSubElem(i);
        if (c->Type() == 21 && c->GetClassType() == DGN_ELEMCLASS_BSPLINE)
        {
            const short held = static_cast<CDgnBSplinePole*>(c)->GetNumVertices();
            return n < held ? n : held;
        }
    }
    return n;
}

short CDgnBSplineCurve::GetNum_knots() const
{
    short n = static_cast<short>(GetWordAt(46));
    if (n < 0)
        n = 0;
    for (unsigned i = 0; i < GetNumSubElems(); ++i)
    {
        CDgnElement* c = GetSubElem(i);
        if (c->Type() == 26 && c->GetClassType() == DGN_ELEMCLASS_BSPLINE)
        {
            const int held = static_cast<CDgnBSplineKnot*>(c)->GetCapacity();
            return static_cast<short>(n < held ? n : held);
        }
    }
    return n;
}

double CDgnBSplineCurve::SplineBlend(int i, int k, const long* u, double t)
{
    if (k == 1)
        return (static_cast<double>(u[i]) <= t && t < static_cast<double>(u[i + 1])) ? 1.0 : 0.0;
    const bool lowFlat = u[i + k - 1] == u[i];
    const bool highFlat = u[i + k] == u[i + 1];
    if (lowFlat && highFlat)
        return 0.0;
    if (lowFlat)
        return (static_cast<double>(u[i + k]) - t) / static_cast<double>(u[i + k] - u[i + 1]) *
               SplineBlend(i + 1, k - 1, u, t);
    if (highFlat)
        return (t - static_cast<double>(u[i])) / static_cast<double>(u[i + k - 1] - u[i]) *
               SplineBlend(i, k - 1, u, t);
    return (t - static_cast<double>(u[i])) / static_cast<double>(u[i + k - 1] - u[i]) *
               SplineBlend(i, k - 1, u, t) +
           (static_cast<double>(u[i + k]) - t) / static_cast<double>(u[i + k] - u[i + 1]) *
               SplineBlend(i + 1, k - 1, u, t);
}
