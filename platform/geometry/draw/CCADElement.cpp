/*
 * Implements the shared part of the drawing elements, the byte buffer they are stored in, and the
 * record format that joins the two. SaveRecord puts an element's shared settings and own data into
 * a CCADFile of their own and writes that behind a type and a length; ReadRecord cuts the same
 * bytes out again, creates the element through CreateByType and lets it read them. Selection
 * drawing builds on GetExtents: GetEditFrame turns it into pixels, and the information tab and the
 * handles are placed from that frame. The factories and icon handles are process-wide tables
 * behind one mutex, while the nesting depth of a read is kept per thread.
 */
#include "geometry/draw/CCADElement.h"

#include "core/CodePage.h"
#include "geometry/CPolyline.h"
#include "geometry/draw/CADDrawObjects.h"
#include "geometry/draw/CTransformer.h"
#include "ui/Gdi.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

int CCADElement::m_nScaleBy = 1;
void (*CCADElement::s_pfnDrawEditFrame)(CCADElement*, const CTransformer&, CDC*) = nullptr;

namespace
{
// Function-local statics are built on first use, so a kind may be registered while other files'
// static objects are still being constructed. This one mutex guards both the icon table and the
// factory map.
std::mutex& FactoryMutex()
{
    static std::mutex m;
    return m;
}

std::vector<HICON>& Icons()
{
    static std::vector<HICON> icons;
    return icons;
}

std::map<int, CCADElement::Factory>& Factories()
{
    static std::map<int, CCADElement::Factory> f;
    return f;
}
} // namespace

CCADElement::~CCADElement() = default;

// A width that is not finite counts as 1, since NaN would pass through the clamp and could not be
// converted to int. The fraction is cut before scaling: width 2.7 with pen scale 3 gives 2 * 3 =
// 6. The two clamps bound the result to 1..100000.
int CCADElement::GetPenWidth() const
{
    double w = std::isfinite(m_dLineWidth) ? m_dLineWidth : 1.0;
    w = std::clamp(w, 1.0, 1000.0);
    const int scale = std::clamp(m_nScaleBy, 1, 100);
    return static_cast<int>(w) * scale;
}

void CCADElement::DrawSelection(const CTransformer& transformer, CDC* pDC)
{
    DrawEditFrame(transformer, pDC);
}

// Works for a kind that supplies just DistanceTo. The default distance of -1 fails the first test,
// so a kind without an outline is not hit however large the tolerance is.
bool CCADElement::HitTest(const CPoint2D& point, double tolerance) const
{
    const double d = DistanceTo(point);
    return d >= 0 && d <= tolerance;
}

// By default an element has no size to change; kinds with one override this.
void CCADElement::Resize(const CPoint2D&, double, double) {}

bool CCADElement::GetPoints(CPolyline&) const
{
    return false;
}

// Compares bounding boxes only, and touching edges count as meeting. The given rectangle may have
// its corners swapped, so a copy is normalised first; the element's extents are used as GetExtents
// gives them.
bool CCADElement::IsInRect(const CRect2D& rect) const
{
    CRect2D ext;
    if (!GetExtents(ext))
        return false;
    CRect2D r = rect;
    r.Normalize();
    return ext.m_dMinX <= r.m_dMaxX && ext.m_dMaxX >= r.m_dMinX && ext.m_dMinY <= r.m_dMaxY &&
           ext.m_dMaxY >= r.m_dMinY;
}

double CCADElement::DistanceTo(const CPoint2D&) const
{
    return -1.0;
}

// Replacing a value keeps the pair at its old position, so the arrays from GetAttributeNames and
// GetAttributeList stay in step with each other. The linear search is also what keeps names
// unique.
void CCADElement::SetAttribute(const CString& name, const CString& value)
{
    for (auto& a : m_Attributes)
        if (a.first == name)
        {
            a.second = value;
            return;
        }
    m_Attributes.emplace_back(name, value);
}

CString CCADElement::GetAttribute(const CString& name) const
{
    for (const auto& a : m_Attributes)
        if (a.first == name)
            return a.second;
    return CString();
}

bool CCADElement::HasAttribute(const CString& name) const
{
    for (const auto& a : m_Attributes)
        if (a.first == name)
            return true;
    return false;
}

void CCADElement::GetAttributeNames(CStringArray& names) const
{
    names.RemoveAll();
    for (const auto& a : m_Attributes)
        names.Add(a.first);
}

void CCADElement::GetAttributeList(CStringArray& values) const
{
    values.RemoveAll();
    for (const auto& a : m_Attributes)
        values.Add(a.second);
}

// Without withAttributes the element keeps the attributes it already has; they are not cleared.
void CCADElement::CopyBase(const CCADElement& other, bool withAttributes)
{
    m_FgColor = other.m_FgColor;
    m_BgColor = other.m_BgColor;
    m_nHatch = other.m_nHatch;
    m_dwFlags = other.m_dwFlags;
    m_bTransparent = other.m_bTransparent;
    m_dLineWidth = other.m_dLineWidth;
    m_strFont = other.m_strFont;
    if (withAttributes)
        m_Attributes = other.m_Attributes;
}

// Takes the smaller and larger device coordinate of two opposite corners, so the frame comes out
// ordered whichever way the device axes run. Corners at pixels (10, 20) and (50, 40) give the
// frame 6, 16, 54, 44.
bool CCADElement::GetEditFrame(const CTransformer& transformer, RECT& frame) const
{
    CRect2D ext;
    if (!transformer.IsValid() || !GetExtents(ext))
        return false;
    const CPoint a = transformer.WorldToDevice(ext.m_dMinX, ext.m_dMaxY);
    const CPoint b = transformer.WorldToDevice(ext.m_dMaxX, ext.m_dMinY);
    frame.left = std::min(a.x, b.x) - 4;
    frame.right = std::max(a.x, b.x) + 4;
    frame.top = std::min(a.y, b.y) - 4;
    frame.bottom = std::max(a.y, b.y) + 4;
    return true;
}

// Width is tried first, so a frame that is both wide and high gets its tab on the top edge. A
// frame at left 100, top 50 and 40 pixels wide gives a tab from (108, 44) to (124, 60). The tab's
// rectangle is left unset when the result is false.
bool CCADElement::GetInfoTabRect(const CTransformer& transformer, RECT& tab) const
{
    RECT f;
    if (!GetEditFrame(transformer, f))
        return false;
    const int w = f.right - f.left, h = f.bottom - f.top;
    if (w >= 32)
    {
        tab.left = f.left + 8;
        tab.top = f.top - 6;
    }
    else if (h > 32)
    {
        tab.left = f.left - 6;
        tab.top = f.top + 8;
    }
    else
        return false;
    tab.right = tab.left + 16;
    tab.bottom = tab.top + 16;
    return true;
}

// The right and bottom edges are exclusive, so exactly 16 x 16 pixels respond.
bool CCADElement::IsPointInInfoTab(const CTransformer& transformer, const POINT& point) const
{
    RECT tab;
    return GetInfoTabRect(transformer, tab) && point.x >= tab.left && point.x < tab.right &&
           point.y >= tab.top && point.y < tab.bottom;
}

// The program's function is asked before the frame is computed, so it is also called for an
// element without extents. In the built-in drawing the inner blocks end the life of one set of
// drawing objects before the next set is made on the same CDC.
void CCADElement::DrawEditFrame(const CTransformer& transformer, CDC* pDC)
{
    if (!pDC)
        return;
    if (s_pfnDrawEditFrame)
    {
        s_pfnDrawEditFrame(this, transformer, pDC);
        return;
    }
    RECT f;
    if (!GetEditFrame(transformer, f))
        return;
    const int scale = std::clamp(m_nScaleBy, 1, 100);
    {
        CADDrawObjects objects(pDC, RGB(0, 0, 0), scale, 0, true);
        // Both edge pixels included, so the handles centre on the frame's lines.
        pDC->Rectangle(f.left, f.top, f.right + 1, f.bottom + 1);
    }
    // The information tab: a small white box with a black border.
    RECT tab;
    if (GetInfoTabRect(transformer, tab))
    {
        CADDrawObjects objects(pDC, RGB(0, 0, 0), 1, RGB(255, 255, 255), false);
        pDC->Rectangle(tab.left, tab.top, tab.right, tab.bottom);
        // Draws a small "i". LineTo leaves out its end point, so the dot covers rows 4 and 5, row
        // 6 stays white and the stem covers rows 7 to 11.
        pDC->MoveTo(tab.left + 7, tab.top + 4);
        pDC->LineTo(tab.left + 7, tab.top + 6);
        pDC->MoveTo(tab.left + 7, tab.top + 7);
        pDC->LineTo(tab.left + 7, tab.top + 12);
    }
    // Resize handles: 8 x 8 black squares centred on the corners (pixels c - 4 .. c + 3).
    const POINT corners[4] = {{f.left, f.top}, {f.right, f.bottom}, {f.right, f.top}, {f.left, f.bottom}};
    for (const POINT& c : corners)
    {
        RECT r = {c.x - 4, c.y - 4, c.x + 4, c.y + 4};
        pDC->FillSolidRect(&r, RGB(0, 0, 0));
    }
}

// ---- Stored form ----

bool CCADElement::SaveBase(CCADFile& file) const
{
    // The field order is the format and must match ReadBase. The attribute count goes before the
    // pairs because the reader needs it to know where the kind's own data begins.
    bool ok = file.WriteUInt32(m_FgColor) && file.WriteUInt32(m_BgColor) && file.WriteInt32(m_nHatch) &&
              file.WriteUInt32(m_dwFlags) && file.WriteUInt32(m_bTransparent ? 1 : 0) &&
              file.WriteDouble(m_dLineWidth) && file.WriteString(m_strFont) &&
              file.WriteUInt32(static_cast<uint32_t>(m_Attributes.size()));
    for (const auto& a : m_Attributes)
        ok = ok && file.WriteString(a.first) && file.WriteString(a.second);
    return ok;
}

// Reads everything into locals and assigns them at the end, so a failed read leaves the element's
// settings as they were, although the file position has moved on.
bool CCADElement::ReadBase(CCADFile& file)
{
    uint32_t fg, bg, flags, transparent, count;
    int32_t hatch;
    double width;
    CString font;
    if (!file.ReadUInt32(fg) || !file.ReadUInt32(bg) || !file.ReadInt32(hatch) || !file.ReadUInt32(flags) ||
        !file.ReadUInt32(transparent) || !file.ReadDouble(width) || !file.ReadString(font) ||
        !file.ReadUInt32(count))
        return false;
    // Each attribute takes at least 8 bytes; a count beyond what is left is damage.
    if (count > file.GetRemaining() / 8)
        return false;
    std::vector<std::pair<CString, CString>> attributes;
    // The count was checked first, so a damaged one cannot ask for a huge block: with 80 bytes
    // left at most 10 pairs are reserved.
    attributes.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        CString name, value;
        if (!file.ReadString(name) || !file.ReadString(value))
            return false;
        attributes.emplace_back(name, value);
    }
    // A COLORREF uses the low three bytes; the mask drops whatever the file has in the top one, so
    // 0x02FF8000 becomes 0xFF8000.
    m_FgColor = fg & 0xFFFFFF;
    m_BgColor = bg & 0xFFFFFF;
    m_nHatch = hatch;
    m_dwFlags = flags;
    m_bTransparent = transparent != 0;
    m_dLineWidth = width;
    m_strFont = font;
    m_Attributes = std::move(attributes);
    return true;
}

// A null factory removes the registration. Passing the returned factory back in restores the
// earlier state, including the case where there was none.
CCADElement::Factory CCADElement::RegisterType(int type, Factory factory)
{
    std::lock_guard<std::mutex> lock(FactoryMutex());
    Factory old = nullptr;
    auto it = Factories().find(type);
    if (it != Factories().end())
        old = it->second;
    if (factory)
        Factories()[type] = factory;
    else
        Factories().erase(type);
    return old;
}

// Replaces the whole table; null or a count below 1 leaves it empty.
void CCADElement::SetIconSymbols(const HICON* icons, int count)
{
    std::lock_guard<std::mutex> lock(FactoryMutex());
    Icons().clear();
    if (icons && count > 0)
        Icons().assign(icons, icons + count);
}

int CCADElement::GetNumIcons()
{
    std::lock_guard<std::mutex> lock(FactoryMutex());
    return static_cast<int>(Icons().size());
}

// Checks the index under the lock itself, because the table may have been replaced since the
// caller asked GetNumIcons.
HICON CCADElement::GetIconSymbol(int index)
{
    std::lock_guard<std::mutex> lock(FactoryMutex());
    if (index < 0 || index >= static_cast<int>(Icons().size()))
        return nullptr;
    return Icons()[static_cast<size_t>(index)];
}

CCADElement* CreateBuiltInElement(int type); // CCADBlock.cpp

// Registered factories are looked up before the built-in kinds, so a program can also replace a
// built-in type. A registered factory runs while the mutex is held, and the mutex is not
// recursive: it must not call RegisterType, CreateByType or the icon functions.
CCADElement* CCADElement::CreateByType(int type)
{
    {
        std::lock_guard<std::mutex> lock(FactoryMutex());
        auto it = Factories().find(type);
        if (it != Factories().end())
            return it->second();
    }
    return CreateBuiltInElement(type);
}

bool CCADElement::SaveString(CCADFile& file, const CString& text)
{
    return file.WriteString(text);
}

bool CCADElement::ReadString(CCADFile& file, CString& text)
{
    return file.ReadString(text);
}

// ---- CCADFile ----

bool CCADFile::WriteBytes(const void* data, size_t size)
{
    // A file opened on bytes is for reading and refuses writes; m_pRead is what tells the two uses
    // apart.
    if (m_pRead)
        return false;
    const auto* p = static_cast<const unsigned char*>(data);
    m_Buffer.insert(m_Buffer.end(), p, p + size);
    return true;
}

bool CCADFile::WriteString(const CString& text)
{
    // The stored count is in UTF-8 bytes, not characters: a single "é" is written as count 2 and
    // two bytes.
    const std::string utf8 =
        CodePage::WideToUtf8(std::wstring_view(text.GetString(), static_cast<size_t>(text.GetLength())));
    if (utf8.size() > 0x7FFFFFFF)
        return false;
    return WriteUInt32(static_cast<uint32_t>(utf8.size())) && WriteBytes(utf8.data(), utf8.size());
}

bool CCADFile::ReadBytes(void* data, size_t size)
{
    // Compares with the bytes left instead of adding size to the position, which could overflow.
    // The subtraction cannot wrap, since m_nPos moves forward only after this test and so stays
    // within m_nSize.
    if (!m_pRead || size > m_nSize - m_nPos)
        return false;
    std::memcpy(data, m_pRead + m_nPos, size);
    m_nPos += size;
    return true;
}

bool CCADFile::ReadString(CString& text)
{
    uint32_t n;
    const size_t start = m_nPos;
    if (!ReadUInt32(n))
        return false;
    if (n > m_nSize - m_nPos)
    {
        // Goes back over the count already read, so a failed read leaves the position where the
        // string began.
        m_nPos = start;
        return false;
    }
    const std::string utf8(reinterpret_cast<const char*>(m_pRead + m_nPos), n);
    m_nPos += n;
    const std::wstring wide = CodePage::Utf8ToWide(utf8);
    text = CString(wide);
    return true;
}

// ---- Element records ----

namespace
{
// ReadElement has no depth parameter, so ReadRecord leaves the depth here for an element that
// holds others; CADCurrentReadDepth hands it out.
thread_local int t_nReadDepth = 0;
}

bool CCADElement::SaveRecord(CCADFile& file, const CCADElement& element)
{
    // The length stands before the data, so the body is built in its own buffer first. If the
    // element fails to save, nothing has been written to the caller's file.
    CCADFile body;
    if (!element.SaveBase(body) || !element.SaveElement(body))
        return false;
    const auto& bytes = body.GetBuffer();
    if (bytes.size() > 0x7FFFFFFF)
        return false;
    return file.WriteInt32(element.GetType()) && file.WriteUInt32(static_cast<uint32_t>(bytes.size())) &&
           file.WriteBytes(bytes.data(), bytes.size());
}

// The record's bytes leave the file before its type or content is judged. With length 100 the file
// moves on by 8 + 100 bytes, so after an unknown type the next read starts at the next record. The
// element reads from a window on those bytes alone and cannot run into the following record; bytes
// it leaves unread are ignored.
CCADElement* CCADElement::ReadRecord(CCADFile& file, int depth, bool* skipped)
{
    if (skipped)
        *skipped = false;
    int32_t type;
    uint32_t length;
    if (!file.ReadInt32(type) || !file.ReadUInt32(length) || length > file.GetRemaining())
        return nullptr;
    std::vector<unsigned char> bytes(length);
    if (length && !file.ReadBytes(bytes.data(), length))
        return nullptr;
    if (depth > 32)
        return nullptr;
    CCADElement* element = CreateByType(type);
    if (!element)
    {
        // Only an unknown type sets this, which lets the caller tell a record to pass over from a
        // damaged one.
        if (skipped)
            *skipped = true;
        return nullptr;
    }
    CCADFile body(bytes.data(), bytes.size());
    // Restored afterwards because a nested ReadRecord on the same thread sets its own depth, and
    // the outer element may still have children to read at this one.
    const int saved = t_nReadDepth;
    t_nReadDepth = depth;
    const bool ok = element->ReadBase(body) && element->ReadElement(body);
    t_nReadDepth = saved;
    if (!ok)
    {
        delete element;
        return nullptr;
    }
    // Called only once both parts were read, so OnLoaded can rely on complete data.
    element->OnLoaded();
    return element;
}

// Gives 0 outside a read, the same as for an outermost record read at depth 0.
int CADCurrentReadDepth()
{
    return t_nReadDepth;
}
