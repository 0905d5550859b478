// Real receivers' captures from gpsd's regression suite (../shared/testdata/nmea/) and gpsd's own
// readings of them: the receiver's lines to play through a pseudo-terminal, and the fixes that an
// independent reader got from them.
#pragma once

#include <cmath>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace gpsdcapture
{
struct GpsdFix
{
    std::string time;
    double lat = 0, lon = 0, altMsl = 0, altHae = 0; // degrees, metres
};

inline double Number(const std::string& line, const std::string& key)
{
    const std::size_t at = line.find("\"" + key + "\":");
    return at == std::string::npos ? NAN : std::stod(line.substr(at + key.size() + 3));
}

// gpsd's 3D fixes of a capture, one for each epoch time, in the order reported.
inline std::vector<GpsdFix> ReadGpsdFixes(const std::string& chk)
{
    std::vector<GpsdFix> fixes;
    std::istringstream in(chk);
    std::string line;
    while (std::getline(in, line))
    {
        if (line.find("\"class\":\"TPV\"") == std::string::npos ||
            line.find("\"altMSL\":") == std::string::npos)
            continue;
        const std::size_t t = line.find("\"time\":\"");
        const std::string time = line.substr(t + 8, line.find('"', t + 8) - t - 8);
        if (!fixes.empty() && fixes.back().time == time)
            continue;
        fixes.push_back(
            {time, Number(line, "lat"), Number(line, "lon"), Number(line, "altMSL"), Number(line, "altHAE")});
    }
    return fixes;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The receiver's lines of a capture (gpsd's "#" comments left out), each ended by the CR LF of
// NMEA 0183 (some capture files keep only the LF).
inline std::vector<std::string> CaptureLines(const std::string& log)
{
    std::vector<std::string> lines;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] != '#')
            lines.push_back(line + "\r\n");
    }
    return lines;
}
} // namespace gpsdcapture
