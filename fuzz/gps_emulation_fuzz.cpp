// GPS emulation logs: the input is the emulation log, in a device root of its own, played by the
// engine's receiver thread as the program plays it when emulation is on (CGPSEngine::Start with
// m_bEmulate, the log named by m_EmulationFile), line by line into the framing and the "Other"
// receiver's processors, without a pause between lines. There is no main window, so a "QNV PAUSE"
// line is played without waiting for the user. The log is played for a while that grows with its
// size (it starts again at its first line after the last), then the engine is stopped.
#include "FreshRoot.h"

#include "gps/CGPSEngine.h"
#include "gps/CGPSReceiver.h"
#include "gps/GPSSupport.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace
{
void NoPause(int) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool once = []
    {
        GpsSetSleepHook(&NoPause);
        GpsSetMainWindow(nullptr);
        return true;
    }();
    (void)once;
    if (size > (1u << 16))
        return 0;
    const FreshRoot root("gps_emulation");
    {
        std::ofstream out(root.Path() / "Emulation.log", std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CGPSReceiver::m_GPSData.Clear();
    CGPSEngine engine;
    engine.SetReceiver(engine.FindReceiver(L"Other"));
    if (!engine.GetReceiver())
        std::abort();
    engine.m_bAttachRawData = true;
    engine.GetReceiver()->SetupReceiver(0, 0, 0, L"", true);
    engine.m_bEmulate = true;
    engine.m_EmulationFile = L"\\Emulation.log";
    engine.m_nEmulationLineMs = 0;
    if (!engine.Start())
        std::abort();
    std::this_thread::sleep_for(std::chrono::microseconds(2000 + size));
    engine.Stop();
    return 0;
}
