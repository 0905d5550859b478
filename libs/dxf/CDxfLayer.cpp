/*
 * Holds one layer entry and moves it between memory and the LAYER table. The frozen and locked
 * states are kept twice, as booleans and as bits 1 and 4 of m_nFlags. Write puts out m_nFlags and
 * not the booleans, so a state should be changed through the freeze and lock methods, which set
 * both; a boolean set by hand would not reach the file.
 */
#include "dxf/CDxfLayer.h"

#include "dxf/CDxfEntity.h"
#include "dxf/DxfRead.h"

CDxfLayer::CDxfLayer() : m_strName(DXF_KW_ZERO), m_strLineType(DXF_KW_CONTINUOUS) {}

CDxfLayer::CDxfLayer(const CString& name, int colorIndex)
    : m_strName(name), m_nColorIndex(colorIndex), m_strLineType(DXF_KW_CONTINUOUS)
{
}

void CDxfLayer::SetP(const CDxfLayer& other)
{
    m_strName = other.m_strName;
    m_bFrozen = other.m_bFrozen;
    m_bLocked = other.m_bLocked;
    m_nColorIndex = other.m_nColorIndex;
    m_strLineType = other.m_strLineType;
    m_nPlotFlag = other.m_nPlotFlag;
    m_strLineWeight = other.m_strLineWeight;
    m_strHandle = other.m_strHandle;
    m_strOwnerHandle = other.m_strOwnerHandle;
    m_strSubclass = other.m_strSubclass;
    m_nFlags = other.m_nFlags;
}

DWORD CDxfLayer::GetColor() const
{
    return CDxfEntity::IndexToColor(m_nColorIndex);
}

void CDxfLayer::FreezeLayer()
{
    m_bFrozen = true;
    // Other bits are kept: flags 64 become 65 here, and UnFreezeLayer turns 65 back into 64.
    m_nFlags |= 1;
}

void CDxfLayer::UnFreezeLayer()
{
    m_bFrozen = false;
    m_nFlags &= ~1;
}

void CDxfLayer::LockLayer()
{
    m_bLocked = true;
    m_nFlags |= 4;
}

void CDxfLayer::UnLockLayer()
{
    m_bLocked = false;
    m_nFlags &= ~4;
}

BOOL CDxfLayer::Read(CTextFile& file)
{
    // Values go straight into the members, so a failed read may leave some of them changed. Codes
    // without a case are dropped.
    BOOL ok = dxf::ReadPairs(file,
                             [&](int code, const CString& value)
                             {
                                 switch (code)
                                 {
                                 case 2:
                                     m_strName = value;
                                     break;
                                 case 5:
                                     m_strHandle = value;
                                     break;
                                 case 6:
                                     m_strLineType = value;
                                     break;
                                 case 100:
                                     m_strSubclass = value;
                                     break;
                                 case 330:
                                     m_strOwnerHandle = value;
                                     break;
                                 case 370:
                                     m_strLineWeight = value;
                                     break;
                                 case 62:
                                     dxf::Int(value, m_nColorIndex);
                                     break;
                                 case 70:
                                     dxf::Int(value, m_nFlags);
                                     break;
                                 case 290:
                                     dxf::Int(value, m_nPlotFlag);
                                     break;
                                 default:
                                     break;
                                 }
                             });
    if (!ok)
        return FALSE;
    // Worked out after the pairs, when m_nFlags is final: 5 gives frozen and locked, 4 gives
    // locked alone. After a failed read the booleans keep their former values.
    m_bFrozen = (m_nFlags & 1) != 0;
    m_bLocked = (m_nFlags & 4) != 0;
    return TRUE;
}

// Handles, subclass, plot flag and line weight are read but not written, so they do not survive a
// round trip through a file.
BOOL CDxfLayer::Write(CTextFile& file)
{
    CString text;
    text.Format(_T(" %d\n%s\n %d\n%s\n %d\n%d\n %d\n%d\n %d\n%s\n"), 0,
                static_cast<LPCTSTR>(DXF_KW_LAYER_ENTRY), 2, static_cast<LPCTSTR>(m_strName), 70, m_nFlags,
                62, m_nColorIndex, 6, static_cast<LPCTSTR>(m_strLineType));
    file.WriteString(text);
    return TRUE;
}
