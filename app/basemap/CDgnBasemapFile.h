// The DGN driver: a two-dimensional design file (version 7) read through orvadgn, one basemap
// element per top-level DGN element (CDgnConvert.cpp turns each into lines, regions, texts and
// groups), with the layer's extents, the file's colour table and an attribute table that stays
// empty.
//
// Colour numbers 9 to 255 draw in the grey of number 8 until the file's colour table is read.
// Three-dimensional design files are refused by Open: their elements have layouts the element
// classes do not decode. A file that yields neither a design-file control block nor any element
// is refused when read: it is not a design file.
#pragma once

#include "basemap/CBasemapFile.h"
#include "basemap/CPairListAttrTable.h"

#include "dgn/CDgnFile.h"

#include <cstdint>

class CBasemapElement;
class CDgnElement;
class CDgnElementIterator;

class CDgnAttrTable : public CPairListAttrTable
{
};

class CDgnBasemapFile : public CBasemapFile
{
public:
    CDgnBasemapFile();
    ~CDgnBasemapFile() override;

    CBasemapElement* ReadNextElement() override;
    bool Open(const CString& path) override;
    bool Close() override;
    CBoundingBox& GetExtents(CBoundingBox& box) override;
    CString GetExtension() override { return L".DGN"; }
    // 0 for a file of no words.
    int GetProgress() override;
    CString GetTypeName() override { return L"DGN"; }
    int GetFeatureKind() override { return BM_FEATURES_MIXED; }

    // One DGN element (with its components) to a new basemap element, or null when it yields
    // nothing; the DGN element stays the caller's.
    CBasemapElement* ConvertElement(CDgnElement* element);
    bool IsInsideCell() const { return m_inCell > 0; }

    uint32_t m_colorTable[256];

private:
    CBasemapElement* ConvertLine(CDgnElement* element);
    CBasemapElement* ConvertLineString(CDgnElement* element);
    CBasemapElement* ConvertBSpline(CDgnElement* element);
    CBasemapElement* ConvertComplex(CDgnElement* element);
    CBasemapElement* ConvertEllipse(CDgnElement* element);
    CBasemapElement* ConvertArc(CDgnElement* element);
    CBasemapElement* ConvertText(CDgnElement* element);
    CBasemapElement* ConvertTextNode(CDgnElement* element);
    CBasemapElement* ConvertCell(CDgnElement* element);
    void ApplyStyle(CBasemapElement* made, CDgnElement* from) const;
    void AddExtents(CBasemapElement* made);

    CDgnFile m_dgnFile;
    CBoundingBox m_extents;
    uint32_t m_fileSize = 0;
    CDgnElementIterator* m_pIterator = nullptr;
    int32_t m_inCell = 0;
    // Elements handed out since Open.
    uint32_t m_nDelivered = 0;
};
