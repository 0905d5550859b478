// The drawing elements ("CAD elements") that the program draws over the map: redlining marks and
// notes, legend objects, and the elements that file filters hand over. CCADElement holds what
// every kind shares; the kinds are CCADCircle (type 0), CCADRect (1), CCADPolyline (2), CCADText
// (3), CCADBlock (4), CCADPoint (5), CCADMultiPoint (6), CCADTextExt (7), CCADTextScaled (9) and
// CCADIconSymbol (10). Type 8 belongs to the program's picture element; a program registers its own kinds
// with RegisterType so that layer files can hold them.
//
// Coordinates are world (map) coordinates; drawing goes through a CTransformer onto a CDC. Line
// widths are device pixels, multiplied by the process-wide pen scale m_nScaleBy while drawing.
// Colours are COLORREF values (red in the lowest byte).
//
// The program reads and writes the public members directly (colours, hatch, flags, attributes);
// the virtual operations are declared in the order of the element interface.
#pragma once

#include "core/CString.h"
#include "core/Collections.h"
#include "core/WinTypes.h"
#include "ui/WndTypes.h"
#include "geometry/CPoint2D.h"
#include "geometry/CRect2D.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CDC;
class CTransformer;
class CPolyline;
class CCADFile;
class CCADElement;

// Element types (GetType).
enum CAD_TYPE
{
    CAD_CIRCLE = 0,
    CAD_RECT = 1,
    CAD_POLYLINE = 2,
    CAD_TEXT = 3,
    CAD_BLOCK = 4,
    CAD_POINT = 5,
    CAD_MULTIPOINT = 6,
    CAD_TEXTEXT = 7,
    CAD_PICTURE = 8,
    CAD_TEXTSCALED = 9,
    CAD_ICONSYMBOL = 10,
};

// Asked by an element's Draw (with the user value passed to Draw) before it draws anything; the
// element is drawn only when it returns true. A null callback draws everything.
typedef bool (*CADDRAWCALLBACK)(CCADElement* element, CDC* pDC, void* user);

class CCADElement
{
public:
    // Drawing settings.
    COLORREF m_FgColor = RGB(0, 0, 0);       // draw (pen, text) colour
    COLORREF m_BgColor = RGB(255, 255, 255); // fill colour
    // Hatch style of the fill: -1 (or any value outside 0..5) fills solid with m_BgColor; 0..5
    // are the hatch styles HS_HORIZONTAL .. HS_DIAGCROSS drawn in m_BgColor over what lies below.
    int32_t m_nHatch = -1;
    // Flag word that callers use as they please; it is stored with the element.
    uint32_t m_dwFlags = 0;
    // A transparent element is drawn without fill.
    bool m_bTransparent = true;
    // Pen width in pixels (before m_nScaleBy); below 1 draws as 1.
    double m_dLineWidth = 1.0;
    // Attributes: name/value pairs in the order they were first set; names are unique (compared
    // exactly).
    std::vector<std::pair<CString, CString>> m_Attributes;

    // Pen scale of the current drawing (printing draws with larger pens); 1 on the screen.
    static int m_nScaleBy;

    CCADElement() = default;
    CCADElement(const CCADElement&) = default;
    CCADElement& operator=(const CCADElement&) = default;

    // --- Virtual operations, in interface order. ---
    virtual ~CCADElement();
    // A new element of the same kind and content (owned by the caller).
    virtual CCADElement* Copy() const = 0;
    // Draws the element. `selected` draws it marked as selected (the edit frame over it).
    virtual void Draw(const CTransformer& transformer, CDC* pDC, bool selected = false,
                      CADDRAWCALLBACK callback = nullptr, void* user = nullptr) = 0;
    // Draws the selection marks of the element (by default its edit frame).
    virtual void DrawSelection(const CTransformer& transformer, CDC* pDC);
    // True when the world point lies on the element within the tolerance (world units); a filled
    // (not transparent) closed shape is also hit anywhere inside.
    virtual bool HitTest(const CPoint2D& point, double tolerance) const;
    // Shifts the element by (dx, dy) world units.
    virtual void Move(double dx, double dy) = 0;
    // Scales about the centre by (sx, sy) and then rotates about it by the angle (radians,
    // counter-clockwise). Kinds that cannot rotate (circles, rectangles) move their corners or
    // centre and scale their size by the mean of |sx| and |sy|.
    virtual void ScaleAndRotate(const CPoint2D& centre, double sx, double sy, double angle) = 0;
    virtual int GetType() const = 0;
    virtual CString GetName() const = 0;
    // The world rectangle the element covers (min x, min y, max x, max y); false when it covers
    // nothing.
    virtual bool GetExtents(CRect2D& rect) const = 0;
    // Resizes about the anchor: every x becomes anchor.x + (x - anchor.x) * sx, likewise y. Any
    // factor is taken as it is (the frame editing passes what the stylus gave).
    virtual void Resize(const CPoint2D& anchor, double sx, double sy);
    virtual void SetLineWidth(double width) { m_dLineWidth = width; }
    virtual double GetLineWidth() const { return m_dLineWidth; }
    // Font face name and text; kinds without text keep and give an empty text.
    virtual void SetFont(const CString& face) { m_strFont = face; }
    virtual CString GetFont() const { return m_strFont; }
    virtual void SetText(const CString&) {}
    virtual CString GetText() const { return CString(); }
    // Number of points and the points themselves (appended to the polyline); false when the
    // element has none.
    virtual int GetNumPoints() const { return 0; }
    virtual bool GetPoints(CPolyline& points) const;
    // True when the element lies in (or meets) the world rectangle.
    virtual bool IsInRect(const CRect2D& rect) const;
    // Shortest world distance from the point to the element's outline; -1 when it has none.
    virtual double DistanceTo(const CPoint2D& point) const;
    // Writes and reads the kind's own data (the shared settings are written by the layer).
    virtual bool SaveElement(CCADFile& file) const = 0;
    virtual bool ReadElement(CCADFile& file) = 0;
    // Called after an element was read, so that it can rebuild what it derives from its data.
    virtual void OnLoaded() {}

    // --- Shared settings. ---
    void SetFgColor(COLORREF c) { m_FgColor = c; }
    void SetBgColor(COLORREF c) { m_BgColor = c; }
    COLORREF GetFgColor() const { return m_FgColor; }
    COLORREF GetBgColor() const { return m_BgColor; }
    void SetTransparent(bool transparent) { m_bTransparent = transparent; }
    bool IsTransparent() const { return m_bTransparent; }
    void SetHatch(int32_t hatch) { m_nHatch = hatch; }
    int32_t GetHatch() const { return m_nHatch; }

    // Attributes: SetAttribute replaces the value of an existing name or appends the pair.
    void SetAttribute(const CString& name, const CString& value);
    // The value of a name; empty when the element has no such attribute.
    CString GetAttribute(const CString& name) const;
    bool HasAttribute(const CString& name) const;
    void RemoveAllAttributes() { m_Attributes.clear(); }
    int GetAttributeCount() const { return static_cast<int>(m_Attributes.size()); }
    // Names and values, in attribute order (the arrays are emptied first).
    void GetAttributeNames(CStringArray& names) const;
    void GetAttributeList(CStringArray& values) const;
    // Copies the shared settings (colours, hatch, flags, transparency, width, font) of another
    // element, and its attributes when withAttributes.
    void CopyBase(const CCADElement& other, bool withAttributes);

    // The edit frame of a selected element: its extents in device pixels grown by 4 on every side,
    // drawn with a solid black pen of width m_nScaleBy and no fill, with black 8 x 8 resize
    // handles centred on the four corners. A program can draw it its own way by setting
    // s_pfnDrawEditFrame; the function then replaces this drawing.
    void DrawEditFrame(const CTransformer& transformer, CDC* pDC);
    static void (*s_pfnDrawEditFrame)(CCADElement* element, const CTransformer& transformer, CDC* pDC);
    // The edit frame's rectangle in pixels (extents grown by 4); false without extents.
    bool GetEditFrame(const CTransformer& transformer, RECT& frame) const;
    // The information tab of the edit frame: a 16 x 16 pixel square at (left + 8, top - 6) for a
    // frame at least 32 pixels wide, at (left - 6, top + 8) for a narrower frame higher than 32
    // pixels; none for a smaller frame. True when the device point lies on it.
    bool IsPointInInfoTab(const CTransformer& transformer, const POINT& point) const;
    bool GetInfoTabRect(const CTransformer& transformer, RECT& tab) const;

    // Writes and reads the shared settings and the attributes.
    bool SaveBase(CCADFile& file) const;
    bool ReadBase(CCADFile& file);

    // Element kinds by type, for reading files: a program registers its own kinds (type 8 and
    // above 9). Returns the previous factory.
    typedef CCADElement* (*Factory)();
    static Factory RegisterType(int type, Factory factory);
    // A new empty element of the type; null for an unknown type.
    static CCADElement* CreateByType(int type);

    // One element as a record: its type (int32), the byte length of what follows (uint32), the
    // shared settings and the kind's own data. Reading creates the element by its type; a record
    // of an unknown type, a damaged record or blocks nested deeper than 32 give null (a record
    // of an unknown type is skipped, so the file can still be read on; `skipped` tells).
    static bool SaveRecord(CCADFile& file, const CCADElement& element);
    static CCADElement* ReadRecord(CCADFile& file, int depth, bool* skipped = nullptr);

    // The program's icon symbols (handles it keeps; the table holds copies of the handles, not
    // the icons). GetIconSymbol gives null for an index outside the table.
    static void SetIconSymbols(const HICON* icons, int count);
    static int GetNumIcons();
    static HICON GetIconSymbol(int index);

    // Strings in the library's stored form (see CCADFile).
    static bool SaveString(CCADFile& file, const CString& text);
    static bool ReadString(CCADFile& file, CString& text);

protected:
    // The pen width in pixels for drawing: the line width (at least 1) times m_nScaleBy.
    int GetPenWidth() const;

    CString m_strFont = L"Tahoma";
};

// The stored form of elements: a growing little-endian byte buffer for writing, or a window on
// bytes for reading in which every read checks the bytes that are left (a read past the end fails
// and leaves the value untouched). Strings are a 32-bit byte count and that many bytes of UTF-8.
class CCADFile
{
public:
    CCADFile() = default;
    // For reading the bytes (which must outlive the file object).
    CCADFile(const unsigned char* data, size_t size) : m_pRead(data), m_nSize(size) {}

    bool WriteBytes(const void* data, size_t size);
    bool WriteInt32(int32_t v) { return WriteBytes(&v, 4); }
    bool WriteUInt32(uint32_t v) { return WriteBytes(&v, 4); }
    bool WriteUInt16(uint16_t v) { return WriteBytes(&v, 2); }
    bool WriteDouble(double v) { return WriteBytes(&v, 8); }
    bool WriteString(const CString& text);

    bool ReadBytes(void* data, size_t size);
    bool ReadInt32(int32_t& v) { return ReadBytes(&v, 4); }
    bool ReadUInt32(uint32_t& v) { return ReadBytes(&v, 4); }
    bool ReadUInt16(uint16_t& v) { return ReadBytes(&v, 2); }
    bool ReadDouble(double& v) { return ReadBytes(&v, 8); }
    bool ReadString(CString& text);

    const std::vector<unsigned char>& GetBuffer() const { return m_Buffer; }
    size_t GetRemaining() const { return m_nSize - m_nPos; }
    size_t GetPosition() const { return m_nPos; }

private:
    std::vector<unsigned char> m_Buffer;
    const unsigned char* m_pRead = nullptr;
    size_t m_nSize = 0;
    size_t m_nPos = 0;
};
