// One entry of the LAYER table.
#pragma once

#include "core/CString.h"
#include "dxf/Tools.h"

class CTextFile;

class CDxfLayer
{
public:
    CDxfLayer();
    CDxfLayer(const CString& name, int colorIndex);
    CDxfLayer(const CDxfLayer& other) { SetP(other); }
    CDxfLayer& operator=(const CDxfLayer& other)
    {
        SetP(other);
        return *this;
    }
    void SetP(const CDxfLayer& other);

    CString GetName() const { return m_strName; }
    void SetColor(int index) { m_nColorIndex = index; }
    // RGB colour (0x00BBGGRR) of the layer's colour index.
    DWORD GetColor() const;
    int GetColorIndex() const { return m_nColorIndex; }
    void SetLineType(const CString& lineType) { m_strLineType = lineType; }

    void FreezeLayer();
    void UnFreezeLayer();
    void LockLayer();
    void UnLockLayer();

    // Reads the entry's pairs up to and including the code line 0 that follows it.
    BOOL Read(CTextFile& file);
    // Writes the entry (name, flags, colour index, line type).
    BOOL Write(CTextFile& file);
    void Print() {}

    CString m_strName;        // 2
    bool m_bFrozen = false;   // flag bit 1
    bool m_bLocked = false;   // flag bit 4
    int m_nColorIndex = 7;    // 62
    CString m_strLineType;    // 6
    int m_nPlotFlag = 1;      // 290
    CString m_strLineWeight;  // 370, as read
    CString m_strHandle;      // 5
    CString m_strOwnerHandle; // 330
    CString m_strSubclass;    // 100
    Tools m_Tools;
    int m_nFlags = 0; // 70
};
