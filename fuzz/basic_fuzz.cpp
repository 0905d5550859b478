// Loads and runs arbitrary script text: every box is answered with OK (errors go on) and a run is
// bounded in statements, so the interpreter's own errors are reached without hangs. Declarations
// of native functions, dialog and sheet blocks (shown and closed by the test driver), map commands,
// timers and child scripts run as they would in the program.
#include "basic/COrvaBasic.h"
#include "core/tests/RemoveAtExit.h"
#include "ui/MessageBox.h"
#include "ui/TestDriver.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
std::filesystem::path Root()
{
    static std::filesystem::path root = []
    {
        std::filesystem::path p =
            std::filesystem::temp_directory_path() / ("orvabasic_fuzz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        ::setenv("ORVA_ROOT", p.c_str(), 1);
        RemoveAtExit(p);
        return p;
    }();
    return root;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024)
        return 0;
    // Scripts may wait as long as they ask: the system's Sleep and serial reads with a script's own
    // time-out (and real serial devices of the machine) are left to the tests.
    {
        std::string lower(reinterpret_cast<const char*>(data), size);
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower.find("sleep") != std::string::npos || lower.find("comport") != std::string::npos)
            return 0;
    }
    {
        std::ofstream out(Root() / "fuzz.bas", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CTestDriver::Reset();
    // The first boxes are answered so that the script goes on after its errors; later error boxes
    // end it (each box is a modal loop, which keeps long error cascades slow).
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
