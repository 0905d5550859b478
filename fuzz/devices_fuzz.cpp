// Device input from outside: the first byte selects what reads the rest. 0-8: a laser instrument
// line of that model (as the code-page text the port would deliver) handed to its parser, and
// again through the line assembly of a device that is not open, so that acknowledgements fail at
// once. 9: a "BeaconTable.csv" station list. 10: a receiver status sentence as the OmniStar and
// WAAS pages read it, and the Canadian DGPS page's frequency entry.
#include "devices/BeaconPage.h"
#include "devices/DgpsPages.h"
#include "devices/OmniStarPage.h"
#include "devices/LaserDevice.h"
#include "devices/LaserModels.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The GPS library and the foundation each have a class named CPreciseTimer (the library keeps its
// own copy); linked into one program, the sanitizer reports the two vtables as one symbol defined
// twice. None of the code fuzzed here uses either timer.
extern "C" const char* __asan_default_options()
{
    return "detect_odr_violation=0";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int selector = data[0] % 11;
    if (selector == 9)
    {
        std::vector<CBeaconRecord> records;
        CBeaconTable::Parse(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), records);
        return 0;
    }
    std::wstring text;
    for (size_t i = 1; i < size && i < 4097; ++i)
        text += static_cast<wchar_t>(data[i]);
    if (selector == 10)
    {
        static const COmniStarSatTable table;
        COmniStarStatus status;
        ParseOmniStarSentence(CString(text), table, 1400, 100000, status);
        CString prn, rate;
        ParseWaasStatus(CString(text), prn, rate);
        CdgpsFrequencyOf(CString(text));
        return 0;
    }
    CLaserDevice device;
    const LaserModel* entry = FindLaserModel(selector);
    CLaserShot shot;
    entry->parse(device, CString(text), shot);
    CString line(text);
    line += L'\r';
    entry->parse(device, line, shot);
    return 0;
}
