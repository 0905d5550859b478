// "Waiting for Laser Shot": the modeless box of the single-shot routine. The routine watches the
// cancelled flag while it waits for a measurement and destroys the box when a shot arrives.
#pragma once

#include "ui/Dialog.h"

class CWaitLaserShotDlg : public CDialog
{
public:
    // Creates the box at once (modeless) with the laser's port number in its text.
    CWaitLaserShotDlg(int laserPort, CWnd* parent = nullptr);
    ~CWaitLaserShotDlg() override;

    bool IsCancelled() const { return m_cancelled; }

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;

private:
    int m_port;
    bool m_cancelled = false;
};
