// Device input from outside: the first byte selects what reads the rest. 0-8: the bytes a laser
// instrument of that model sends, written into a pseudo-terminal in bursts (split at each 0xFF
// byte) and read by the device's own port reader and line assembly (ReadMeasurement), as in the
// program. 9: a "BeaconTable.csv" station list. 10: a receiver status sentence as the OmniStar
// and WAAS pages read it, and the Canadian DGPS page's frequency entry.
#include "devices/BeaconPage.h"
#include "devices/DgpsPages.h"
#include "devices/LaserDevice.h"
#include "devices/LaserModels.h"
#include "devices/OmniStarPage.h"
#include "ui/TestDriver.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// The GPS library and the foundation each have a class named CPreciseTimer (the library keeps its
// own copy); linked into one program, the sanitizer reports the two vtables as one symbol defined
// twice. None of the code fuzzed here uses either timer.
extern "C" const char* __asan_default_options()
{
    return "detect_odr_violation=0";
}

namespace
{
constexpr int kFirstPort = 42;
constexpr int kModels = 9;

// The instrument's side of a port: a pseudo-terminal whose other end is the device's port.
struct Instrument
{
    int master = -1;
    int slave = -1;
    explicit Instrument(int port)
    {
        char name[128] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
            std::abort();
        termios raw{};
        tcgetattr(slave, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        setenv(("ORVA_COM" + std::to_string(port)).c_str(), name, 1);
    }
    void Send(const std::uint8_t* bytes, size_t size) const
    {
        while (size > 0)
        {
            const ssize_t n = write(master, bytes, size);
            if (n <= 0)
                return;
            bytes += n;
            size -= static_cast<size_t>(n);
        }
    }
    // Drops what the device sent back and what it has not read, so the next input starts clean.
    void Clear() const
    {
        char buffer[4096];
        while (read(master, buffer, sizeof buffer) > 0)
        {
        }
        tcflush(slave, TCIOFLUSH);
    }
};

// One instrument and device per model (a port is opened by one device at a time), opened once:
// model 5 waits for the instrument's answer to its start command. Each input brings its own
// carry-over text and finds the port emptied, so no input sees another's bytes.
struct Port
{
    Instrument instrument;
    CLaserDevice device;
    explicit Port(int model) : instrument(kFirstPort + model)
    {
        // Model 8 shows each line in a message box: the armed driver closes every box at once.
        CTestDriver::Arm();
        if (!device.Open(model, 9600, kFirstPort + model, false, L""))
            std::abort();
        device.m_SerialPort.SetReadTimeout(1);
        instrument.Clear();
    }
};

void ReadLaser(int model, const std::uint8_t* data, size_t size)
{
    static std::unique_ptr<Port> ports[kModels];
    if (!ports[model])
        ports[model] = std::make_unique<Port>(model);
    Port& port = *ports[model];
    CLaserLineBuffer pending;
    CLaserShot shot;
    // At most 16 bursts: each read that finds nothing waits out the port's read time-out.
    size_t start = 0;
    for (int bursts = 0; start <= size && bursts < 16; ++bursts)
    {
        size_t end = start;
        while (end < size && data[end] != 0xFF)
            ++end;
        port.instrument.Send(data + start, end - start);
        // A read takes what has arrived; a second one finds what a burst left unread.
        for (int reads = 0; reads < 2; ++reads)
            port.device.ReadMeasurement(pending, shot, nullptr);
        start = end + 1;
    }
    port.instrument.Clear();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const int selector = data[0] % 11;
    if (selector == 9)
    {
        std::vector<CBeaconRecord> records;
        CBeaconTable::Parse(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), records);
        return 0;
    }
    if (selector == 10)
    {
        std::wstring text;
        for (size_t i = 1; i < size; ++i)
            text += static_cast<wchar_t>(data[i]);
        static const COmniStarSatTable table;
        COmniStarStatus status;
        ParseOmniStarSentence(CString(text), table, 1400, 100000, status);
        CString prn, rate;
        ParseWaasStatus(CString(text), prn, rate);
        CdgpsFrequencyOf(CString(text));
        return 0;
    }
    ReadLaser(selector, data + 1, size - 1);
    return 0;
}
