// What makes script text safe to fuzz: included by exactly one source of a fuzz program.
// - Sleep: this definition takes the place of the platform's for the whole program, so a script's
//   waits (the "coredll" Sleep it declares, the serial reader's pauses) last at most a millisecond.
// - Serial ports: every port number a script is likely to name is pointed at a device path that
//   does not exist, so that no script opens a real port of the machine or waits on one.
// - Error boxes: the interpreter's first boxes of a run are answered so that the script goes on
//   after its errors; later ones end it (each box is a modal loop, which keeps long error
//   cascades slow).
#pragma once

#include "core/WinTypes.h"
#include "ui/MessageBox.h"
#include "ui/TestDriver.h"

#include <cstdlib>
#include <string>

#include <unistd.h>

void Sleep(DWORD milliseconds)
{
    if (milliseconds > 0)
        ::usleep(1000);
}

inline void PointSerialPortsNowhere()
{
    static const bool done = []
    {
        for (int port = 0; port <= 255; ++port)
            ::setenv(("ORVA_COM" + std::to_string(port)).c_str(), "/nonexistent/orva-fuzz-port", 1);
        return true;
    }();
    (void)done;
}

// Call after CTestDriver::Reset, before each run.
inline void AnswerScriptErrorBoxes()
{
    static int boxes;
    boxes = 0;
    CTestDriver::OnText(
        L"OrvaBasic",
        [](CWnd* box)
        {
            if (++boxes > 64 && CTestDriver::PressButton(box, IDCANCEL))
                return;
            if (!CTestDriver::PressButton(box, IDOK))
                CTestDriver::PressButton(box, IDNO);
        },
        0);
}
