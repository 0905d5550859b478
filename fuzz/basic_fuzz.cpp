// Loads and runs arbitrary script text: every box is answered with OK (errors go on) and a run is
// bounded in statements, so the interpreter's own errors are reached without hangs. Declarations
// of native functions, dialog and sheet blocks (shown and closed by the test driver), map commands,
// timers and child scripts run as they would in the program.
#include "FreshRoot.h"
#include "HarmlessScripts.h"

#include "basic/COrvaBasic.h"
#include "ui/MessageBox.h"
#include "ui/TestDriver.h"

#include <cstdint>
#include <filesystem>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024)
        return 0;
    // Waits last a millisecond and serial ports lead nowhere (HarmlessScripts.h); each input runs
    // in a device root of its own.
    PointSerialPortsNowhere();
    const FreshRoot root("basic");
    {
        std::ofstream out(root.Path() / "fuzz.bas", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CTestDriver::Reset();
    AnswerScriptErrorBoxes();
    {
        COrvaBasic basic;
        basic.SetStepLimit(300);
        try
        {
            basic.ExecuteProgram(L"\\fuzz.bas");
            // Resident handlers run once more through an event (Cancel in one of their error boxes
            // leaves through the caller, as it does in the program).
            CBasicVariable value(1);
            COrvaBasic::SendEvent(L"OnTimer", &value);
        }
        catch (CException* e)
        {
            e->Delete();
        }
    }
    CTestDriver::Reset();
    return 0;
}
