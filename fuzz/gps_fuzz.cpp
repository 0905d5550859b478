// Framing and dispatch of receiver bytes, each input on its own: a fresh engine (with every
// receiver class), framing buffer and device folder. The first byte picks the receiver class
// (any of the registered ones), the second the size of the reads the rest is cut into. The
// rest goes through the engine's framing buffer to the receiver's processors, binary frames and
// raw attachment included; then each line of it is given to the receiver as one message, as
// status replies to commands arrive. Nothing may crash, hang or let the framing buffer grow past
// its bound.
#include "FreshRoot.h"
#include "gps/CGPSEngine.h"
#include "gps/CGPSReceiver.h"
#include "gps/GPSReceiverRegistry.h"
#include "gps/GPSSupport.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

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
    if (size < 2)
        return 0;
    FreshRoot root("gps");
    CGPSReceiver::m_GPSData.Clear();
    CGPSEngine engine;
    int count = 0;
    const GpsReceiverFactory* table = GpsReceiverTable(count);
    if (count <= 0)
        return 0;
    CGPSReceiver* receiver = engine.FindReceiver(table[data[0] % count].name);
    if (receiver == nullptr)
        std::abort();
    engine.SetReceiver(receiver);
    engine.m_bAttachRawData = true;
    receiver->SetupReceiver(0, 1, 1.0, L"", true);
    receiver->Initialize();

    const std::size_t chunk = 1 + data[1];
    CBinBuffer batch;
    for (std::size_t off = 2; off < size; off += chunk)
    {
        const std::size_t n = size - off < chunk ? size - off : chunk;
        batch.Set(data + off, static_cast<int>(n), 0);
        engine.UpdateGPSBuffer(batch);
        if (engine.m_Buffer.GetLength() >= CGPSEngine::BUFFER_LIMIT)
            std::abort();
    }
    // Line by line, as replies to commands are read.
    std::size_t start = 2;
    for (std::size_t i = 2; i <= size; ++i)
        if (i == size || data[i] == '\n')
        {
            if (i > start)
            {
                CString line;
                CBinBuffer::BytesToText(data + start, static_cast<int>(i - start), line);
                receiver->Parse(line);
            }
            start = i + 1;
        }
    return 0;
}
