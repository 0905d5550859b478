// Framing and dispatch of receiver bytes: the input is cut into reads (the first byte chooses
// their size) and fed through the engine's framing buffer to a receiver's sentence processors,
// with raw attachment on; the same bytes also go to the receiver as one text. Nothing may crash,
// hang or let the framing buffer grow past its bound.
#include "gps/CGPSEngine.h"
#include "gps/GPSSupport.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>

namespace
{
void NoPause(int) {}

CGPSEngine& Engine()
{
    static CGPSEngine* engine = []
    {
        // Keep the device root of the fuzzing run away from the user's own.
        const std::filesystem::path root = std::filesystem::temp_directory_path() / "orva-gps-fuzz";
        std::filesystem::create_directories(root);
        setenv("ORVA_ROOT", root.c_str(), 1);
        GpsSetSleepHook(&NoPause);
        GpsSetMainWindow(nullptr);
        auto* e = new CGPSEngine;
        e->SetReceiver(e->FindReceiver(L"Other"));
        e->m_bAttachRawData = true;
        e->GetReceiver()->SetupReceiver(0, 1, 1.0, L"", true);
        e->GetReceiver()->Initialize();
        return e;
    }();
    return *engine;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CGPSEngine& engine = Engine();
    if (size == 0)
        return 0;
    const std::size_t chunk = 1 + data[0];
    CBinBuffer batch;
    for (std::size_t off = 1; off < size; off += chunk)
    {
        const std::size_t n = size - off < chunk ? size - off : chunk;
        batch.Set(data + off, static_cast<int>(n), 0);
        engine.UpdateGPSBuffer(batch);
        if (engine.m_Buffer.GetLength() >= CGPSEngine::BUFFER_LIMIT)
            std::abort();
    }
    CString text;
    CBinBuffer::BytesToText(data, static_cast<int>(size), text);
    engine.GetReceiver()->Parse(text);
    return 0;
}
