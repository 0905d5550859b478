// Laser instrument lines: the first byte selects the model, the rest is the line (as the
// code-page text the port would deliver) handed to its parser, and again through the line
// assembly of a device that is not open, so that acknowledgements fail at once.
#include "devices/LaserDevice.h"
#include "devices/LaserModels.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int model = data[0] % 9;
    std::wstring text;
    for (size_t i = 1; i < size && i < 4097; ++i)
        text += static_cast<wchar_t>(data[i]);
    CLaserDevice device;
    const LaserModel* entry = FindLaserModel(model);
    CLaserShot shot;
    entry->parse(device, CString(text), shot);
    CString line(text);
    line += L'\r';
    entry->parse(device, line, shot);
    return 0;
}
