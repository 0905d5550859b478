// The MIF driver: a MapInfo Interchange Format drawing read token by token (the header, the ten
// object keywords with their PEN, BRUSH, SYMBOL, FONT and LABEL clauses), one element per object
// in file order, with the MID file beside it as the attribute table (CMidTable).
#pragma once

#include "basemap/CBasemapElement.h"
#include "basemap/CBasemapFile.h"
#include "coordsys/MifCoordSys.h"

#include "geometry/CTextFile.h"

#include <cstdint>
#include <memory>
#include <vector>

class CBasemapElement;
class CMidTable;

class CMifBasemapFile : public CBasemapFile
{
public:
    CMifBasemapFile();
    ~CMifBasemapFile() override;

    CBasemapElement* ReadNextElement() override;
    bool Open(const CString& path) override;
    bool Close() override;
    CBoundingBox& GetExtents(CBoundingBox& box) override;
    CString GetExtension() override { return L".MIF"; }
    int GetProgress() override;
    CString GetTypeName() override { return L"MIF"; }
    int GetFeatureKind() override { return BM_FEATURES_MIXED; }
    // The unit and the latitude/longitude state of the header's CoordSys, where the layer's
    // information names none of its own.
    bool GetUnitsFactor(double& factor) override;
    bool IsLatLon() override;

    // A MapInfo colour (R x 65536 + G x 256 + B) as a platform colour value.
    static COLORREF MifColorToColorRef(long colour);
    // The line style of a MapInfo pen pattern.
    static int32_t PenPatternToLineStyle(int pattern);

    const CString& GetDelimiter() const { return m_strDelimiter; }

private:
    struct Pen
    {
        int width = 1;
        int pattern = 2;
        COLORREF colour = 0;
    };
    struct Brush
    {
        long pattern = 1;
        COLORREF foreground = 0;
    };

    bool ReadToken(CString& token);
    void PutBack(const CString& token);
    bool ReadRestOfLine(CString& text);
    bool ReadParenList(std::vector<CString>& items);
    bool ReadQuotedString(CString& text);
    bool ReadCoordinatePair(double& x, double& y);
    bool ReadDoubleToken(double& value);
    bool ReadIntToken(int& value);
    // Reads a token; when it is the keyword (any case) answers true, else puts it back.
    bool LookFor(const wchar_t* keyword, bool& endOfFile);

    bool ReadHeader();
    bool ReadVersion();
    bool ReadCharset();
    bool ReadDelimiter();
    bool ReadUnique();
    bool SkipHeaderLine(const wchar_t* keyword);
    bool ReadCoordSys();
    bool ReadColumns();
    bool ReadDataKeyword();

    CBasemapElement* ReadPoint();
    CBasemapElement* ReadLine();
    CBasemapElement* ReadPline();
    CBasemapElement* ReadRegion();
    CBasemapElement* ReadArc();
    CBasemapElement* ReadText();
    CBasemapElement* ReadRectOrEllipse(const CString& keyword);
    bool ReadSection(CBasemapElement* target);
    // The sections of a PLINE or the polygons of a REGION: fewer than two make one element of
    // the single class, more make parts of the multi-part class (added by add).
    template <class Single, class Multi, class Part, class Add> CBasemapElement* ReadParts(int count, Add add)
    {
        if (count < 2)
        {
            std::unique_ptr<Single> single(new Single);
            for (int s = 0; s < count; ++s)
                if (!ReadSection(single.get()))
                    return nullptr;
            return single.release();
        }
        std::unique_ptr<Multi> multi(new Multi);
        for (int s = 0; s < count; ++s)
        {
            std::unique_ptr<Part> part(new Part);
            if (!ReadSection(part.get()))
                return nullptr;
            add(*multi, part.release());
        }
        return multi.release();
    }
    // The PEN clause (and with withBrush the BRUSH clause) applied to the element; false on a
    // read error.
    bool ReadStyle(CBasemapElement* element, bool withBrush);

    int ReadSymbolClause(int& shape, COLORREF& colour, int& size);
    int ReadPenClause(Pen& pen);
    int ReadBrushClause(Brush& brush);
    int ReadFontClause(COLORREF& colour);
    int ReadLabelClause(double& x, double& y);
    int SkipOptionalClause(const wchar_t* keyword, int count);
    static void ApplyPen(CBasemapElement* element, const Pen& pen);
    static void ApplyBrush(CBasemapElement* element, const Brush& brush);
    void Grow(CBasemapElement* element);

    CTextFile m_File;
    bool m_bPending = false;
    CString m_strPending;
    CBoundingBox m_Extents;
    CString m_strDelimiter;
    MifCoordSys m_CoordSys; // the header's CoordSys clause; the default when it has none
    uint32_t m_nFileLength = 0;
};
