// Dialog templates of the positioning devices.
#include "res/DevicesRes.h"
#include "res/OrvaResources.h"

#include "ui/DialogTemplate.h"
#include "ui/Wnd.h"

void RegisterDevicesStrings();

namespace
{
DialogTemplate WaitLaserShotTemplate()
{
    DialogTemplate t;
    t.caption = L"Waiting for Laser Shot";
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SETFONT;
    t.cx = 150;
    t.cy = 100;
    t.items = {
        {IDC_WAIT_LASER_TEXT, WC_STATIC, L"", 6, 6, 138, 68, WS_VISIBLE, 0},
        {IDCANCEL, WC_BUTTON, L"Cancel", 50, 80, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    };
    return t;
}
} // namespace

void RegisterDevicesResources()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterDevicesStrings();
    RegisterDialogTemplate(IDD_WAIT_LASER_SHOT, WaitLaserShotTemplate());
}
