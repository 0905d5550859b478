// "No data from the GPS receiver": the checklist that the main frame's no-data watchdog shows, with
// two ways of keeping it quiet. After OK the caller reads the two check values: until the signal
// is gained and lost again, or for the rest of the session (which makes the first one moot, so it
// is disabled while the second is ticked).
#pragma once

#include "foundation/CStackDialog.h"

class CNoGpsDataDlg : public CStackDialog
{
public:
    CNoGpsDataDlg();
    void DoDataExchange(CDataExchange* pDX) override;
    void OnNotThisSession();

    int m_bUntilSignalAgain = 0;
    int m_bNotThisSession = 0;

protected:
    DECLARE_MESSAGE_MAP()
};
