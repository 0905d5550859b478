// The conversion of DGN elements into basemap elements: lines, line strings, shapes and curves,
// B-spline curves, complex chains and shapes, ellipses, arcs, texts, text nodes, cells and the
// colour table.
#include "basemap/CDgnBasemapFile.h"

#include "basemap/CBasemapElement.h"

#include "dgn/CDgnArc2d.h"
#include "dgn/CDgnBSplineCurve.h"
#include "dgn/CDgnColorTable.h"
#include "dgn/CDgnComplexString2d.h"
#include "dgn/CDgnDisplayElement.h"
#include "dgn/CDgnEllipse2d.h"
#include "dgn/CDgnLine2d.h"
#include "dgn/CDgnLineString2d.h"
#include "dgn/CDgnText2d.h"
#include "dgn/CDgnTextNode2d.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// The angle arithmetic of the conversion uses pi to ten decimals.
const double kPi = 3.1415926535;
// One degree in radians, the spacing of the points on ellipses and arcs: a quarter turn gets about
// 90 of them.
const double kStep = kPi / 180.0;
const double kDegreesPerRadian = 57.29577951471995;
// An absolute distance, not scaled to the size of the coordinates. Near 100000 neighbouring
// doubles already lie about 1.5e-11 apart, so there only identical values count as the same.
const double kClosure = 1e-12;
// Order 3 is a curve of degree 2: each point is a blend of at most three poles.
const int kSplineOrder = 3;

// Compares each axis on its own; a coordinate that is not a number fails the test, so such an
// outline counts as open.
bool SameEnds(double x0, double y0, double x1, double y1)
{
    return std::fabs(x0 - x1) < kClosure && std::fabs(y0 - y1) < kClosure;
}

// The caller owns the new element. Both kinds take their points through the common base class, so
// the converters fill them alike and only this choice decides between area and line.
CBasemapVertexElement* NewOutline(bool closed)
{
    if (closed)
        return new CBasemapStyledRegion;
    return new CBasemapStyledLine;
}

// The points of a rotated ellipse: the rotation's sine and cosine are taken once.
struct EllipseFrame
{
    // The semi-axes along the ellipse's own x and y, the centre, and the cosine and sine of the
    // rotation, which is given in radians.
    double a, b, cx, cy, cr, sr;
    EllipseFrame(double a_, double b_, double r, double cx_, double cy_)
        : a(a_), b(b_), cx(cx_), cy(cy_), cr(std::cos(r)), sr(std::sin(r))
    {
    }
    // Takes the cosine and sine of the parameter, not the angle, so that Sample can step them
    // cheaply. With a = 2, b = 1 and a quarter turn of rotation (cr = 0, sr = 1), the parameter 0
    // gives (cx, cy + 2).
    CPoint2D At(double cosT, double sinT) const
    {
        const double x = a * cosT;
        const double y = b * sinT;
        return CPoint2D(x * cr - y * sr + cx, y * cr + x * sr + cy);
    }
    // Adds the points at t = from, from + step, ... while t < to (t by repeated addition); the
    // cosine and sine of t advance by the rotation of one step instead of being taken anew.
    bool Sample(CBasemapVertexElement& made, double from, double to) const
    {
        const double cs = std::cos(kStep), ss = std::sin(kStep);
        double c = std::cos(from), s = std::sin(from);
        // The end is excluded: 0 to 90 degrees gives points at about 0, 1, ... 89, and from equal
        // to or above to gives none.
        for (double t = from; t < to; t += kStep)
        {
            const CPoint2D p = At(c, s);
            if (!made.AddPoint(p.x, p.y))
                return false;
            // The addition formulas for one step more. The new cosine waits in next because the
            // sine on the following line still needs the old one.
            const double next = c * cs - s * ss;
            s = s * cs + c * ss;
            c = next;
        }
        return true;
    }
};
} // namespace

// Must run after the element is made and before it is handed out; the cast below holds only for
// display elements, hence the test ahead of it.
void CDgnBasemapFile::ApplyStyle(CBasemapElement* made, CDgnElement* from) const
{
    if (!made || !from->IsDisplayElement())
        return;
    // One word holds all three: bits 0 to 2 the line style, bits 3 to 7 the width, bits 8 to 15
    // the colour number. 0x0A1A gives style 2, width 3 and colour 10.
    const uint16_t symbology = static_cast<CDgnDisplayElement*>(from)->DH()->symb;
    made->SetColor(m_colorTable[(symbology >> 8) & 0xFF]);
    made->SetLineStyle(symbology & 0x07);
    made->SetLineWidth(static_cast<uint16_t>((symbology >> 3) & 0x1F));
}

// Components of a cell are left out here, since ConvertCell adds the box of the whole group once
// its counter is back down.
void CDgnBasemapFile::AddExtents(CBasemapElement* made)
{
    if (!made || IsInsideCell())
        return;
    CBoundingBox box;
    m_extents.Include(made->GetExtents(box));
}

CBasemapElement* CDgnBasemapFile::ConvertElement(CDgnElement* element)
{
    // The components of cells and complex elements come through here as well, so one with this bit
    // set is dropped from its parent too.
    if (!element || (element->EH()->type & 0x80) != 0)
        return nullptr;
    // The converters cast without checking, so each class must be paired with the converter that
    // expects it.
    switch (element->GetClassType())
    {
    case DGN_ELEMCLASS_LINE2D:
        return ConvertLine(element);
    case DGN_ELEMCLASS_LINESTRING2D:
        return ConvertLineString(element);
    case DGN_ELEMCLASS_BSPLINE:
        return ConvertBSpline(element);
    case DGN_ELEMCLASS_COMPLEXSTRING2D:
        return ConvertComplex(element);
    case DGN_ELEMCLASS_ELLIPSE2D:
        return ConvertEllipse(element);
    case DGN_ELEMCLASS_ARC2D:
        return ConvertArc(element);
    case DGN_ELEMCLASS_TEXT2D:
        return ConvertText(element);
    case DGN_ELEMCLASS_TEXTNODE2D:
        return ConvertTextNode(element);
    case DGN_ELEMCLASS_CELL2D:
        return ConvertCell(element);
    case DGN_ELEMCLASS_COLORTABLE:
    {
        // Replaces the colours for elements converted from now on; those already made keep theirs.
        // The null result makes ReadNextElement go on to the next element.
        auto* table = static_cast<CDgnColorTable*>(element);
        for (unsigned i = 0; i < 256; ++i)
            m_colorTable[i] = table->GetRGB(i);
        return nullptr;
    }
    default:
        return nullptr;
    }
}

CBasemapElement* CDgnBasemapFile::ConvertLine(CDgnElement* element)
{
    auto* line = static_cast<CDgnLine2d*>(element);
    auto* made = new CBasemapStyledLine;
    made->ReservePoints(2);
    made->AddPoint(line->GetStartX(), line->GetStartY());
    made->AddPoint(line->GetEndX(), line->GetEndY());
    ApplyStyle(made, element);
    AddExtents(made);
    return made;
}

CBasemapElement* CDgnBasemapFile::ConvertLineString(CDgnElement* element)
{
    auto* string = static_cast<CDgnLineString2d*>(element);
    const short n = string->GetNumVertices();
    bool closed = false;
    // Only three or more vertices can close: a string of two equal points stays a line and does
    // not become a region without area.
    if (n > 2)
        closed = SameEnds(string->GetVertexX(0), string->GetVertexY(0),
                          string->GetVertexX(static_cast<short>(n - 1)),
                          string->GetVertexY(static_cast<short>(n - 1)));
    // An open element of type 11 needs at least six vertices to be drawn; with fewer it yields
    // nothing. From six on, all its vertices are joined by straight pieces.
    if (!closed && element->Type() == 11 && n <= 5)
        return nullptr;
    std::unique_ptr<CBasemapVertexElement> made(NewOutline(closed));
    // The outline is held by a unique_ptr until release, so a failed reservation or point frees
    // the half-built element and the reader passes on.
    if (!made->ReservePoints(n > 0 ? static_cast<uint32_t>(n) : 0u))
        return nullptr;
    for (short i = 0; i < n; ++i)
        if (!made->AddPoint(string->GetVertexX(i), string->GetVertexY(i)))
            return nullptr;
    ApplyStyle(made.get(), element);
    AddExtents(made.get());
    return made.release();
}

CBasemapElement* CDgnBasemapFile::ConvertBSpline(CDgnElement* element)
{
    // The pole element shares the B-spline class and so can be dispatched here as well; it is no
    // CDgnBSplineCurve, and the cast below would be wrong for it.
    if (element->Type() != 27)
        return nullptr;
    auto* curve = static_cast<CDgnBSplineCurve*>(element);
    CDgnLineString2d* poles = nullptr;
    for (unsigned i = 0; i < element->GetNumSubElems(); ++i)
    {
        CDgnElement* component = element->GetSubElem(i);
        // The pole element is a line string of the B-spline class.
        if (component && component->Type() == 21)
            if (auto* string = dynamic_cast<CDgnLineString2d*>(component))
                poles = string;
    }
    // The number of poles comes from the curve element, their positions from the line string found
    // among its components; both are needed.
    const int count = curve->GetNum_poles();
    if (count < 1 || !poles)
        return nullptr;
    std::unique_ptr<CBasemapVertexElement> made(NewOutline(curve->IsClosed()));
    std::vector<CPoint2D> pole(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        pole[static_cast<size_t>(i)] =
            CPoint2D(poles->GetVertexX(static_cast<short>(i)), poles->GetVertexY(static_cast<short>(i)));
    if (count < kSplineOrder)
    {
        // Too few poles for a quadratic curve: the polyline of the poles.
        if (!made->SetVertices(pole.data(), static_cast<uint32_t>(count)))
            return nullptr;
    }
    else
    {
        // The open uniform knot vector of P + 3 entries; stored knots are not used.
        std::vector<long> knots(static_cast<size_t>(count + kSplineOrder));
        // For 5 poles the 8 knots are 0 0 0 1 2 3 3 3. The threefold ends make the curve start at
        // the first pole and finish at the last.
        for (int j = 0; j < count + kSplineOrder; ++j)
            knots[static_cast<size_t>(j)] = j < kSplineOrder ? 0 : (j <= count - 1 ? j - 2 : count - 2);
        // For 5 poles this is 25 points: t runs from 0 to 3 in 24 steps of 0.125.
        const uint32_t res = static_cast<uint32_t>(6 * count - 5);
        std::vector<CPoint2D> points(res);
        const double increment = static_cast<double>(count - 2) / static_cast<double>(res - 1);
        double t = 0.0;
        for (uint32_t m = 0; m + 1 < res; ++m)
        {
            double x = 0.0, y = 0.0;
            // Only the three poles whose basis functions cover the knot span of t weigh in; the
            // others are 0 there.
            int first = 0, last = count - 1;
            // The spans are half open, so t falls into one at most. With 5 poles and t = 1.5, k is
            // 3 (knots 1 and 2), and poles 1 to 3 are blended.
            for (int k = kSplineOrder - 1; k < count; ++k)
                if (static_cast<double>(knots[static_cast<size_t>(k)]) <= t &&
                    t < static_cast<double>(knots[static_cast<size_t>(k + 1)]))
                {
                    first = k - (kSplineOrder - 1);
                    last = k;
                    break;
                }
            for (int i = first; i <= last; ++i)
            {
                const double w = CDgnBSplineCurve::SplineBlend(i, kSplineOrder, knots.data(), t);
                x += w * pole[static_cast<size_t>(i)].x;
                y += w * pole[static_cast<size_t>(i)].y;
            }
            points[m] = CPoint2D(x, y);
            t += increment;
        }
        // At the end of the range t lies in no half-open span, so the last point is set to the
        // last pole instead of being computed; the loop leaves this slot free.
        points[res - 1] = pole.back();
        if (!made->SetVertices(points.data(), res))
            return nullptr;
    }
    ApplyStyle(made.get(), element);
    AddExtents(made.get());
    return made.release();
}

CBasemapElement* CDgnBasemapFile::ConvertComplex(CDgnElement* element)
{
    auto* complex = static_cast<CDgnComplexString2d*>(element);
    const unsigned count = complex->GetNumElements();
    std::vector<CPoint2D> points;
    bool any = false;
    for (unsigned i = 0; i < count; ++i)
    {
        CDgnElement* component = element->GetSubElem(i);
        if (!component)
            continue;
        // Each part is converted only for its points and freed at the end of the pass. Their order
        // is the stored order, and a point shared by two neighbouring parts is kept twice.
        std::unique_ptr<CBasemapElement> part(ConvertElement(component));
        if (!part)
            continue;
        any = true;
        const uint32_t n = part->GetPointCount();
        for (uint32_t k = 0; k < n; ++k)
        {
            CBasemapVertex v;
            part->GetPoint(k, v);
            points.push_back(v.m_Point);
        }
    }
    if (!any)
        return nullptr;
    // The kind follows from the joined points, not from the element's type: a chain whose ends
    // meet becomes a region.
    const bool closed =
        !points.empty() && SameEnds(points.front().x, points.front().y, points.back().x, points.back().y);
    std::unique_ptr<CBasemapVertexElement> made(NewOutline(closed));
    if (!made->SetVertices(points.data(), static_cast<uint32_t>(points.size())))
        return nullptr;
    // The outline takes the complex element's own style; the styles of the parts go with them.
    ApplyStyle(made.get(), element);
    AddExtents(made.get());
    return made.release();
}

CBasemapElement* CDgnBasemapFile::ConvertEllipse(CDgnElement* element)
{
    auto* ellipse = static_cast<CDgnEllipse2d*>(element);
    const EllipseFrame frame(ellipse->GetPrimary(), ellipse->GetSecondary(), ellipse->GetRotation(),
                             ellipse->GetOriginX(), ellipse->GetOriginY());
    std::unique_ptr<CBasemapVertexElement> made(new CBasemapStyledRegion);
    // The conversion to an integer drops the fraction, so the added 1 keeps the room from falling
    // a point short.
    if (!made->ReservePoints(static_cast<uint32_t>(2.0 * kPi / kStep + 1.0)))
        return nullptr;
    if (!frame.Sample(*made, 0.0, 2.0 * kPi))
        return nullptr;
    ApplyStyle(made.get(), element);
    AddExtents(made.get());
    return made.release();
}

CBasemapElement* CDgnBasemapFile::ConvertArc(CDgnElement* element)
{
    auto* arc = static_cast<CDgnArc2d*>(element);
    const EllipseFrame frame(arc->GetPrimary(), arc->GetSecondary(), arc->GetRotation(), arc->GetOriginX(),
                             arc->GetOriginY());
    double start = arc->GetStartingAngle();
    double sweep = arc->GetSweepAngle();
    // An infinite or undefined angle would end up in the limits of Sample, whose loop test then
    // fails at once and leaves an arc without points.
    if (!std::isfinite(start) || !std::isfinite(sweep))
        return nullptr;
    // Angles far outside one turn are brought into it in one step, not by millions of additions.
    if (start < -4.0 * kPi)
        start = std::fmod(start, 2.0 * kPi);
    // A start of -90 degrees becomes 270. Starts above one turn stay as they are, since the sine
    // and cosine repeat.
    while (start < 0.0)
        start += 2.0 * kPi;
    // 1000 degrees leaves 280, becomes 640 here and 280 again in the loop below. The added turn
    // keeps a sweep of whole turns, such as 1440 degrees, a full turn instead of nothing.
    if (sweep > 4.0 * kPi)
        sweep = std::fmod(sweep, 2.0 * kPi) + 2.0 * kPi;
    while (sweep > 2.0 * kPi)
        sweep -= 2.0 * kPi;
    // Negative sweeps are limited, not reduced: -400 degrees becomes one full turn.
    if (sweep < -2.0 * kPi)
        sweep = -2.0 * kPi;
    // A sweep of zero stands for the whole ellipse, not for an empty arc.
    if (sweep == 0.0)
        sweep = 2.0 * kPi;
    std::unique_ptr<CBasemapVertexElement> made(new CBasemapStyledLine);
    if (!made->ReservePoints(static_cast<uint32_t>(std::fabs(sweep) / kStep + 1.0)))
        return nullptr;
    // Sample only climbs, so a negative sweep is walked from its lower end: start 90 with sweep
    // -30 gives points from 60 up towards 90.
    if (!frame.Sample(*made, sweep >= 0.0 ? start : start + sweep, sweep >= 0.0 ? start + sweep : start))
        return nullptr;
    ApplyStyle(made.get(), element);
    AddExtents(made.get());
    return made.release();
}

CBasemapElement* CDgnBasemapFile::ConvertText(CDgnElement* element)
{
    auto* text = static_cast<CDgnText2d*>(element);
    const CString value = text->GetText();
    if (value.IsEmpty())
        return nullptr;
    auto* made = new CBasemapText;
    // The design file's rotation is in radians, the basemap text takes degrees.
    made->SetText(value, CPoint2D(text->GetOriginX(), text->GetOriginY()),
                  text->GetRotation() * kDegreesPerRadian, text->GetHeight());
    // The mask keeps the number within the 256 entries. Texts are coloured here and do not go
    // through ApplyStyle.
    made->SetTextColor(m_colorTable[text->GetColor() & 0xFF]);
    AddExtents(made);
    return made;
}

CBasemapElement* CDgnBasemapFile::ConvertTextNode(CDgnElement* element)
{
    auto* node = static_cast<CDgnTextNode2d*>(element);
    auto* group = new CBasemapGroup;
    const double r = node->Getrotation();
    const double ox = node->GetOriginX(), oy = node->GetOriginY();
    const COLORREF colour = m_colorTable[node->GetColor() & 0xFF];
    for (unsigned i = 0; i < element->GetNumSubElems(); ++i)
    {
        const CString line = node->GetText(static_cast<int>(i));
        // The first empty line ends the node; lines after it are not looked at.
        if (line.IsEmpty())
            break;
        // The offset is worked in unsigned 32-bit arithmetic: a tall node of many lines would
        // overflow a signed product.
        const uint32_t d =
            static_cast<uint32_t>(node->Gethghtmult()) * i + static_cast<uint32_t>(node->Getlinespc()) * i;
        // Line i lies i times the height plus the spacing from the node's origin: with height 10
        // and spacing 5, the third line is 30 away.
        auto* text = new CBasemapText;
        text->SetText(line, CPoint2D(ox - d * std::sin(r), oy - d * std::cos(r)), r * kDegreesPerRadian,
                      static_cast<double>(node->Gethghtmult()));
        text->SetTextColor(colour);
        group->AddChild(text, false);
    }
    // The group's box is built once, after the last line has joined, and must be ready before
    // AddExtents reads it.
    group->RecomputeExtentsFromParts();
    AddExtents(group);
    return group;
}

CBasemapElement* CDgnBasemapFile::ConvertCell(CDgnElement* element)
{
    auto* group = new CBasemapGroup;
    for (unsigned i = 0; i < element->GetNumSubElems(); ++i)
    {
        CDgnElement* component = element->GetSubElem(i);
        if (!component)
            continue;
        // A counter, so that a cell inside a cell leaves the outer cell's components inside too.
        ++m_inCell;
        // While the counter is up, the component's own AddExtents does nothing, whatever converter
        // it reaches.
        CBasemapElement* part = ConvertElement(component);
        --m_inCell;
        if (part)
            group->AddChild(part, false);
    }
    group->RecomputeExtentsFromParts();
    // For a cell inside a cell the counter is still above 0 here, so only the outermost group
    // widens the layer's extents.
    AddExtents(group);
    return group;
}
