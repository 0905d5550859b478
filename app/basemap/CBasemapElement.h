// The vector elements of a basemap layer: points, lines, multi-part lines, regions, multi-ring
// regions, the rectangle family, texts, arcs, groups, multi-points and placeholders. They live on
// the private heap of their layer (CBasemapHeapObject): what is made while a layer's heap is
// current comes from that heap and goes back to it when deleted, whatever heap is current then.
// Geometry is in the layer's map units; drawing turns it into device points (CBasemapElementDraw.cpp).
#pragma once

#include "basemap/CLayerHeap.h"
#include "foundation/AppHelpers.h"

#include "core/CString.h"
#include "core/PassOwner.h"
#include "core/WinTypes.h"
#include "geometry/CBoundingBox.h"
#include "geometry/CPoint2D.h"
#include "geometry/CPolyline.h"

#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

class CDC;
class CTransformer;

// Kind codes of the elements. Codes 19 and 21 are never given; 3 is the multi-point's own code, so
// that the spatial index and the group drawing, which pass over kind 0, handle multi-points.
enum BASEMAP_KIND : int32_t
{
    BM_KIND_NONE = 0,
    BM_KIND_POINT = 1,
    BM_KIND_STYLED_POINT = 2,
    BM_KIND_MULTIPOINT = 3,
    BM_KIND_LINE = 4,
    BM_KIND_STYLED_LINE = 5,
    BM_KIND_POLYLINE = 6,
    BM_KIND_STYLED_POLYLINE = 7,
    BM_KIND_REGION = 8,
    BM_KIND_STYLED_REGION = 9,
    BM_KIND_MULTIREGION = 10,
    BM_KIND_STYLED_MULTIREGION = 11,
    BM_KIND_RECT = 12,
    BM_KIND_STYLED_RECT = 13,
    BM_KIND_ROUNDRECT = 14,
    BM_KIND_STYLED_ROUNDRECT = 15,
    BM_KIND_ELLIPSE = 16,
    BM_KIND_STYLED_ELLIPSE = 17,
    BM_KIND_TEXT = 18,
    BM_KIND_ARC = 20,
    BM_KIND_GROUP = 22,
    BM_KIND_EMPTY = 23
};

const COLORREF BM_NO_COLOR = 0xFFFFFFFF;
const uint16_t BM_NO_VALUE16 = 0xFFFF;
const double BM_NO_ANCHOR = -666.0;

// One vertex on the layer heap.
class CBasemapVertex : public CBasemapHeapObject
{
public:
    // Memory from the current layer heap, returned to the heap it came from.
    static void* operator new(size_t size)
    {
        void* block = CLayerHeap::AllocBlock(size);
        if (!block)
            throw std::bad_alloc();
        return block;
    }
    static void operator delete(void* block) { CLayerHeap::FreeBlock(block); }
    CBasemapVertex() = default;
    CBasemapVertex(double x, double y) : m_Point(x, y) {}
    CBasemapVertex(const CBasemapVertex& o) : CBasemapHeapObject(), m_Point(o.m_Point) {}
    explicit CBasemapVertex(const CPoint2D& p) : m_Point(p) {}
    CBasemapVertex& operator=(const CBasemapVertex& o)
    {
        m_Point = o.m_Point;
        return *this;
    }
    CBasemapVertex& operator=(const CPoint2D& p)
    {
        m_Point = p;
        return *this;
    }
    CPoint2D m_Point{0.0, 0.0};
};

// The vertex storage of a line or region ring: a block of plain points on the layer heap.
class CBasemapVertexArray : public CBasemapHeapObject
{
public:
    // Memory from the current layer heap, returned to the heap it came from.
    static void* operator new(size_t size)
    {
        void* block = CLayerHeap::AllocBlock(size);
        if (!block)
            throw std::bad_alloc();
        return block;
    }
    static void operator delete(void* block) { CLayerHeap::FreeBlock(block); }
    CBasemapVertexArray() = default;
    CBasemapVertexArray(const CBasemapVertexArray&) = delete;
    CBasemapVertexArray& operator=(const CBasemapVertexArray&) = delete;
    ~CBasemapVertexArray() override { Clear(); }

    bool Reserve(uint32_t n);
    // As Reserve, with the vertices left for the caller to write (SetCount after writing).
    bool ReserveUninitialised(uint32_t n);
    uint32_t Add(double x, double y);
    bool InsertAt(uint32_t index, const CBasemapVertex& vertex);
    bool RemoveAt(uint32_t index);
    void SetAt(uint32_t index, const CBasemapVertex& vertex);
    CBasemapVertex GetAt(uint32_t index) const;
    uint32_t GetHeadPosition() const { return m_nCount ? 1u : 0u; }
    // The vertex at position - 1 (null at the end), advancing the position (0 after the last).
    const CPoint2D* GetNext(uint32_t& position);
    void Clear();
    void CopyFrom(const CBasemapVertexArray& other);
    CPolyline* ToPolyline() const;
    void AppendTo(CPolyline& polyline) const;
    bool SetFromPolyline(const CPolyline& polyline);
    double GetLength() const;
    double GetArea() const;

    uint32_t GetCount() const { return m_nCount; }
    uint32_t GetCapacity() const { return m_nCapacity; }
    // Marks the first count vertices (count not above the capacity) as written.
    void SetCount(uint32_t count) { m_nCount = count <= m_nCapacity ? count : m_nCapacity; }
    const CPoint2D* GetData() const { return m_pVertices; }
    CPoint2D* GetData() { return m_pVertices; }

private:
    CPoint2D* m_pVertices = nullptr;
    uint32_t m_nCapacity = 0;
    uint32_t m_nCount = 0;
    uint32_t m_nCursor = 0;
};

// The base of every element. The style getters answer "no style" (all ones) unless a class has
// its own; Draw answers the number of device points written.
//
// Once an element has joined a layer (MarkInLayer, with its parts), the basemap's drawing thread
// reads its style and geometry during its passes: the setters then check, in test builds, that no
// such pass owns the layers (core/PassOwner.h), so that a writer that forgot its CPassPause stops
// the tests instead of racing the drawing.
class CBasemapElement : public CBasemapHeapObject
{
public:
    // Memory from the current layer heap, returned to the heap it came from.
    static void* operator new(size_t size)
    {
        void* block = CLayerHeap::AllocBlock(size);
        if (!block)
            throw std::bad_alloc();
        return block;
    }
    static void operator delete(void* block) { CLayerHeap::FreeBlock(block); }
    CBasemapElement() = default;
    CBasemapElement(const CBasemapElement& o)
        : CBasemapHeapObject(), m_nNumber(o.m_nNumber), m_nKind(o.m_nKind),
          m_bExtentsSuspended(o.m_bExtentsSuspended)
    {
    }
    CBasemapElement& operator=(const CBasemapElement&) = delete;
    ~CBasemapElement() override = default;

    virtual COLORREF GetColor() const { return BM_NO_COLOR; }
    virtual COLORREF GetPenColor() const { return BM_NO_COLOR; }
    virtual int32_t GetLineStyle() const { return -1; }
    virtual uint16_t GetLineWidth() const { return BM_NO_VALUE16; }
    virtual COLORREF GetFillColor() const { return BM_NO_COLOR; }
    virtual bool IsFilled() const { return false; }
    virtual bool KeepsExtents() const { return false; }
    virtual CBoundingBox& GetExtents(CBoundingBox& box) const;
    virtual bool HasStyle() const { return false; }
    virtual CBasemapElement* Clone() const { return nullptr; }
    virtual void SetColor(COLORREF) {}
    virtual void SetLineStyle(int32_t) {}
    virtual void SetLineWidth(uint16_t) {}
    virtual void SetFillColor(COLORREF) {}
    virtual void SetFilled(bool) {}
    virtual void SetSymbolColor(COLORREF) {}
    virtual void SetSymbolCode(uint16_t) {}
    virtual void SetSymbolSize(uint16_t) {}
    virtual COLORREF GetSymbolColor() const { return BM_NO_COLOR; }
    virtual uint16_t GetSymbolCode() const { return BM_NO_VALUE16; }
    virtual uint16_t GetSymbolSize() const { return BM_NO_VALUE16; }
    virtual bool AddPoint(double, double) { return false; }
    virtual bool ReservePoints(uint32_t) { return true; }
    virtual void SetPointCount(uint32_t) {}
    virtual uint32_t GetPointCount() const { return 0; }
    virtual uint32_t GetPartCount() const { return 1; }
    virtual bool IsSupported() const { return true; }
    virtual void GetPoint(uint32_t, CBasemapVertex&) const {}
    virtual void SetPoint(uint32_t, const CBasemapVertex&) {}
    virtual void AppendToPolyline(CPolyline&) const {}
    virtual bool SetFromPolyline(const CPolyline&) { return false; }
    virtual void Move(double, double) {}
    virtual void Transform(double sx, double sy, double dx, double dy, const CPoint2D& centre, double angle);
    virtual void Scale(double) {}
    virtual bool ConvertLatLonToGrid() { return false; }
    // Device points of the element into buffer (capacity entries; nothing is written past it).
    virtual uint32_t Draw(CDC* dc, const CTransformer* transformer, POINT* buffer, uint32_t capacity,
                          uint32_t parameter);
    virtual uint32_t DrawClipped(CDC* dc, const CTransformer* transformer, POINT* buffer, uint32_t capacity,
                                 uint32_t value1, uint32_t value2, const CBoundingBox& view, bool reuse,
                                 uint32_t* partCounts);
    virtual bool HasMeasures() const { return false; }
    virtual double GetArea() const { return 0.0; }
    virtual double GetLength() const { return 0.0; }
    virtual bool DeletePoint(uint32_t) { return false; }
    virtual bool InsertPoint(uint32_t, const CBasemapVertex&) { return false; }

    int32_t GetKind() const { return m_nKind; }
    void SetKind(int32_t kind)
    {
        CheckOwned("an element's kind");
        m_nKind = kind;
    }
    uint32_t GetNumber() const { return m_nNumber; }
    void SetNumber(uint32_t number)
    {
        CheckOwned("an element's number");
        m_nNumber = number;
    }

    // The element (and every part of it) now belongs to a layer that a drawing pass reads.
    virtual void MarkInLayer() { m_bInLayer = true; }
    bool IsInLayer() const { return m_bInLayer; }

protected:
    // A setter of an element of a layer: in test builds, stops the program when the basemap's
    // drawing thread owns the layers (the caller holds no pause of the drawing passes).
    void CheckOwned(const char* what) const
    {
        if (g_PassChecks && m_bInLayer)
            CheckPassUse(kBasemapPasses, what);
    }

    uint32_t m_nNumber = 0;
    int32_t m_nKind = BM_KIND_NONE;
    bool m_bExtentsSuspended = false;
    // Not copied: a copy belongs to no layer until it joins one.
    bool m_bInLayer = false;
};

// The base of every kind with a stored box.
class CBasemapExtentElement : public CBasemapElement
{
public:
    CBasemapExtentElement() = default;
    CBasemapExtentElement(const CBasemapExtentElement&) = default;

    bool KeepsExtents() const override { return true; }
    CBoundingBox& GetExtents(CBoundingBox& box) const override;
    CBasemapElement* Clone() const override;
    void SetPointCount(uint32_t count) override
    {
        CheckOwned("an element's geometry");
        m_nPointCount = count;
    }
    uint32_t GetPointCount() const override { return m_nPointCount; }

    // Rebuilds the box from every point (slot GetPoint), unless suspended.
    void RecomputeExtents();
    void SetExtents(const CBoundingBox& box)
    {
        CheckOwned("an element's box");
        m_Extents = box;
    }
    void SetExtentsSuspended(bool suspended) { m_bExtentsSuspended = suspended; }
    const CBoundingBox& Extents() const { return m_Extents; }

protected:
    CBoundingBox m_Extents;
    uint32_t m_nPointCount = 0;
};

class CBasemapPoint : public CBasemapElement
{
public:
    CBasemapPoint() { m_nKind = BM_KIND_POINT; }
    CBasemapPoint(const CBasemapPoint&) = default;

    CBoundingBox& GetExtents(CBoundingBox& box) const override;
    CBasemapElement* Clone() const override;
    uint16_t GetSymbolCode() const override { return 36; }
    uint16_t GetSymbolSize() const override { return 8; }
    bool AddPoint(double x, double y) override;
    uint32_t GetPointCount() const override { return 1; }
    void GetPoint(uint32_t, CBasemapVertex& v) const override { v.m_Point = m_Position.m_Point; }
    void SetPoint(uint32_t, const CBasemapVertex& v) override
    {
        CheckOwned("an element's geometry");
        m_Position.m_Point = v.m_Point;
    }
    void AppendToPolyline(CPolyline& p) const override { p.AddPoint(m_Position.m_Point); }
    void Move(double dx, double dy) override
    {
        CheckOwned("an element's geometry");
        m_Position.m_Point.Move(dx, dy);
    }
    void Scale(double f) override;
    bool ConvertLatLonToGrid() override;
    uint32_t Draw(CDC* dc, const CTransformer* transformer, POINT* buffer, uint32_t capacity,
                  uint32_t parameter) override;
    // Draws a point symbol centred on the device point; false for code 31 (nothing drawn).
    virtual bool DrawSymbol(CDC* dc, POINT p, uint16_t code, uint16_t size);

    const CPoint2D& Position() const { return m_Position.m_Point; }

protected:
    CBasemapVertex m_Position;
};

class CBasemapStyledPoint : public CBasemapPoint
{
public:
    CBasemapStyledPoint() { m_nKind = BM_KIND_STYLED_POINT; }
    CBasemapStyledPoint(const CBasemapStyledPoint&) = default;
    CBasemapElement* Clone() const override;
    COLORREF GetColor() const override { return m_Color; }
    COLORREF GetSymbolColor() const override { return m_Color; }
    bool HasStyle() const override { return true; }
    void SetSymbolColor(COLORREF c) override
    {
        CheckOwned("an element's style");
        m_Color = c;
    }
    void SetSymbolCode(uint16_t c) override
    {
        CheckOwned("an element's style");
        m_nSymbolCode = c;
    }
    void SetSymbolSize(uint16_t s) override
    {
        CheckOwned("an element's style");
        m_nSymbolSize = s;
    }
    uint16_t GetSymbolCode() const override { return m_nSymbolCode; }
    uint16_t GetSymbolSize() const override { return m_nSymbolSize; }

private:
    uint16_t m_nSymbolSize = 6;
    uint16_t m_nSymbolCode = 32;
    COLORREF m_Color = 0;
};

// Shared code of the classes that own a list of elements (group, multi-point, multi-part line,
// multi-ring region): point indexing across the parts, moves, scaling, conversion.
class CBasemapContainer : public CBasemapExtentElement
{
public:
    CBasemapContainer() = default;
    CBasemapContainer(const CBasemapContainer& o);
    ~CBasemapContainer() override { DeleteParts(); }

    uint32_t GetPartCount() const override { return static_cast<uint32_t>(m_Parts.size()); }
    void GetPoint(uint32_t index, CBasemapVertex& v) const override;
    void SetPoint(uint32_t index, const CBasemapVertex& v) override;
    void AppendToPolyline(CPolyline& p) const override;
    void Move(double dx, double dy) override;
    void Scale(double f) override;
    bool ConvertLatLonToGrid() override;
    double GetArea() const override;
    double GetLength() const override;

    CBasemapElement* GetPart(uint32_t i) const { return i < m_Parts.size() ? m_Parts[i] : nullptr; }
    // Rebuilds the box from the parts' boxes.
    void RecomputeExtentsFromParts();

protected:
    // The box after Scale and ConvertLatLonToGrid: from the parts' boxes (the group goes over its
    // points instead).
    virtual void RebuildBoxAfterParts() { RecomputeExtentsFromParts(); }
    void AppendPart(CBasemapElement* part);
    void DeleteParts();
    void MarkInLayer() override;
    std::vector<CBasemapElement*> m_Parts;
};

class CBasemapGroup : public CBasemapContainer
{
public:
    CBasemapGroup() { m_nKind = BM_KIND_GROUP; }
    CBasemapGroup(const CBasemapGroup&) = default;
    CBasemapElement* Clone() const override;
    void SetColor(COLORREF c) override;
    void SetFillColor(COLORREF c) override;
    void Transform(double sx, double sy, double dx, double dy, const CPoint2D& centre, double angle) override;
    uint32_t Draw(CDC* dc, const CTransformer* transformer, POINT* buffer, uint32_t capacity,
                  uint32_t parameter) override;
    void AddChild(CBasemapElement* child, bool recompute);
    bool IsPointGroup() const;

protected:
    void RebuildBoxAfterParts() override { RecomputeExtents(); }
};

class CBasemapMultiPoint : public CBasemapContainer
{
public:
    CBasemapMultiPoint() { m_nKind = BM_KIND_MULTIPOINT; }
    CBasemapMultiPoint(const CBasemapMultiPoint&) = default;
    CBasemapElement* Clone() const override;
    bool ReservePoints(uint32_t n) override;
    void SetPoint(uint32_t index, const CBasemapVertex& v) override;
    uint32_t Draw(CDC* dc, const CTransformer* transformer, POINT* buffer, uint32_t capacity,
                  uint32_t parameter) override;
};

// Shared code of the line and the region: one vertex array.
class CBasemapVertexElement : public CBasemapExtentElement
{
public:
    CBasemapVertexElement() = default;
    CBasemapVertexElement(const CBasemapVertexElement& o);
    bool AddPoint(double x, double y) override;
    bool ReservePoints(uint32_t n) override { return m_Vertices.Reserve(n); }
    void GetPoint(uint32_t i, CBasemapVertex& v) const override;
    void SetPoint(uint32_t i, const CBasemapVertex& v) override;
    void AppendToPolyline(CPolyline& p) const override { m_Vertices.AppendTo(p); }
    void Move(double dx, double dy) override;
    void Scale(double f) override;
    bool ConvertLatLonToGrid() override;
    bool HasMeasures() const override { return true; }
    double GetArea() const override { return m_Vertices.GetArea(); }
    double GetLength() const override { return m_Vertices.GetLength(); }
    bool DeletePoint(uint32_t i) override;
    bool InsertPoint(uint32_t i, const CBasemapVertex& v) override;
    uint32_t Draw(CDC* dc, const CTransformer* transformer, POINT* buffer, uint32_t capacity,
                  uint32_t parameter) override;
    uint32_t DrawClipped(CDC* dc, const CTransformer* transformer, POINT* buffer, uint32_t capacity,
                         uint32_t value1, uint32_t value2, const CBoundingBox& view, bool reuse,
                         uint32_t* partCounts) override;
    const CBasemapVertexArray& Vertices() const { return m_Vertices; }
    // Takes count points at once on an empty element: as ReservePoints(count) followed by an
    // AddPoint of every point, in one pass. False when the storage cannot be had.
    bool SetVertices(const CPoint2D* points, uint32_t count);

protected:
    // Lines draw a polyline from 2 points, regions a polygon from 3.
    virtual bool IsRegion() const = 0;
    void Paint(CDC* dc, const POINT* points, uint32_t count) const;
    CBasemapVertexArray m_Vertices;
};

class CBasemapLine : public CBasemapVertexElement
{
public:
    CBasemapLine() { m_nKind = BM_KIND_LINE; }
    CBasemapLine(const CBasemapLine&) = default;
    CBasemapElement* Clone() const override;

protected:
    bool IsRegion() const override { return false; }
};

// Style members of the styled line-like classes.
struct CBasemapLineStyle
{
    uint16_t m_nLineWidth = 1;
    int32_t m_nLineStyle = 0;
    COLORREF m_Color = 0;
};
struct CBasemapAreaStyle : CBasemapLineStyle
{
    bool m_bFilled = false;
    COLORREF m_FillColor = 0;
};

// The style getters and setters of the styled classes, on top of any element class.
template <class Base, class Style> class CBasemapStyled : public Base
{
public:
    COLORREF GetColor() const override { return m_Style.m_Color; }
    COLORREF GetPenColor() const override { return m_Style.m_Color; }
    int32_t GetLineStyle() const override { return m_Style.m_nLineStyle; }
    uint16_t GetLineWidth() const override { return m_Style.m_nLineWidth; }
    bool HasStyle() const override { return true; }
    void SetColor(COLORREF c) override
    {
        this->CheckOwned("an element's style");
        m_Style.m_Color = c;
    }
    void SetLineStyle(int32_t s) override
    {
        this->CheckOwned("an element's style");
        m_Style.m_nLineStyle = s;
    }
    void SetLineWidth(uint16_t w) override
    {
        this->CheckOwned("an element's style");
        m_Style.m_nLineWidth = w;
    }
    COLORREF GetFillColor() const override
    {
        if constexpr (std::is_same_v<Style, CBasemapAreaStyle>)
            return m_Style.m_FillColor;
        return Base::GetFillColor();
    }
    bool IsFilled() const override
    {
        if constexpr (std::is_same_v<Style, CBasemapAreaStyle>)
            return m_Style.m_bFilled;
        return Base::IsFilled();
    }
    void SetFillColor(COLORREF c) override
    {
        this->CheckOwned("an element's style");
        if constexpr (std::is_same_v<Style, CBasemapAreaStyle>)
            m_Style.m_FillColor = c;
    }
    void SetFilled(bool f) override
    {
        this->CheckOwned("an element's style");
        if constexpr (std::is_same_v<Style, CBasemapAreaStyle>)
            m_Style.m_bFilled = f;
    }
    Style m_Style;
};

class CBasemapStyledLine : public CBasemapStyled<CBasemapLine, CBasemapLineStyle>
{
public:
    CBasemapStyledLine() { m_nKind = BM_KIND_STYLED_LINE; }
    CBasemapStyledLine(const CBasemapStyledLine&) = default;
    CBasemapElement* Clone() const override;
};

class CBasemapRegion : public CBasemapVertexElement
{
public:
    CBasemapRegion() { m_nKind = BM_KIND_REGION; }
    CBasemapRegion(const CBasemapRegion&) = default;
    CBasemapElement* Clone() const override;
    bool SetFromPolyline(const CPolyline& p) override;

protected:
    bool IsRegion() const override { return true; }
};

class CBasemapStyledRegion : public CBasemapStyled<CBasemapRegion, CBasemapAreaStyle>
{
public:
    CBasemapStyledRegion() { m_nKind = BM_KIND_STYLED_REGION; }
    CBasemapStyledRegion(const CBasemapStyledRegion&) = default;
    CBasemapElement* Clone() const override;
};

// The multi-part line and the multi-ring region: parts drawn one by one.
class CBasemapMultiPart : public CBasemapContainer
{
public:
    CBasemapMultiPart() = default;
    CBasemapMultiPart(const CBasemapMultiPart&) = default;
    bool HasMeasures() const override { return true; }
    // Removes vertex i (counted over all parts, as GetPoint counts); a part left without
    // vertices goes. As the shapefile library edits the record, so that both stay in step.
    bool DeletePoint(uint32_t i) override;
    uint32_t Draw(CDC* dc, const CTransformer* transformer, POINT* buffer, uint32_t capacity,
                  uint32_t parameter) override;
    uint32_t DrawClipped(CDC* dc, const CTransformer* transformer, POINT* buffer, uint32_t capacity,
                         uint32_t value1, uint32_t value2, const CBoundingBox& view, bool reuse,
                         uint32_t* partCounts) override;
};

class CBasemapPolyline : public CBasemapMultiPart
{
public:
    CBasemapPolyline() { m_nKind = BM_KIND_POLYLINE; }
    CBasemapPolyline(const CBasemapPolyline&) = default;
    CBasemapElement* Clone() const override;
    virtual void AddPart(CBasemapLine* line) { AppendPart(line); }
};

class CBasemapStyledPolyline : public CBasemapStyled<CBasemapPolyline, CBasemapLineStyle>
{
public:
    CBasemapStyledPolyline() { m_nKind = BM_KIND_STYLED_POLYLINE; }
    CBasemapStyledPolyline(const CBasemapStyledPolyline&) = default;
    CBasemapElement* Clone() const override;
};

class CBasemapMultiRegion : public CBasemapMultiPart
{
public:
    CBasemapMultiRegion() { m_nKind = BM_KIND_MULTIREGION; }
    CBasemapMultiRegion(const CBasemapMultiRegion&) = default;
    CBasemapElement* Clone() const override;
    void AddRing(CBasemapRegion* ring) { AppendPart(ring); }
};

class CBasemapStyledMultiRegion : public CBasemapStyled<CBasemapMultiRegion, CBasemapAreaStyle>
{
public:
    CBasemapStyledMultiRegion() { m_nKind = BM_KIND_STYLED_MULTIREGION; }
    CBasemapStyledMultiRegion(const CBasemapStyledMultiRegion&) = default;
    CBasemapElement* Clone() const override;
};

// Rectangle, rounded rectangle and ellipse (the reader sets the kind 12 to 17).
class CBasemapEllipse : public CBasemapExtentElement
{
public:
    CBasemapEllipse() = default;
    CBasemapEllipse(const CBasemapEllipse&) = default;
    CBasemapElement* Clone() const override;
    void GetPoint(uint32_t index, CBasemapVertex& v) const override;
    void Scale(double f) override;
    bool ConvertLatLonToGrid() override;
    uint32_t Draw(CDC* dc, const CTransformer* transformer, POINT* buffer, uint32_t capacity,
                  uint32_t parameter) override;
    // Sets both corners and the box.
    void SetCorners(const CPoint2D& first, const CPoint2D& second, double radius = 0.0);

    double m_dRadius = 0.0;
    CPoint2D m_First{0.0, 0.0};
    CPoint2D m_Second{0.0, 0.0};
};

class CBasemapStyledEllipse : public CBasemapStyled<CBasemapEllipse, CBasemapAreaStyle>
{
public:
    CBasemapStyledEllipse() = default;
    CBasemapStyledEllipse(const CBasemapStyledEllipse&) = default;
    CBasemapElement* Clone() const override;
};

class CBasemapText : public CBasemapExtentElement
{
public:
    CBasemapText() { m_nKind = BM_KIND_TEXT; }
    CBasemapText(const CBasemapText&) = default;
    COLORREF GetColor() const override { return m_Color; }
    CBasemapElement* Clone() const override;
    void GetPoint(uint32_t index, CBasemapVertex& v) const override;
    void Transform(double sx, double sy, double dx, double dy, const CPoint2D& centre, double angle) override;
    void Scale(double f) override;
    bool ConvertLatLonToGrid() override;
    uint32_t Draw(CDC* dc, const CTransformer* transformer, POINT* buffer, uint32_t capacity,
                  uint32_t parameter) override;

    void SetTextBox(const CString& text, double x1, double y1, double x2, double y2);
    void SetText(const CString& text, const CPoint2D& origin, double angle, double height);
    int GetDeviceHeight(const CTransformer& transformer) const;
    void SetTextColor(COLORREF c)
    {
        CheckOwned("an element's style");
        m_Color = c;
    }

    CString m_strText;
    COLORREF m_Color = 0;
    double m_dAngle = 0.0;
    double m_dHeight = 0.0;
    CPolyline m_Outline;
    CBasemapVertex m_Anchor{BM_NO_ANCHOR, BM_NO_ANCHOR};
    uint32_t m_nFormat = 0;

private:
    void ExtentsFromOutline();
};

// An arc: kept for the numbering, but neither drawn nor converted.
class CBasemapArc : public CBasemapExtentElement
{
public:
    CBasemapArc() { m_nKind = BM_KIND_ARC; }
    CBasemapArc(const CBasemapArc&) = default;
    COLORREF GetColor() const override { return m_Color; }
    COLORREF GetPenColor() const override { return m_Color; }
    int32_t GetLineStyle() const override { return m_nLineStyle; }
    uint16_t GetLineWidth() const override { return m_nLineWidth; }
    bool HasStyle() const override { return true; }
    CBasemapElement* Clone() const override;
    bool IsSupported() const override { return false; }

    uint16_t m_nLineWidth = 1;
    int32_t m_nLineStyle = 0;
    COLORREF m_Color = 0;
};

// A record without geometry: keeps the numbering of the elements in step with the records.
class CBasemapEmptyElement : public CBasemapElement
{
public:
    CBasemapEmptyElement() { m_nKind = BM_KIND_EMPTY; }
    CBasemapEmptyElement(const CBasemapEmptyElement&) = default;
    bool KeepsExtents() const override { return false; }
    CBasemapElement* Clone() const override;
};
