// A group of elements (type 4) that moves, scales, draws and stores as one. The block owns the
// elements added to it and deletes them with itself. Each element keeps its own colours.
#pragma once

#include "geometry/draw/CCADElement.h"

#include <vector>

class CCADBlock : public CCADElement
{
public:
    CCADBlock() = default;
    CCADBlock(const CCADBlock& other);
    CCADBlock& operator=(const CCADBlock& other);
    ~CCADBlock() override;

    // Takes ownership of the element (null is ignored).
    void AddObject(CCADElement* element);
    int GetObjectCount() const { return static_cast<int>(m_Objects.size()); }
    // The element at the index, or null.
    CCADElement* GetObject(int index) const;
    void RemoveAll();

    CCADElement* Copy() const override { return new CCADBlock(*this); }
    void Draw(const CTransformer& transformer, CDC* pDC, bool selected = false,
              CADDRAWCALLBACK callback = nullptr, void* user = nullptr) override;
    bool HitTest(const CPoint2D& point, double tolerance) const override;
    void Move(double dx, double dy) override;
    void ScaleAndRotate(const CPoint2D& centre, double sx, double sy, double angle) override;
    int GetType() const override { return CAD_BLOCK; }
    CString GetName() const override { return L"BLOCK"; }
    // The union of the members' extents.
    bool GetExtents(CRect2D& rect) const override;
    void Resize(const CPoint2D& anchor, double sx, double sy) override;
    void SetLineWidth(double width) override;
    int GetNumPoints() const override;
    // The points of every member, in order.
    bool GetPoints(CPolyline& points) const override;
    // The text of the first member that has one; setting the text sets it on every text member.
    CString GetText() const override;
    void SetText(const CString& text) override;
    double DistanceTo(const CPoint2D& point) const override;
    bool SaveElement(CCADFile& file) const override;
    bool ReadElement(CCADFile& file) override;

private:
    std::vector<CCADElement*> m_Objects;
};
