// A pseudo-terminal pair whose master side stands for the instrument: the test writes bursts to
// it, reads back what the program sent, and may let a thread answer requests as they arrive.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace devtest
{
using Clock = std::chrono::steady_clock;

// An NMEA sentence with "$", its checksum and the line end, as a receiver sends it.
inline std::string Nmea(const std::string& body)
{
    unsigned x = 0;
    for (char c : body)
        x ^= static_cast<unsigned char>(c);
    char sum[8];
    std::snprintf(sum, sizeof sum, "*%02X\r\n", x);
    return "$" + body + sum;
}

// Packed degrees and minutes (DDMM.mmmm, width digits of degrees) of a position in degrees, as
// NMEA sentences carry them.
inline std::string NmeaDegreesMinutes(double degrees, int width)
{
    const double a = degrees < 0 ? -degrees : degrees;
    const int whole = static_cast<int>(a);
    char text[32];
    std::snprintf(text, sizeof text, "%0*d%07.4f", width, whole, (a - whole) * 60.0);
    return text;
}

// The RMC and GGA sentences of a corrected (DGPS) fix at a position (degrees), moving at 1 knot,
// `second` seconds after 12:00:00, as a receiver sends them once a second.
inline std::string NmeaFix(int second, double lat, double lon)
{
    char time[16];
    std::snprintf(time, sizeof time, "%02d%02d%02d.00", 12 + second / 3600 % 12, second / 60 % 60,
                  second % 60);
    const std::string la = NmeaDegreesMinutes(lat, 2) + (lat < 0 ? ",S," : ",N,");
    const std::string lo = NmeaDegreesMinutes(lon, 3) + (lon < 0 ? ",W," : ",E,");
    return Nmea(std::string("GPRMC,") + time + ",A," + la + lo + "1.0,0.0,010124,,,D") +
           Nmea(std::string("GPGGA,") + time + "," + la + lo + "2,08,0.9,50.0,M,-17.0,M,,");
}

inline double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class PtyPeer
{
public:
    explicit PtyPeer(int port)
    {
        char name[128] = {};
        if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
            return;
        // Raw mode so that the line discipline neither echoes nor translates the bytes.
        termios raw{};
        tcgetattr(m_slave, &raw);
        cfmakeraw(&raw);
        tcsetattr(m_slave, TCSANOW, &raw);
        m_env = "ORVA_COM" + std::to_string(port);
        setenv(m_env.c_str(), name, 1);
    }
    ~PtyPeer()
    {
        StopAnswering();
        if (m_master >= 0)
            close(m_master);
        if (m_slave >= 0)
            close(m_slave);
        if (!m_env.empty())
            unsetenv(m_env.c_str());
    }
    bool Ok() const { return m_master >= 0; }
    int Master() const { return m_master; }

    void Send(const std::string& bytes)
    {
        size_t done = 0;
        while (done < bytes.size())
        {
            const ssize_t n = write(m_master, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
    }

    // Everything the program sent that has not been taken yet, waiting up to waitMs for more.
    std::string Take(int waitMs = 50)
    {
        std::string got;
        if (m_answering)
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            got = std::exchange(m_received, std::string());
        }
        if (m_answering)
            return got;
        pollfd p{m_master, POLLIN, 0};
        while (poll(&p, 1, waitMs) > 0 && (p.revents & POLLIN))
        {
            char buffer[4096];
            const ssize_t n = read(m_master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    }

    // What the program sent, waiting until at least count bytes have come or deadlineMs has passed:
    // for output of a known length, which a loaded machine may hand over late.
    std::string TakeAtLeast(size_t count, int deadlineMs = 5000)
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(deadlineMs);
        std::string got;
        for (;;)
        {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                got += std::exchange(m_received, std::string());
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (got.size() >= count || left <= 0)
                return got;
            if (m_answering)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            pollfd p{m_master, POLLIN, 0};
            const int ready = poll(&p, 1, static_cast<int>(left));
            if (ready == 0)
                continue;
            if (ready < 0 || !(p.revents & POLLIN))
                return got;
            char buffer[4096];
            const ssize_t n = read(m_master, buffer, sizeof buffer);
            if (n <= 0)
                return got;
            got.append(buffer, static_cast<size_t>(n));
        }
    }

    // Answers each occurrence of a request with its reply, from a thread, until stopped.
    void Answer(std::vector<std::pair<std::string, std::string>> rules)
    {
        m_rules = std::move(rules);
        m_answering = true;
        m_thread = std::thread(
            [this]
            {
                std::string seen;
                std::vector<size_t> from(m_rules.size(), 0);
                while (m_answering)
                {
                    pollfd p{m_master, POLLIN, 0};
                    if (poll(&p, 1, 5) <= 0 || !(p.revents & POLLIN))
                        continue;
                    char buffer[4096];
                    const ssize_t n = read(m_master, buffer, sizeof buffer);
                    if (n <= 0)
                        continue;
                    seen.append(buffer, static_cast<size_t>(n));
                    {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        m_received.append(buffer, static_cast<size_t>(n));
                    }
                    for (size_t r = 0; r < m_rules.size(); ++r)
                        for (size_t at; (at = seen.find(m_rules[r].first, from[r])) != std::string::npos;)
                        {
                            from[r] = at + m_rules[r].first.size();
                            Send(m_rules[r].second);
                        }
                }
            });
    }
    void StopAnswering()
    {
        m_answering = false;
        if (m_thread.joinable())
            m_thread.join();
    }

    // The instrument goes away (switched off, out of Bluetooth range): its side of the pair
    // closes, and every later write of the program to the port fails.
    void Hangup()
    {
        StopAnswering();
        if (m_master >= 0)
            close(m_master);
        m_master = -1;
    }

    termios SlaveSettings() const
    {
        termios t{};
        tcgetattr(m_master, &t);
        return t;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_env;
    std::vector<std::pair<std::string, std::string>> m_rules;
    std::atomic<bool> m_answering{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::string m_received;
};
} // namespace devtest
