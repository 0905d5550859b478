// A drawing-element sink for the tests: elements are plain records whose points follow the moves,
// scales and rotations the loader applies.
#pragma once

#include "dxf/CDxfElementSink.h"
#include "geometry/CPoint2D.h"
#include "geometry/CPolyline.h"

#include <cmath>
#include <memory>
#include <vector>

// Stands in for the program's drawing elements so that tests can inspect what a loader produced.
// The Make functions each allocate a TestElement and return it as an opaque handle, which E turns
// back into a pointer. AddToBlock hands a child over to its block, so the elements form a tree
// owned from the top, and an element in no block belongs to whoever asked for it. Move and
// ScaleAndRotate both pass through Apply, which changes an element and everything below it.
struct TestElement
{
    // Has no default value; New sets it right after allocation.
    enum Kind
    {
        Point,
        Circle,
        Polyline,
        Text,
        Block
    } kind;
    CPolyline points; // point, circle centre, polyline points, text position
    double radius = 0;
    CString text;
    // Kept exactly as passed to MakeText. Scaling and rotating change the text position but not
    // these two.
    double height = 0, angle = 0;
    bool closed = false, transparent = false;
    // This value remains until SetFgColor or SetBgColor is called, so a test can tell that no
    // colour was set.
    DWORD fg = 0xFFFFFFFF, bg = 0xFFFFFFFF;
    std::vector<std::unique_ptr<TestElement>> children;

    // Counts the element itself too: a block holding two points gives 3.
    int CountAll() const
    {
        int n = 1;
        for (const auto& c : children)
            n += c->CountAll();
        return n;
    }
    // Counts block levels only. A lone point gives 0, and a point inside a block inside a block
    // gives 2.
    int Depth() const
    {
        int d = 0;
        for (const auto& c : children)
            d = std::max(d, c->Depth());
        return d + (kind == Block ? 1 : 0);
    }
};

class TestSink : public CDxfElementSink
{
public:
    // Valid only for handles created by this sink, since the cast checks nothing.
    static TestElement* E(DXF_ELEMENT e) { return static_cast<TestElement*>(e); }
    TestElement* New(TestElement::Kind kind)
    {
        ++made;
        auto* e = new TestElement;
        e->kind = kind;
        return e;
    }
    DXF_ELEMENT MakePoint(double x, double y) override
    {
        TestElement* e = New(TestElement::Point);
        e->points.AddPoint(x, y);
        return e;
    }
    DXF_ELEMENT MakeCircle(double x, double y, double r) override
    {
        TestElement* e = New(TestElement::Circle);
        e->points.AddPoint(x, y);
        e->radius = r;
        return e;
    }
    DXF_ELEMENT MakePolyline(const CPolyline& points, bool closed) override
    {
        TestElement* e = New(TestElement::Polyline);
        // Closing is done on the element's own copy, so the caller's points stay as they were.
        e->points = points;
        if (closed)
            e->points.ClosePolygon();
        e->closed = closed;
        return e;
    }
    DXF_ELEMENT MakeText(const CString& text, const CPoint2D& at, double height, double angle) override
    {
        TestElement* e = New(TestElement::Text);
        e->points.AddPoint(at);
        e->text = text;
        e->height = height;
        e->angle = angle;
        return e;
    }
    DXF_ELEMENT MakeBlock() override { return New(TestElement::Block); }
    void AddToBlock(DXF_ELEMENT block, DXF_ELEMENT child) override
    {
        // The block's unique_ptr takes ownership. The same child must not be added twice or
        // deleted by the caller, or it would be freed twice.
        E(block)->children.emplace_back(E(child));
    }
    void SetFgColor(DXF_ELEMENT e, DWORD c) override { E(e)->fg = c; }
    void SetBgColor(DXF_ELEMENT e, DWORD c) override { E(e)->bg = c; }
    void SetTransparent(DXF_ELEMENT e) override { E(e)->transparent = true; }
    void Move(DXF_ELEMENT e, double dx, double dy) override
    {
        Apply(
            E(e), [&](CPoint2D& p) { p.Move(dx, dy); }, 1.0);
    }
    // Scales about c first and then rotates about c, with the angle in radians. With c = (0, 0),
    // sx = 2, sy = 1 and a quarter turn, (1, 0) becomes (2, 0) and then (0, 2). Radii follow |sx|
    // alone, so a mirroring negative factor keeps them positive.
    void ScaleAndRotate(DXF_ELEMENT e, const CPoint2D& c, double sx, double sy, double angle) override
    {
        const double s = std::sin(angle), co = std::cos(angle);
        Apply(
            E(e),
            [&](CPoint2D& p)
            {
                const double x = (p.x - c.x) * sx, y = (p.y - c.y) * sy;
                p.Set(c.x + x * co - y * s, c.y + x * s + y * co);
            },
            std::fabs(sx));
    }
    // Counts every element created through New, including those later placed in blocks.
    int made = 0;

private:
    // Visits the whole subtree with the same function, so children are treated as having the same
    // coordinate system as their block.
    template <class F> void Apply(TestElement* e, F f, double radiusScale)
    {
        for (int i = 0; i < e->points.GetNumPoints(); ++i)
            f(e->points[i]);
        e->radius *= radiusScale;
        for (auto& c : e->children)
            Apply(c.get(), f, radiusScale);
    }
};
