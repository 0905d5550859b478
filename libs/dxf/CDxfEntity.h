// Base of every DXF entity class: the fields all DXF entities share, the virtual operations the
// file reader and writer use without knowing an entity's kind, the colour-index palette and the
// private heap on which all entity objects live.
#pragma once

#include "core/CString.h"
#include "dxf/Tools.h"

#include <cstddef>

class CTextFile;
class CDxfLayer;

enum DXF_ENTITY_TYPE
{
    DXF_POINT = 0,
    DXF_CIRCLE = 1,
    DXF_ARC = 2,
    DXF_ATTDEF = 3,
    DXF_ATTRIB = 4,
    DXF_ELLIPSE = 5,
    DXF_INSERT = 6,
    DXF_LINE = 7,
    DXF_LWPOLYLINE = 8,
    DXF_POLYLINE = 9,
    DXF_TEXT = 12,
    DXF_MTEXT = 13,
    DXF_TRACE = 14,
    DXF_VERTEX = 15,
    DXF_SOLID = 16,
    DXF_ENTITY_BASE = 17,
    DXF_UNKNOWN = 18
};

class CDxfEntity
{
public:
    CDxfEntity() = default;
    CDxfEntity(const CDxfEntity& other) = default;
    CDxfEntity& operator=(const CDxfEntity& other) = default;
    virtual ~CDxfEntity() = 0;

    virtual DXF_ENTITY_TYPE GetType() const { return DXF_ENTITY_BASE; }
    virtual BOOL Read(CTextFile& file) = 0;
    virtual BOOL Write(CTextFile& file) = 0;
    virtual void Print() {}

    CString GetLayerName() const { return m_strLayerName; }
    void SetLayer(const CDxfLayer* layer);
    void SetLayer(const CString& name) { m_strLayerName = name; }
    int GetColorIndex() const { return m_nColorIndex; }
    void SetColor(int index) { m_nColorIndex = index; }
    // RGB colour (0x00BBGGRR) of the colour index; by-layer (256) gives black.
    DWORD GetColor() const { return IndexToColor(m_nColorIndex); }
    static DWORD IndexToColor(int index);

    // Every entity object lives on the library's private heap. Allocation answers null on failure.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p) noexcept;
    // Destroys the private heap when no entity is alive.
    static void FreeHeap();

    static HANDLE m_hHeap;
    static DWORD m_dwCounter;

    CString m_strHandle;       // 5
    CString m_strOwnerHandle;  // 330
    CString m_strSubclass;     // 100, the last marker read
    CString m_strReserved;     // never read or written
    CString m_strLayerName;    // 8
    LONG m_nColorIndex = 0;    // 62
    LONG m_nLineWeight = 0;    // 370
    double m_dThickness = 0.0; // 39
    Tools m_Tools;

    // Which common groups an entity class reads into the base fields.
    enum
    {
        BASE_HANDLE = 1,
        BASE_LAYER = 2,
        BASE_THICKNESS = 4,
        BASE_COLOR = 8,
        BASE_SUBCLASS = 16,
        BASE_OWNER = 32,
        BASE_LINEWEIGHT = 64,
        BASE_ALL = 127
    };
    // Stores a common group when the class knows it; false when the value is to be dropped.
    BOOL ReadBasePair(int code, const CString& value, int known);

protected:
    // Copies what every SetP copies of the base: colour index, line weight and thickness.
    void CopyBaseValues(const CDxfEntity& other)
    {
        m_nColorIndex = other.m_nColorIndex;
        m_nLineWeight = other.m_nLineWeight;
        m_dThickness = other.m_dThickness;
    }
    // Sets layer "0", colour by layer, no line weight and no thickness.
    void SetDrawingDefaults()
    {
        m_strLayerName = DXF_KW_ZERO;
        m_nColorIndex = 256;
        m_nLineWeight = 0;
        m_dThickness = 0.0;
    }
    // Writes the pairs 0/keyword and 8/layer, and 62/colour unless the colour is by layer.
    void WriteEntityStart(CTextFile& file, const CString& keyword) const;
};
