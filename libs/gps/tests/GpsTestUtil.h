// Helpers of the GPS tests: a fresh device root, a headless main window that collects what the
// library posts, reset of the shared receiver records, and pseudo-terminal pairs.
#pragma once

#include "TestPaths.h"
#include "core/MessageWindow.h"
#include "core/Messages.h"
#include "core/Registry.h"
#include "core/Time.h"
#include "gps/CGPSData.h"
#include "gps/CGPSReceiver.h"
#include "gps/GPSMessages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace gpstest
{
// Puts the device clock back on the host's after a test set it.
inline void RestoreHostClock()
{
    const std::time_t now = std::time(nullptr);
    struct tm utc = {};
    gmtime_r(&now, &utc);
    const SYSTEMTIME real{static_cast<WORD>(utc.tm_year + 1900), static_cast<WORD>(utc.tm_mon + 1),
                          static_cast<WORD>(utc.tm_wday),        static_cast<WORD>(utc.tm_mday),
                          static_cast<WORD>(utc.tm_hour),        static_cast<WORD>(utc.tm_min),
                          static_cast<WORD>(utc.tm_sec),         0};
    SetSystemTime(&real);
}

// The shared test data (receiver captures with gpsd's readings): $ORVA_SHARED_TESTDATA when set,
// else the shared/ folder beside the checkout.
inline std::string SharedTestdata()
{
    const char* set = std::getenv("ORVA_SHARED_TESTDATA");
    return set && *set ? std::string(set) : std::string(ORVA_SHARED_TESTDATA);
}

// True in continuous integration (CI=true), where the shared test data is always laid out.
inline bool InContinuousIntegration()
{
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

inline std::string ReadHostFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// ORVA_ROOT at a new temporary folder for the life of the object.
class TempDeviceRoot
{
public:
    TempDeviceRoot()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orva-gps-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_root = pattern;
        setenv("ORVA_ROOT", m_root.c_str(), 1);
        RegReloadStore();
    }
    ~TempDeviceRoot()
    {
        RegReloadStore();
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    // Writes a file in the root and returns its handheld path ("\name").
    std::wstring Put(const std::string& name, const std::string& content)
    {
        std::ofstream(m_root / name, std::ios::binary) << content;
        return L"\\" + std::wstring(name.begin(), name.end());
    }
    const std::filesystem::path& Path() const { return m_root; }

private:
    std::filesystem::path m_root;
};

// A message-only main window on the test thread that keeps what the library posts.
class MainWindow
{
public:
    MainWindow()
    {
        m_Window.Create([this](UINT msg, WPARAM w, LPARAM l) { return OnMessage(msg, w, l); });
        GpsSetMainWindow(m_Window.GetSafeHwnd());
    }
    ~MainWindow()
    {
        GpsSetMainWindow(nullptr);
        Pump();
        m_Window.Destroy();
    }

    // Handles the messages waiting in the thread's queue, at most as many as a queue holds: a
    // receiver that posts as fast as they are handled (an emulation played without pauses) would
    // otherwise keep this loop from ever returning.
    void Pump()
    {
        MSG msg;
        for (unsigned n = 0; n < kPostedMessageLimit && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++n)
            DispatchMessage(&msg);
    }
    // Pumps until pred() holds or the time passes; returns pred(). pred() is asked after every
    // message, so that pumping stops at the message that made it hold.
    template <class P> bool PumpUntil(P pred, int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        MSG msg;
        while (!pred() && std::chrono::steady_clock::now() < end)
        {
            if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessage(&msg);
            else
                Sleep(2);
        }
        return pred();
    }

    std::vector<CGPSData> m_Fixes;
    std::vector<CGPSDataRaw> m_Raw;
    std::vector<CGPSDataEphemeris> m_Ephemerides;
    std::vector<std::vector<WORD>> m_Binary;
    std::vector<std::wstring> m_Sentences;
    // The kind and text of each notice; the handler gets the whole notice (kind and pause number).
    std::vector<std::pair<int, std::wstring>> m_Notices;
    std::function<void(LPARAM notice, const std::wstring&)> m_OnNotice;

private:
    LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l)
    {
        switch (msg)
        {
        case WM_GPS_NEW_DATA:
        {
            std::unique_ptr<CGPSData> d(reinterpret_cast<CGPSData*>(w));
            m_Fixes.push_back(*d);
            break;
        }
        case WM_GPS_RAW_SENTENCE:
        {
            std::unique_ptr<CString> s(reinterpret_cast<CString*>(w));
            m_Sentences.push_back(s->GetString());
            break;
        }
        case WM_GPS_RAW_DATA:
        {
            std::unique_ptr<CGPSDataRaw> d(reinterpret_cast<CGPSDataRaw*>(w));
            m_Raw.push_back(*d);
            break;
        }
        case WM_GPS_EPHEMERIS:
        {
            std::unique_ptr<CGPSDataEphemeris> d(reinterpret_cast<CGPSDataEphemeris*>(w));
            m_Ephemerides.push_back(*d);
            break;
        }
        case WM_GPS_BINARY:
        {
            std::unique_ptr<CGPSBinaryMessage> d(reinterpret_cast<CGPSBinaryMessage*>(w));
            m_Binary.push_back(d ? d->m_Words : std::vector<WORD>());
            break;
        }
        case WM_GPS_NOTICE:
        {
            std::unique_ptr<CString> s(reinterpret_cast<CString*>(w));
            m_Notices.emplace_back(static_cast<int>(GpsNoticeKind(l)), s->GetString());
            if (m_OnNotice)
                m_OnNotice(l, s->GetString());
            break;
        }
        default:
            break;
        }
        return 0;
    }

    CMessageWindow m_Window;
};

// Puts the process-wide receiver records back to their first state.
inline void ResetSharedRecords()
{
    CGPSReceiver::m_GPSData = CGPSData();
    for (auto& s : CGPSReceiver::m_GPSData.m_Satellites)
        s = CGPSSatelliteData();
    CGPSReceiver::m_GPSDataRaw.Clear();
    CGPSReceiver::m_GPSEphemeris = CGPSDataEphemeris();
    CGPSReceiver::m_GPSMessageRaw.Clear();
    CGPSReceiver::m_SpeedEngine.Reset();
}

// A pseudo-terminal pair; the engine opens the slave as COM<port>.
class Pty
{
public:
    explicit Pty(int port)
    {
        char name[256] = {};
        if (openpty(&m_master, &m_slave, name, nullptr, nullptr) == 0)
        {
            m_SlavePath = name;
            termios t{};
            tcgetattr(m_slave, &t);
            cfmakeraw(&t);
            tcsetattr(m_slave, TCSANOW, &t);
            m_Env = "ORVA_COM" + std::to_string(port);
            setenv(m_Env.c_str(), m_SlavePath.c_str(), 1);
        }
    }
    ~Pty()
    {
        CloseMaster();
        if (m_slave >= 0)
            close(m_slave);
        if (!m_Env.empty())
            unsetenv(m_Env.c_str());
    }
    bool Ok() const { return m_master >= 0; }
    void CloseMaster()
    {
        if (m_master >= 0)
            close(m_master);
        m_master = -1;
    }
    // Closes our own slave descriptor so that the master sees a hang-up when the port closes.
    void CloseSlave()
    {
        if (m_slave >= 0)
            close(m_slave);
        m_slave = -1;
    }
    bool Write(const std::string& bytes) { return WriteAll(m_master, bytes); }
    // Writes on our own slave descriptor, the program's side: the master reads these bytes in
    // their place among what the program wrote to the port before and after.
    bool WriteAsPort(const std::string& bytes) { return WriteAll(m_slave, bytes); }
    // Reads what the program wrote to the port, with the time each chunk arrived (ms since start).
    struct Chunk
    {
        std::string bytes;
        double ms;
    };
    std::vector<Chunk> ReadFor(int ms)
    {
        std::vector<Chunk> out;
        const auto start = std::chrono::steady_clock::now();
        const int flags = fcntl(m_master, F_GETFL);
        fcntl(m_master, F_SETFL, flags | O_NONBLOCK);
        while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(ms))
        {
            char buf[4096];
            const ssize_t n = ::read(m_master, buf, sizeof(buf));
            if (n > 0)
                out.push_back(
                    {std::string(buf, static_cast<std::size_t>(n)),
                     std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                         .count()});
            else
                usleep(1000);
        }
        fcntl(m_master, F_SETFL, flags);
        return out;
    }
    int Master() const { return m_master; }
    // Fills the terminal's queue towards the master with bytes written on our own slave
    // descriptor until no more fit, so that the program's next write on the port waits until the
    // master reads. The queue is filled again after a pause, as the terminal moves bytes between
    // its buffers on its own; returns the number of bytes queued.
    std::size_t FillPortOutput()
    {
        const int flags = fcntl(m_slave, F_GETFL);
        fcntl(m_slave, F_SETFL, flags | O_NONBLOCK);
        const std::string block(1024, 'x');
        std::size_t queued = 0;
        for (int round = 0; round < 5; ++round)
        {
            ssize_t n;
            while ((n = ::write(m_slave, block.data(), block.size())) > 0)
                queued += static_cast<std::size_t>(n);
            usleep(20000);
        }
        fcntl(m_slave, F_SETFL, flags);
        return queued;
    }
    // Reads from the master until the bytes read end with the text, or the milliseconds pass;
    // true when they did.
    bool ReadUntilEnd(const std::string& text, int ms)
    {
        std::string tail;
        const auto start = std::chrono::steady_clock::now();
        const int flags = fcntl(m_master, F_GETFL);
        fcntl(m_master, F_SETFL, flags | O_NONBLOCK);
        bool found = false;
        while (!found && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(ms))
        {
            char buf[4096];
            const ssize_t n = ::read(m_master, buf, sizeof(buf));
            if (n > 0)
            {
                tail.append(buf, static_cast<std::size_t>(n));
                found = tail.size() >= text.size() &&
                        tail.compare(tail.size() - text.size(), text.size(), text) == 0;
                if (tail.size() > 4 * text.size())
                    tail.erase(0, tail.size() - text.size());
            }
            else
                usleep(1000);
        }
        fcntl(m_master, F_SETFL, flags);
        return found;
    }

private:
    static bool WriteAll(int fd, const std::string& bytes)
    {
        std::size_t off = 0;
        while (off < bytes.size())
        {
            const ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
            if (n <= 0)
                return false;
            off += static_cast<std::size_t>(n);
        }
        return true;
    }

    int m_master = -1;
    int m_slave = -1;
    std::string m_SlavePath;
    std::string m_Env;
};
} // namespace gpstest

// Ends the calling test when the shared test data it needs is missing: skipped with a message
// naming where it was looked for (a clone without the shared folder), but failed in continuous
// integration, where a missing folder means the tests ran against nothing.
#define GPS_REQUIRE_SHARED_TESTDATA(found, where)                                                            \
    do                                                                                                       \
    {                                                                                                        \
        if (!(found))                                                                                        \
        {                                                                                                    \
            if (gpstest::InContinuousIntegration())                                                          \
                FAIL() << "shared test data not found in " << (where) << " (it is laid out for CI)";         \
            GTEST_SKIP() << "shared test data not found in " << (where)                                      \
                         << "; set ORVA_SHARED_TESTDATA to the folder that holds nmea/ to run this test";    \
        }                                                                                                    \
    } while (false)
