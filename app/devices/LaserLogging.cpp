/*
 * Connects the laser controller to the program's windows, prompts and dialogs. RunLaserLogging
 * builds a controller for one operation, registers it with the services and runs it. The
 * controller then calls back into the services, which open the dialogs over the main window and
 * hand themselves on as the dialogs' services. Shots travel separately, as heap copies posted to
 * the shot window.
 */
#include "devices/LaserLogging.h"

#include "devices/LaserInputDlg.h"
#include "devices/LaserShot.h"
#include "devices/RefPointDlgs.h"
#include "res/DevicesRes.h"

#include "foundation/MessageDialogs.h"

#include "ui/MessageBox.h"
#include "ui/WndTypes.h"

#include <cstring>
#include <new>
#include <string>

namespace
{
// The string of `id` with each "%s" replaced by the next of the "|"-separated values and "%d" by
// the number.
CString PromptText(unsigned id, const CString& values, int number)
{
    CString format;
    format.LoadString(id);
    const std::wstring in = format.Str();
    const std::wstring list = values.Str();
    std::wstring out;
    size_t next = 0;
    for (size_t i = 0; i < in.size(); ++i)
    {
        if (in[i] == L'%' && i + 1 < in.size() && in[i + 1] == L's')
        {
            // For "%s to %s" with "A|B", the first field takes "A" and moves next to 2; the second
            // finds no separator, takes "B" and sets next to 4, one past the size.
            const size_t end = list.find(L'|', next);
            // A position past the size marks the list as used up, so further fields add nothing
            // and substr, which throws beyond the end, is not called. A position equal to the size
            // is a valid empty last value, as in "A|".
            if (next <= list.size())
                out += list.substr(next, end == std::wstring::npos ? std::wstring::npos : end - next);
            next = end == std::wstring::npos ? list.size() + 1 : end + 1;
            ++i;
        }
        else if (in[i] == L'%' && i + 1 < in.size() && in[i + 1] == L'd')
        {
            out += std::to_wstring(number);
            ++i;
        }
        else
            out += in[i];
    }
    return CString(out.c_str());
}
} // namespace

CDeviceLaserServices::CDeviceLaserServices()
{
    // The prompts and dialogs come from the devices' resources.
    RegisterDevicesResources();
}

HWND CDeviceLaserServices::GetShotWindow()
{
    CWnd* main = GetMainWindow();
    return main ? main->GetSafeHwnd() : nullptr;
}

int CDeviceLaserServices::Message(unsigned id, unsigned type, const CString& text)
{
    return ShowMessage(PromptText(id, text, 0), type);
}

bool CDeviceLaserServices::MessageDontAsk(unsigned id, int port)
{
    // A negative result stands for a ticked box.
    return ShowMessageDontAskTicked(PromptText(id, CString(), port), MB_OK) < 0;
}

bool CDeviceLaserServices::PostShot(CLaserShot* shot)
{
    // The main frame frees what it receives as the 32 bytes of a shot (as the Log by Interval
    // reader posts them), so the shot goes as such a copy.
    const HWND window = GetShotWindow();
    if (!window || !shot)
        return false;
    auto* bytes = new (std::nothrow) unsigned char[sizeof(CLaserShot)];
    if (!bytes)
        return false;
    // Copying raw bytes requires CLaserShot to stay plain data, without members that own memory.
    std::memcpy(bytes, shot, sizeof(CLaserShot));
    if (!::PostMessage(window, WM_LASER_SHOT, reinterpret_cast<WPARAM>(bytes), 0))
    {
        // The message was not queued, so nobody else will free the copy. The shot itself is
        // untouched and still belongs to the caller.
        delete[] bytes;
        return false;
    }
    delete shot;
    return true;
}

int CDeviceLaserServices::RunInputDialog(int method, int azimuthMode, CLaserMeasurement& controller,
                                         CLaserInputResult& result)
{
    return RunLaserInputDialog(method, azimuthMode, controller, result, *this, GetMainWindow());
}

void CDeviceLaserServices::RunContinuousDialog(CLaserMeasurement& controller)
{
    RunLaserContinuousDialog(controller, *this, GetMainWindow());
}

bool CDeviceLaserServices::SelectReferencePoint(const CString& title, LaserPoint& point)
{
    // The pick needs a running controller, so outside RunLaserLogging this returns false without
    // opening a dialog.
    return m_pController &&
           RunSelectReferencePointDialog(*m_pController, *this, title, point, GetMainWindow());
}

bool CDeviceLaserServices::RunGpsReferenceDialog(CLaserMeasurement& controller, const CString& title,
                                                 LaserPoint& point)
{
    return RunGpsReferencePointDialog(controller, *this, title, point, GetMainWindow());
}

bool RunLaserLogging(CDeviceLaserServices& services, void* pointToRelocate)
{
    CLaserMeasurement controller(services);
    if (pointToRelocate)
        controller.SetPointToRelocate(pointToRelocate);
    // The former pointer is put back after the run, so a nested run returns to the outer
    // controller and the outermost one to null, not to a local that has gone.
    CLaserMeasurement* const former = services.m_pController;
    services.m_pController = &controller;
    const bool done = controller.Run();
    services.m_pController = former;
    return done;
}

bool LogPointWithLaser(CDeviceLaserServices& services)
{
    return RunLaserLogging(services, nullptr);
}

bool RelocatePointWithLaser(CDeviceLaserServices& services, void* point)
{
    // A null point is refused here because RunLaserLogging would take it as a request to log a new
    // point.
    return point && RunLaserLogging(services, point);
}
