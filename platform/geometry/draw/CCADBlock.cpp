/*
 * Creates the built-in element kinds by type number and implements the block, an element that
 * passes its operations on to the elements it holds. Geometry changes go to each member, while
 * extents, distance, points and text are gathered from the members' answers. The block owns its
 * members through raw pointers, so copying clones them and RemoveAll deletes them. Storage is a
 * member count followed by one record per member, and a block among the members nests the same
 * way.
 */
#include "geometry/draw/CCADBlock.h"

#include "geometry/CPolyline.h"
#include "geometry/draw/CCADCircle.h"
#include "geometry/draw/CCADIconSymbol.h"
#include "geometry/draw/CCADMultiPoint.h"
#include "geometry/draw/CCADPoint.h"
#include "geometry/draw/CCADPolyline.h"
#include "geometry/draw/CCADRect.h"
#include "geometry/draw/CCADText.h"
#include "geometry/draw/CTransformer.h"

#include <algorithm>

int CADCurrentReadDepth(); // CCADElement.cpp

// The caller owns the new element; an unlisted type gives null.
CCADElement* CreateBuiltInElement(int type)
{
    switch (type)
    {
    case CAD_CIRCLE:
        return new CCADCircle;
    case CAD_RECT:
        return new CCADRect;
    case CAD_POLYLINE:
        return new CCADPolyline;
    case CAD_TEXT:
        return new CCADText;
    case CAD_BLOCK:
        return new CCADBlock;
    case CAD_POINT:
        return new CCADPoint;
    case CAD_MULTIPOINT:
        return new CCADMultiPoint;
    case CAD_TEXTEXT:
        return new CCADTextExt;
    case CAD_TEXTSCALED:
        return new CCADTextScaled;
    default:
        return nullptr;
    }
}

CCADBlock::CCADBlock(const CCADBlock& other) : CCADElement(other)
{
    // Copy is virtual, so each member is cloned as its real kind and nested blocks are cloned in
    // depth.
    for (const CCADElement* e : other.m_Objects)
        m_Objects.push_back(e->Copy());
}

CCADBlock& CCADBlock::operator=(const CCADBlock& other)
{
    if (this != &other)
    {
        // The clones are made before anything here changes. After the swap the local holds the
        // former members and deletes them when it goes out of scope.
        CCADBlock copy(other);
        CCADElement::operator=(other);
        std::swap(m_Objects, copy.m_Objects);
    }
    return *this;
}

CCADBlock::~CCADBlock()
{
    RemoveAll();
}

void CCADBlock::AddObject(CCADElement* element)
{
    // A block holding itself would recurse without end in calls such as Move and in its
    // destructor. An element may belong to one block only and be added once, as each stored
    // pointer is deleted.
    if (element && element != this)
        m_Objects.push_back(element);
}

CCADElement* CCADBlock::GetObject(int index) const
{
    if (index < 0 || index >= GetObjectCount())
        return nullptr;
    return m_Objects[static_cast<size_t>(index)];
}

void CCADBlock::RemoveAll()
{
    for (CCADElement* e : m_Objects)
        delete e;
    m_Objects.clear();
}

void CCADBlock::Draw(const CTransformer& transformer, CDC* pDC, bool selected, CADDRAWCALLBACK callback,
                     void* user)
{
    // A callback that returns false suppresses the whole block, selection marks included.
    if (!pDC || !transformer.IsValid() || (callback && !callback(this, pDC, user)))
        return;
    CRect2D ext;
    // Members are drawn unselected and without the callback, so both apply to the block as a
    // whole.
    if (GetExtents(ext) && transformer.IsVisible(ext))
        for (CCADElement* e : m_Objects)
            e->Draw(transformer, pDC, false);
    if (selected)
        DrawSelection(transformer, pDC);
}

bool CCADBlock::HitTest(const CPoint2D& point, double tolerance) const
{
    return std::any_of(m_Objects.begin(), m_Objects.end(),
                       [&](const CCADElement* e) { return e->HitTest(point, tolerance); });
}

void CCADBlock::Move(double dx, double dy)
{
    for (CCADElement* e : m_Objects)
        e->Move(dx, dy);
}

void CCADBlock::ScaleAndRotate(const CPoint2D& centre, double sx, double sy, double angle)
{
    for (CCADElement* e : m_Objects)
        e->ScaleAndRotate(centre, sx, sy, angle);
}

bool CCADBlock::GetExtents(CRect2D& rect) const
{
    bool any = false;
    for (const CCADElement* e : m_Objects)
    {
        CRect2D r;
        if (!e->GetExtents(r))
            continue;
        // The first member with extents sets rect and later ones widen it. If no member has any,
        // rect is left as it was and the result is false.
        if (!any)
            rect = r, any = true;
        else
        {
            rect.m_dMinX = std::min(rect.m_dMinX, r.m_dMinX);
            rect.m_dMinY = std::min(rect.m_dMinY, r.m_dMinY);
            rect.m_dMaxX = std::max(rect.m_dMaxX, r.m_dMaxX);
            rect.m_dMaxY = std::max(rect.m_dMaxY, r.m_dMaxY);
        }
    }
    return any;
}

void CCADBlock::Resize(const CPoint2D& anchor, double sx, double sy)
{
    for (CCADElement* e : m_Objects)
        e->Resize(anchor, sx, sy);
}

void CCADBlock::SetLineWidth(double width)
{
    CCADElement::SetLineWidth(width);
    for (CCADElement* e : m_Objects)
        e->SetLineWidth(width);
}

int CCADBlock::GetNumPoints() const
{
    int n = 0;
    for (const CCADElement* e : m_Objects)
        n += e->GetNumPoints();
    return n;
}

bool CCADBlock::GetPoints(CPolyline& points) const
{
    bool any = false;
    // GetPoints stands left of the || so that it runs for each member; the other way round, the
    // first success would stop the rest from adding their points.
    for (const CCADElement* e : m_Objects)
        any = e->GetPoints(points) || any;
    return any;
}

CString CCADBlock::GetText() const
{
    for (const CCADElement* e : m_Objects)
    {
        const CString t = e->GetText();
        if (!t.IsEmpty())
            return t;
    }
    return CString();
}

void CCADBlock::SetText(const CString& text)
{
    for (CCADElement* e : m_Objects)
        e->SetText(text);
}

double CCADBlock::DistanceTo(const CPoint2D& point) const
{
    double best = -1.0;
    for (const CCADElement* e : m_Objects)
    {
        const double d = e->DistanceTo(point);
        // Negative means no distance, for a member as for the block. Answers of 5, -1 and 2 give
        // 2, and an empty block gives -1.
        if (d >= 0 && (best < 0 || d < best))
            best = d;
    }
    return best;
}

bool CCADBlock::SaveElement(CCADFile& file) const
{
    bool ok = file.WriteUInt32(static_cast<uint32_t>(m_Objects.size()));
    for (const CCADElement* e : m_Objects)
        ok = ok && SaveRecord(file, *e);
    // After a failed write the && skips the remaining records.
    return ok;
}

bool CCADBlock::ReadElement(CCADFile& file)
{
    uint32_t n;
    // Each record takes at least its 8-byte head.
    if (!file.ReadUInt32(n) || n > file.GetRemaining() / 8)
        return false;
    const int depth = CADCurrentReadDepth() + 1;
    std::vector<CCADElement*> objects;
    for (uint32_t i = 0; i < n; ++i)
    {
        bool skipped = false;
        CCADElement* e = ReadRecord(file, depth, &skipped);
        // A null element with skipped set is passed over and reading goes on; null without it is a
        // failure, and the elements read so far are deleted.
        if (e)
            objects.push_back(e);
        else if (!skipped)
        {
            for (CCADElement* o : objects)
                delete o;
            return false;
        }
    }
    // The old members are given up only once the whole list has been read, so a failed read leaves
    // the block's contents as they were.
    RemoveAll();
    m_Objects = std::move(objects);
    return true;
}
