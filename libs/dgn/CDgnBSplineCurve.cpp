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

std::vector<long> CDgnBSplineCurve::GetStoredKnotVector(int order) const
{
    const int poles = GetNum_poles();
    const int stored = GetNum_knots();
    if (stored == 0 || IsClosed() || order < 1 || stored != poles - order)
        return {};
    // The last knot component counts, as the last pole component does for the drawing.
    const CDgnBSplineKnot* knots = nullptr;
    for (unsigned i = 0; i < GetNumSubElems(); ++i)
    {
        CDgnElement* c = GetSubElem(i);
        if (c && c->Type() == 26 && c->GetClassType() == DGN_ELEMCLASS_BSPLINE)
            knots = static_cast<const CDgnBSplineKnot*>(c);
    }
    if (!knots || knots->GetCapacity() < stored)
        return {};
    std::vector<long> vector(static_cast<size_t>(poles + order), 0);
    long previous = 0;
    for (int i = 0; i < stored; ++i)
    {
        const long knot = knots->GetKnot(i);
        if (knot < previous || knot > kKnotScale)
            return {};
        vector[static_cast<size_t>(order + i)] = knot;
        previous = knot;
    }
    for (int i = poles; i < poles + order; ++i)
        vector[static_cast<size_t>(i)] = kKnotScale;
    return vector;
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
