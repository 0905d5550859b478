// "Manual Log": logs one point at the position picked on the map with the stylus, with the
// attribute entry form of the feature being logged and an optional point offset.
#pragma once

#include "logging/LoggingApp.h"

#include "attributes/CIconButton.h"
#include "foundation/CStackDialog.h"
#include "foundation/CustomControls.h"

#include <memory>

class CManualLogDlg : public CStackDialog
{
public:
    explicit CManualLogDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override {}
    void OnCancel() override;
    void OnLogNow();

    CEastingCaption m_EastCaption;
    CNorthingCaption m_NorthCaption;
    CFrameStatic m_Frame;
    CIconButton m_LogNow;
    CIconButton m_Cancel;
    std::unique_ptr<IAttributeForm> m_pForm;
    int m_bPromptOffset = 0;
    double m_Lon = 0.0; // radians
    double m_Lat = 0.0; // radians
    double m_Elev = 0.0; // metres

protected:
    void OnDestroy();
    DECLARE_MESSAGE_MAP()
};

// "Line Offset": the side of a line and the distance of an offset; m_dDistance is in metres
// after OK.
class CLineOffsetDlg : public CStackDialog
{
public:
    explicit CLineOffsetDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    int m_nSides = 0; // 0 left, 1 right, 2 both
    double m_dDistance = 0.0;
    CString m_strUnit;
    BYTE m_bIntervalMode = 0;
};

// "Low Available Program Memory": the warning with its "Do not repeat this message" box.
class CLowMemoryDlg : public CStackDialog
{
public:
    explicit CLowMemoryDlg(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* pDX) override;
    int m_bDontRepeat = 0;
};

// The short name of a display distance unit (strings 314, 315, 33451, 33450, 33452).
CString DistanceUnitShortName(int unit);
