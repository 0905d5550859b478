// The application-wide display options of logged data (profile section "UdfDisplay"), and the
// "Logged Data Display Options" dialog that edits seven of them.
#pragma once

#include "foundation/CStackDialog.h"

#include "core/CString.h"
#include "core/WinTypes.h"

class CWinApp;

class CUdfDisplayOptions
{
public:
    CUdfDisplayOptions() = default;

    // Read and write section "UdfDisplay" of the application profile (app: AfxGetApp when null).
    void ReadUdfDisplayOptions(CWinApp* app = nullptr);
    void WriteUdfDisplayOptions(CWinApp* app = nullptr) const;

    // The stored value when `stored` is set or the use flag is on, else the default.
    COLORREF GetColor(bool stored) const { return stored || m_bUse ? m_Color : kDefaultColor; }
    int GetSize(bool stored) const { return stored || m_bUse ? m_nSize : 3; }
    int GetStyle(bool stored) const { return stored || m_bUse ? m_nStyle : 32; }
    int GetWidth(bool stored) const { return stored || m_bUse ? m_nWidth : 1; }
    int GetLabelSize(bool stored) const { return stored || m_bUse ? m_nLabel : 11; }

    bool GetPointNames() const { return m_bPointNames; }
    bool GetPointNumbers() const { return m_bPointNumbers; }
    bool GetIconSymbols() const { return m_bIconSymbols; }
    bool GetLineDirections() const { return m_bLineDirections; }
    bool GetShowArea() const { return m_bShowArea; }
    bool GetShowPerimeter() const { return m_bShowPerimeter; }
    bool GetShowFeatureName() const { return m_bShowFeatureName; }
    bool GetUse() const { return m_bUse; }
    bool GetOverride() const { return m_bOverride; }
    bool GetFill() const { return m_bFill; }

    static const COLORREF kDefaultColor = 0xC0C0C0;

    bool m_bPointNames = true;
    bool m_bPointNumbers = true;
    bool m_bIconSymbols = false;
    bool m_bLineDirections = false;
    bool m_bShowArea = true;
    bool m_bShowPerimeter = true;
    bool m_bShowFeatureName = false;
    bool m_bUse = false;
    bool m_bOverride = false;
    bool m_bFill = false;
    CString m_strAttribName;
    COLORREF m_Color = kDefaultColor;
    int m_nSize = 3;
    int m_nWidth = 1;
    int m_nStyle = 32;
    int m_nLabel = 11;
};

// Dialog 422: seven check boxes over the options; OK writes them back, Cancel changes nothing.
class CUdfDisplayOptionsDlg : public CStackDialog
{
public:
    explicit CUdfDisplayOptionsDlg(CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    CUdfDisplayOptions* m_pOptions = nullptr;

    int m_bPointNames = 0;
    int m_bPointNumbers = 0;
    int m_bIconSymbols = 0;
    int m_bLineDirections = 0;
    int m_bShowArea = 0;
    int m_bShowPerimeter = 0;
    int m_bShowFeatureName = 0;
    int m_bUse = 0;
    CString m_strAttribName;
};
