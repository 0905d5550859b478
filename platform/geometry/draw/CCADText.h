// Text elements.
//
// CCADText (type 3): a note at a world position. Its text is drawn with its top-left corner at
// the position, in the element's draw colour, on a box of its fill colour unless transparent. The
// height is in pixels (a label of constant size, the notes' case) or in world units. When the
// note is iconified (m_bIconify) it shows as a small note symbol instead of its text.
//
// CCADTextExt (type 7): drawing text with an insertion point, a height in world units and an
// angle in degrees (counter-clockwise), aligned by m_nAlign.
//
// CCADTextScaled (type 9): a text fitted into a world rectangle (X1, Y1, X2, Y2 as CCADRect
// keeps them); its height follows the rectangle's height, m_nOption gives the placement.
#pragma once

#include "geometry/draw/CCADElement.h"

class CCADText : public CCADElement
{
public:
    CPoint2D m_Position;
    CString m_strText;
    double m_dHeight = 8.0;
    // True: m_dHeight is in pixels; false: in world units.
    bool m_bPixelHeight = true;
    // The note flag: drawn as a symbol instead of its text.
    BYTE m_bIconify = 0;

    CCADText() = default;
    // (text, position, height, pixelHeight): the arguments in this order.
    CCADText(const CString& text, const CPoint2D& position, double height = 8.0, bool pixelHeight = true)
        : m_Position(position), m_strText(text), m_dHeight(height), m_bPixelHeight(pixelHeight)
    {
    }

    CCADElement* Copy() const override { return new CCADText(*this); }
    void Draw(const CTransformer& transformer, CDC* pDC, bool selected = false,
              CADDRAWCALLBACK callback = nullptr, void* user = nullptr) override;
    void Move(double dx, double dy) override { m_Position.Move(dx, dy); }
    void ScaleAndRotate(const CPoint2D& centre, double sx, double sy, double angle) override;
    int GetType() const override { return CAD_TEXT; }
    CString GetName() const override { return L"TEXT"; }
    // A pixel-height note covers only its position (its box depends on the view); a world-height
    // text covers its estimated box (0.6 x height per character, one line per "\n").
    bool GetExtents(CRect2D& rect) const override;
    void Resize(const CPoint2D& anchor, double sx, double sy) override;
    void SetText(const CString& text) override { m_strText = text; }
    CString GetText() const override { return m_strText; }
    int GetNumPoints() const override { return 1; }
    bool GetPoints(CPolyline& points) const override;
    // Distance to the position, or to the box of a world-height text (0 inside it).
    double DistanceTo(const CPoint2D& point) const override;
    bool SaveElement(CCADFile& file) const override;
    bool ReadElement(CCADFile& file) override;
};

// Alignment flags of CCADTextExt (m_nAlign): horizontal in the low two bits, vertical in the next
// two; 0 is left on the baseline.
enum CAD_TEXT_ALIGN
{
    CAD_ALIGN_LEFT = 0,
    CAD_ALIGN_CENTER = 1,
    CAD_ALIGN_RIGHT = 2,
    CAD_ALIGN_BASELINE = 0,
    CAD_ALIGN_BOTTOM = 4,
    CAD_ALIGN_MIDDLE = 8,
    CAD_ALIGN_TOP = 12,
};

class CCADTextExt : public CCADElement
{
public:
    CString m_strText;
    CPoint2D m_Position;
    double m_dHeight = 1.0;
    double m_dAngle = 0.0; // degrees, counter-clockwise
    uint32_t m_nAlign = 0;

    CCADTextExt() = default;
    // (text, insertion point, height in world units, angle in degrees).
    CCADTextExt(const CString& text, const CPoint2D& position, double height, double angleDegrees)
        : m_strText(text), m_Position(position), m_dHeight(height), m_dAngle(angleDegrees)
    {
    }

    CCADElement* Copy() const override { return new CCADTextExt(*this); }
    // Texts below 2 pixels high are not drawn.
    void Draw(const CTransformer& transformer, CDC* pDC, bool selected = false,
              CADDRAWCALLBACK callback = nullptr, void* user = nullptr) override;
    void Move(double dx, double dy) override { m_Position.Move(dx, dy); }
    // The position moves, the height scales by the mean of |sx| and |sy| and the angle turns.
    void ScaleAndRotate(const CPoint2D& centre, double sx, double sy, double angle) override;
    int GetType() const override { return CAD_TEXTEXT; }
    CString GetName() const override { return L"TEXTEXT"; }
    // The estimated box (0.6 x height per character), turned by the angle.
    bool GetExtents(CRect2D& rect) const override;
    void Resize(const CPoint2D& anchor, double sx, double sy) override;
    void SetText(const CString& text) override { m_strText = text; }
    CString GetText() const override { return m_strText; }
    double DistanceTo(const CPoint2D& point) const override;
    bool SaveElement(CCADFile& file) const override;
    bool ReadElement(CCADFile& file) override;

    // The four world corners of the estimated box: bottom-left, bottom-right, top-right, top-left.
    void GetCorners(CPoint2D corners[4]) const;
};

class CCADTextScaled : public CCADElement
{
public:
    CRect2D m_Rect; // X1, Y1, X2, Y2
    // Placement in the rectangle as text-drawing format flags (DT_LEFT 0, DT_CENTER 1, DT_RIGHT 2,
    // DT_VCENTER 4, DT_BOTTOM 8; top and left when 0). The text is drawn on one line.
    int32_t m_nOption = 0;
    CString m_strText;

    CCADTextScaled() = default;

    CCADElement* Copy() const override { return new CCADTextScaled(*this); }
    void Draw(const CTransformer& transformer, CDC* pDC, bool selected = false,
              CADDRAWCALLBACK callback = nullptr, void* user = nullptr) override;
    bool HitTest(const CPoint2D& point, double tolerance) const override;
    void Move(double dx, double dy) override;
    void ScaleAndRotate(const CPoint2D& centre, double sx, double sy, double angle) override;
    int GetType() const override { return CAD_TEXTSCALED; }
    CString GetName() const override { return L"TEXTSCALED"; }
    bool GetExtents(CRect2D& rect) const override;
    void Resize(const CPoint2D& anchor, double sx, double sy) override;
    void SetText(const CString& text) override { m_strText = text; }
    CString GetText() const override { return m_strText; }
    double DistanceTo(const CPoint2D& point) const override;
    bool SaveElement(CCADFile& file) const override;
    bool ReadElement(CCADFile& file) override;
};
