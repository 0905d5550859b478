// The GPS side of the logging tests, apart from the project's headers (both name the same
// quality codes): the pseudo-terminal receiver and fixes handed to the listeners as hint 12.
#include "GpsTestRig.h"

#include "foundation/CBroadcastListener.h"

#include "core/MessageWindow.h"
#include "gps/CGPSData.h"
#include "gps/CGPSEngine.h"
#include "gps/CGPSReceiver.h"
#include "gps/GPSMessages.h"
#include "ui/TestDriver.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <numbers>

namespace logtest
{
// Hands out the address of a local CGPSData, so a listener must copy whatever it wants to keep.
// Fields not set here, such as m_dTimeOfDay, stay as the constructor leaves them.
void BroadcastFix(const CLogFix& f)
{
    CGPSData d;
    d.m_dLatitude = f.latitude;
    d.m_dLongitude = f.longitude;
    d.m_dAltitude = f.altitude;
    d.m_dPDOP = f.pdop;
    d.m_dHDOP = f.hdop;
    d.m_dVDOP = f.vdop;
    d.m_dAvgSNR = f.snr;
    d.m_dPosError = f.posError;
    d.m_dHorzError = f.horzError;
    d.m_dVertError = f.vertError;
    d.m_Time = static_cast<GPSTime32>(f.time);
    d.m_nQuality = f.quality;
    d.m_nSatsUsed = f.satsUsed;
    d.m_bNewPosition = f.valid;
    d.m_dSpeed = f.speed;
    d.m_dHeading = f.course;
    d.m_bNewMotion = f.motionValid;
    BroadcastUpdate(12, reinterpret_cast<LPARAM>(&d));
}

namespace
{
// Reads degrees from the first degreeDigits characters and minutes from the rest, and returns
// signed radians. "4530.00" N with 2 digits gives 45 + 30/60 = 45.5 degrees, about 0.7941.
// std::stod throws on an empty string, so the caller skips empty fields first.
double NmeaAngle(const std::string& value, const std::string& hemisphere, int degreeDigits)
{
    const double degrees = std::stod(value.substr(0, static_cast<size_t>(degreeDigits)));
    const double minutes = std::stod(value.substr(static_cast<size_t>(degreeDigits)));
    double angle = (degrees + minutes / 60.0) * std::numbers::pi / 180.0;
    if (hemisphere == "S" || hemisphere == "W")
        angle = -angle;
    return angle;
}

// Cuts at commas and at the checksum star: "a,,b*47" gives "a", "", "b" and "47". Empty fields are
// kept, so field numbers stay fixed.
std::vector<std::string> SplitFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    for (char c : line)
    {
        if (c == ',' || c == '*')
        {
            fields.push_back(field);
            field.clear();
        }
        else
            field += c;
    }
    fields.push_back(field);
    return fields;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : text)
    {
        if (c == '\n')
        {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
            line.clear();
        }
        else
            line += c;
    }
    // A last line without a newline still counts, while a text ending in one adds no empty line.
    if (!line.empty())
        lines.push_back(line);
    return lines;
}
} // namespace

std::vector<CaptureFix> ReadCaptureFixes(const std::string& text)
{
    std::vector<CaptureFix> fixes;
    for (const std::string& line : Lines(text))
    {
        // The two characters before index 3 name the talker, so GGA matches whichever one sent it.
        // The length test comes first because compare throws when the position is past the end.
        if (line.size() < 6 || line.compare(3, 3, "GGA") != 0)
            continue;
        const std::vector<std::string> f = SplitFields(line);
        // Ten fields are needed for f[9] to exist, and a GGA with an empty latitude or longitude
        // has no position to read.
        if (f.size() < 10 || f[2].empty() || f[4].empty())
            continue;
        CaptureFix fix{};
        fix.time = f[1];
        fix.lat = NmeaAngle(f[2], f[3], 2);
        fix.lon = NmeaAngle(f[4], f[5], 3);
        // atoi and atof give 0 for an empty field, where std::stod would throw.
        fix.quality = std::atoi(f[6].c_str());
        fix.sats = std::atoi(f[7].c_str());
        fix.hdop = std::atof(f[8].c_str());
        fix.alt = std::atof(f[9].c_str());
        fixes.push_back(fix);
    }
    return fixes;
}

std::vector<std::string> CaptureEpochs(const std::string& text)
{
    std::vector<std::string> epochs;
    std::string current;
    bool seenGga = false; // what comes before the first GGA belongs to the first epoch
    for (const std::string& line : Lines(text))
    {
        if (line.empty() || line[0] == '#')
            continue;
        // A GGA closes the epoch before it only if that epoch already holds a GGA: RMC, GGA, GSA,
        // GGA gives the first three lines as one epoch and the last as another.
        if (line.size() >= 6 && line.compare(3, 3, "GGA") == 0 && !current.empty() && seenGga)
        {
            epochs.push_back(current);
            current.clear();
        }
        if (line.size() >= 6 && line.compare(3, 3, "GGA") == 0)
            seenGga = true;
        current += line + "\r\n";
    }
    if (!current.empty())
        epochs.push_back(current);
    return epochs;
}

struct PtyReceiver::Impl
{
    int master = -1, slave = -1;
    std::string env;
    CMessageWindow window;
    std::unique_ptr<CGPSEngine> engine;
    int port = 7;
    // Below any time of day, so a first fix at 0.0 is counted too.
    double lastTime = -1.0;
};

PtyReceiver::PtyReceiver(int port) : m(std::make_unique<Impl>())
{
    m->port = port;
    char name[256] = {};
    if (openpty(&m->master, &m->slave, name, nullptr, nullptr) == 0)
    {
        // Raw mode is a setting of the terminal, not of this descriptor, so it also holds for
        // whoever opens it by name. Without it the terminal could echo the input and translate
        // line ends.
        termios t{};
        tcgetattr(m->slave, &t);
        cfmakeraw(&t);
        tcsetattr(m->slave, TCSANOW, &t);
        m->env = "ORVA_COM" + std::to_string(port);
        // Publishes the terminal's path under the port's name, ORVA_COM7 for port 7.
        setenv(m->env.c_str(), name, 1);
    }
    m->window.Create(
        [this](UINT msg, WPARAM w, LPARAM) -> LRESULT
        {
            if (msg == WM_GPS_NEW_DATA)
            {
                // The message carries a heap object that this handler must delete. The unique_ptr
                // does so at the end of the branch, after the listeners and onFix have run.
                std::unique_ptr<CGPSData> fix(reinterpret_cast<CGPSData*>(w));
                BroadcastUpdate(12, reinterpret_cast<LPARAM>(fix.get()));
                // A capture epoch may post its position more than once (GGA, then RMC): one fix
                // per time of day.
                if (fix->m_bNewPosition && fix->m_dTimeOfDay != m->lastTime)
                {
                    m->lastTime = fix->m_dTimeOfDay;
                    ++fixes;
                    if (onFix)
                        onFix();
                }
            }
            else if (msg == WM_GPS_RAW_SENTENCE)
                delete reinterpret_cast<CString*>(w);
            else if (msg == WM_GPS_NOTICE)
                delete reinterpret_cast<CString*>(w);
            else if (msg == WM_GPS_RAW_DATA)
                delete reinterpret_cast<CGPSDataRaw*>(w);
            else if (msg == WM_GPS_EPHEMERIS)
                delete reinterpret_cast<CGPSDataEphemeris*>(w);
            else if (msg == WM_GPS_BINARY)
                delete reinterpret_cast<CGPSBinaryMessage*>(w);
            return 0;
        });
    GpsSetMainWindow(m->window.GetSafeHwnd());
}

PtyReceiver::~PtyReceiver()
{
    // The engine goes first. The pump then lets the handler free what queued messages still carry,
    // so the window must outlive it.
    if (m->engine)
        m->engine->Stop();
    m->engine.reset();
    GpsSetMainWindow(nullptr);
    Pump(10);
    m->window.Destroy();
    if (m->master >= 0)
        close(m->master);
    if (m->slave >= 0)
        close(m->slave);
    if (!m->env.empty())
        unsetenv(m->env.c_str());
}

bool PtyReceiver::Start()
{
    if (m->master < 0)
        return false;
    // m_GPSData is static, so data from an earlier receiver would otherwise carry over into this
    // run.
    CGPSReceiver::m_GPSData = CGPSData();
    m->engine = std::make_unique<CGPSEngine>();
    m->engine->SetReceiver(m->engine->FindReceiver(L"Other"));
    m->engine->SetMinSatRequierment(3);
    m->engine->GetReceiver()->SetupReceiver(m->port, 0, 0.0, L"", false);
    return m->engine->Start();
}

void PtyReceiver::Send(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        // write may take only part of the bytes, so the loop goes on from where it stopped; an
        // error ends the sending.
        const ssize_t n = ::write(m->master, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
}

void PtyReceiver::Pump(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The body runs before the clock is tested, so even Pump(0) dispatches once.
    do
    {
        CTestDriver::DispatchPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < end);
}

bool PtyReceiver::PumpUntil(const std::function<bool()>& pred, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred() && std::chrono::steady_clock::now() < end)
    {
        CTestDriver::DispatchPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A last dispatch takes in what arrived during the final sleep, and the result is pred's value
    // after it. pred is called repeatedly, so it must bear that.
    CTestDriver::DispatchPending();
    return pred();
}
} // namespace logtest
