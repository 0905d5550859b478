// A receiver or other serial device that the tests plug in and unplug, as the system makes and
// removes a device node: a link at a fixed path (named to the program as its COM port) to the
// slave side of a pseudo-terminal whose master side the test writes as the device.
#pragma once

#include "devices/tests/PtyPeer.h"
#include "ui/Wnd.h"

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace devtest
{
// A device node that comes and goes: a link at a fixed path to the slave side of a
// pseudo-terminal, whose master side the test writes as the device. Unplug closes the terminal
// and removes the link; PlugIn makes a new terminal and links it at the same path.
class ComingDevice
{
public:
    explicit ComingDevice(int port)
    {
        m_dir = std::filesystem::temp_directory_path() /
                ("orva-device-" + std::to_string(::getpid()) + "-" + std::to_string(port));
        std::filesystem::create_directories(m_dir);
        m_link = (m_dir / "ttyUSB0").string();
        m_env = "ORVA_COM" + std::to_string(port);
        ::setenv(m_env.c_str(), m_link.c_str(), 1);
        PlugIn();
    }
    ~ComingDevice()
    {
        Unplug();
        ::unsetenv(m_env.c_str());
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    bool PlugIn()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        char name[128] = {};
        int master = -1, slave = -1;
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
            return false;
        termios raw{};
        tcgetattr(slave, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        std::error_code ignored;
        std::filesystem::remove(m_link, ignored);
        std::filesystem::create_symlink(name, m_link);
        m_master = master;
        m_slave = slave;
        m_name = name;
        return true;
    }
    // Whether the program has the terminal plugged in last open: a descriptor of this process on
    // it besides the device's own.
    bool OpenedByTheProgram()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::error_code error;
        int open = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error))
        {
            std::error_code unreadable;
            open += std::filesystem::read_symlink(entry.path(), unreadable).string() == m_name;
        }
        return open >= 2;
    }
    void Unplug()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_master >= 0)
            ::close(m_master);
        if (m_slave >= 0)
            ::close(m_slave);
        m_master = m_slave = -1;
        std::error_code ignored;
        std::filesystem::remove(m_link, ignored);
    }
    bool Send(const std::string& bytes)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_master >= 0 &&
               ::write(m_master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

private:
    std::filesystem::path m_dir;
    std::string m_link, m_env, m_name;
    std::mutex m_lock;
    int m_master = -1, m_slave = -1;
};

// A receiver sending one GGA sentence every 200 ms while it is plugged in, walking north 1 m a
// fix; fix i is at 45 degrees north plus i metres.
class WalkingReceiver
{
public:
    explicit WalkingReceiver(ComingDevice& device) : m_device(device)
    {
        m_thread = std::thread(
            [this]
            {
                while (!m_stop)
                {
                    const int i = m_next;
                    if (m_device.Send(Nmea(Gga(i))))
                        ++m_next;
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                }
            });
    }
    ~WalkingReceiver()
    {
        m_stop = true;
        m_thread.join();
    }
    static double LatitudeDegrees(int i) { return 45.0 + i / 111132.0; }
    int Sent() const { return m_next; }

private:
    static std::string Gga(int i)
    {
        const double lat = LatitudeDegrees(i);
        const int degrees = static_cast<int>(lat);
        char body[128];
        std::snprintf(body, sizeof body,
                      "GPGGA,%02d%02d%02d,%02d%09.6f,N,00700.000000,E,1,08,0.9,300.0,M,0.0,M,,",
                      (i / 3600) % 24, (i / 60) % 60, i % 60, degrees, (lat - degrees) * 60.0);
        return body;
    }

    ComingDevice& m_device;
    std::atomic<int> m_next{1};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Cancels a dialog that is still up when it goes out of scope: a check that fails inside the
// dialog's handler still ends the dialog, and the road goes on.
struct CancelOnExit
{
    CWnd* w;
    ~CancelOnExit()
    {
        if (::IsWindow(w->m_hWnd))
            w->SendMessage(WM_COMMAND, IDCANCEL, 0);
    }
};
} // namespace devtest
