// Throughput of the receiver path on the longest real capture and on all the captures one after
// another: framing, sentence recognition and the NMEA processors (no main window, so nothing is
// posted). Beside it, in the same chunks, a minimal NMEA reader written here: it frames the lines,
// recognises the same sentences, checks their checksums and converts the same GGA, GSA, GSV and
// VTG fields with hand-written number conversion, the floor for a parser of this input. A plain
// line count with memchr shows what merely touching the bytes costs.
#include "TestPaths.h"
#include "BenchRoot.h"

#include "gps/CGPSEngine.h"
#include "gps/GPSSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// The captures end their lines with a line feed alone; a receiver port (and the emulation
// playback) delivers carriage return and line feed, so the lines are given both.
std::string WithCrLf(const std::string& raw)
{
    std::string out;
    out.reserve(raw.size() + raw.size() / 16);
    for (char c : raw)
    {
        if (c == '\r')
            continue;
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

std::string ReadCapture(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The longest capture (argument 0) or every capture of the folder in name order (argument 1).
const std::string& Capture(int which = 0)
{
    static const std::string longest =
        WithCrLf(ReadCapture(std::string(ORVA_SHARED_TESTDATA) + "/nmea/telit-he910.log"));
    static const std::string all = []
    {
        std::vector<std::filesystem::path> logs;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(std::string(ORVA_SHARED_TESTDATA) + "/nmea", ec))
            if (e.path().extension() == ".log")
                logs.push_back(e.path());
        std::sort(logs.begin(), logs.end());
        std::string raw;
        for (const auto& p : logs)
            raw += ReadCapture(p);
        return WithCrLf(raw);
    }();
    return which == 0 ? longest : all;
}

// ---------------------------------------------------------------------------------------------
// The minimal reader.

struct MinimalFix
{
    double time = 0, lat = 0, lon = 0, hdop = 0, alt = 0, sep = 0, pdop = 0, vdop = 0, course = 0, speed = 0;
    int quality = 0, used = 0, inView = 0, total = 0, sats = 0;
    int prn[12] = {};
    int sat[4][4] = {};
    long sentences = 0, badSums = 0;
};

// A field of the sentence: [p, end) up to the next ',' or '*' (or the end of the text).
struct Fields
{
    const char* p;
    const char* end;
    const char* Next()
    {
        const char* f = p;
        while (p < end && *p != ',' && *p != '*')
            ++p;
        const char* e = p;
        if (p < end && *p == ',')
            ++p;
        else
            p = end;
        fieldEnd = e;
        return f;
    }
    const char* fieldEnd = nullptr;

    bool Int(int& v)
    {
        const char* f = Next();
        bool neg = false;
        if (f < fieldEnd && (*f == '-' || *f == '+'))
            neg = *f++ == '-';
        if (f == fieldEnd)
            return false;
        int n = 0;
        for (; f < fieldEnd; ++f)
        {
            const unsigned d = static_cast<unsigned>(*f - '0');
            if (d > 9)
                return false;
            n = n * 10 + static_cast<int>(d);
        }
        v = neg ? -n : n;
        return true;
    }
    bool Double(double& v)
    {
        // Up to 15 digits over a power of ten: one division gives the correctly rounded value, the
        // value the receiver must produce too.
        static constexpr double kTens[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9,
                                           1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16};
        const char* f = Next();
        bool neg = false;
        if (f < fieldEnd && (*f == '-' || *f == '+'))
            neg = *f++ == '-';
        if (f == fieldEnd)
            return false;
        std::uint64_t n = 0;
        int frac = -1, digits = 0;
        for (; f < fieldEnd; ++f)
        {
            if (*f == '.' && frac < 0)
            {
                frac = 0;
                continue;
            }
            const unsigned d = static_cast<unsigned>(*f - '0');
            if (d > 9 || ++digits > 15)
                return false;
            n = n * 10 + d;
            if (frac >= 0)
                ++frac;
        }
        if (digits == 0 || frac > 15)
            return false;
        const double x = static_cast<double>(n) / kTens[frac < 0 ? 0 : frac];
        v = neg ? -x : x;
        return true;
    }
    char Letter()
    {
        const char* f = Next();
        return f + 1 == fieldEnd ? *f : 0;
    }
};

int Hex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

double Radians(double nmea)
{
    const double deg = static_cast<int>(nmea / 100);
    return (deg + (nmea - deg * 100) / 60.0) * (M_PI / 180.0);
}

// One line without its line end.
void MinimalSentence(const char* s, const char* end, MinimalFix& fix)
{
    if (end - s < 6 || s[0] != '$')
        return;
    const bool gp = s[1] == 'G' && (s[2] == 'P' || s[2] == 'N'), in = s[1] == 'I' && s[2] == 'N';
    if (!gp && !in)
        return;
    const char k0 = s[3], k1 = s[4], k2 = s[5];
    int kind = 0; // 1 GGA, 2 GSA, 3 GSV, 4 VTG, 5 recognised but not converted
    if (k0 == 'G' && k1 == 'G' && k2 == 'A')
        kind = 1;
    else if (!gp)
        return;
    else if (k0 == 'G' && k1 == 'S' && k2 == 'A')
        kind = 2;
    else if (k0 == 'G' && k1 == 'S' && k2 == 'V')
        kind = 3;
    else if (k0 == 'V' && k1 == 'T' && k2 == 'G')
        kind = 4;
    else if ((k0 == 'A' && k1 == 'L' && k2 == 'M') || (k0 == 'G' && k1 == 'L' && k2 == 'L') ||
             (k0 == 'R' && k1 == 'M' && k2 == 'C') || (k0 == 'Z' && k1 == 'D' && k2 == 'A'))
        kind = 5;
    else
        return;
    ++fix.sentences;
    unsigned sum = 0;
    const char* star = s + 1;
    while (star < end && *star != '*')
        sum ^= static_cast<unsigned char>(*star++);
    if (end - star < 3 || Hex(star[1]) < 0 || Hex(star[2]) < 0 ||
        static_cast<unsigned>(Hex(star[1]) * 16 + Hex(star[2])) != sum)
    {
        ++fix.badSums;
        return;
    }
    Fields r{s, star};
    r.Next(); // the address
    switch (kind)
    {
    case 1:
    {
        double v;
        if (!r.Double(fix.time))
            return;
        if (!r.Double(v))
            return;
        fix.lat = r.Letter() == 'N' ? Radians(v) : -Radians(v);
        if (!r.Double(v))
            return;
        fix.lon = r.Letter() == 'E' ? Radians(v) : -Radians(v);
        if (!r.Int(fix.quality) || !r.Int(fix.used) || !r.Double(fix.hdop) || !r.Double(fix.alt) ||
            r.Letter() != 'M')
            return;
        if (r.Double(fix.sep) && r.Letter() == 'M')
            fix.alt += fix.sep;
        break;
    }
    case 2:
        r.Next();
        r.Next();
        for (int i = 0; i < 12; ++i)
            if (!r.Int(fix.prn[i]))
                fix.prn[i] = 0;
        r.Double(fix.pdop);
        r.Double(fix.hdop);
        r.Double(fix.vdop);
        break;
    case 3:
    {
        int n;
        if (!r.Int(fix.total) || !r.Int(n) || !r.Int(fix.inView))
            return;
        for (int b = 0; b < 4; ++b)
        {
            int* q = fix.sat[b];
            if (!r.Int(q[0]) || !r.Int(q[1]) || !r.Int(q[2]))
                break;
            if (!r.Int(q[3]))
                q[3] = 0;
        }
        break;
    }
    case 4:
        if (!r.Double(fix.course) || r.Letter() != 'T')
            return;
        r.Next();
        r.Next();
        r.Next();
        r.Next();
        if (r.Double(fix.speed) && r.Letter() == 'K')
            fix.speed *= 0.2777777777777778;
        break;
    default:
        break;
    }
}

// Frames the chunk's lines, carrying a line cut by the chunk's end over to the next chunk.
void MinimalChunk(const char* p, std::size_t n, std::string& carry, MinimalFix& fix)
{
    const char* end = p + n;
    while (p < end)
    {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', end - p));
        if (!nl)
        {
            carry.append(p, end);
            return;
        }
        const char* s = p;
        const char* e = nl;
        if (!carry.empty())
        {
            carry.append(p, nl);
            s = carry.data();
            e = s + carry.size();
        }
        if (e > s && e[-1] == '\r')
            --e;
        MinimalSentence(s, e, fix);
        carry.clear();
        p = nl + 1;
    }
}

std::size_t CountLines(const std::string& s)
{
    std::size_t n = 0;
    const char* p = s.data();
    const char* end = p + s.size();
    while ((p = static_cast<const char*>(std::memchr(p, '\n', end - p))) != nullptr)
    {
        ++n;
        ++p;
    }
    return n;
}

void SetRates(benchmark::State& state, std::size_t lines)
{
    const double bytes = static_cast<double>(Capture(static_cast<int>(state.range(0))).size()) * state.iterations();
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
    state.counters["sentences/s"] =
        benchmark::Counter(static_cast<double>(lines) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_LineCountFloor(benchmark::State& state)
{
    const std::string& bytes = Capture(static_cast<int>(state.range(0)));
    if (bytes.empty())
    {
        state.SkipWithError("capture not found");
        return;
    }
    std::size_t lines = 0;
    for (auto _ : state)
    {
        lines = CountLines(bytes);
        benchmark::DoNotOptimize(lines);
    }
    SetRates(state, lines);
}

// Reads of the size the receiver thread takes from a busy port.
constexpr std::size_t kRead = 4096;

void BM_MinimalReader(benchmark::State& state)
{
    const std::string& bytes = Capture(static_cast<int>(state.range(0)));
    if (bytes.empty())
    {
        state.SkipWithError("capture not found");
        return;
    }
    MinimalFix fix;
    std::string carry;
    for (auto _ : state)
    {
        for (std::size_t off = 0; off < bytes.size(); off += kRead)
            MinimalChunk(bytes.data() + off, std::min(kRead, bytes.size() - off), carry, fix);
        benchmark::DoNotOptimize(fix);
    }
    state.counters["recognised"] = static_cast<double>(fix.sentences) / state.iterations();
    SetRates(state, CountLines(bytes));
}

void BM_FrameRecogniseParse(benchmark::State& state)
{
    const std::string& bytes = Capture(static_cast<int>(state.range(0)));
    if (bytes.empty())
    {
        state.SkipWithError("capture not found");
        return;
    }
    BenchDeviceRoot("gps");
    GpsSetMainWindow(nullptr);
    CGPSEngine engine;
    engine.SetReceiver(engine.FindReceiver(L"Other"));
    engine.GetReceiver()->SetupReceiver(0, 1, 0.0, L"", true);
    engine.GetReceiver()->Initialize();
    CBinBuffer batch;
    for (auto _ : state)
    {
        for (std::size_t off = 0; off < bytes.size(); off += kRead)
        {
            const std::size_t n = std::min(kRead, bytes.size() - off);
            batch.Set(reinterpret_cast<const BYTE*>(bytes.data() + off), static_cast<int>(n), 0);
            engine.UpdateGPSBuffer(batch);
        }
    }
    const int sentences = engine.GetReceiver()->m_nSentences;
    state.counters["recognised"] = static_cast<double>(sentences) / state.iterations();
    SetRates(state, CountLines(bytes));
}

// The longest capture (0) and all of them (1): the receive path beside its floors.
BENCHMARK(BM_FrameRecogniseParse)->Arg(0);
BENCHMARK(BM_MinimalReader)->Arg(0);
BENCHMARK(BM_LineCountFloor)->Arg(0);
BENCHMARK(BM_FrameRecogniseParse)->Arg(1);
BENCHMARK(BM_MinimalReader)->Arg(1);
BENCHMARK(BM_LineCountFloor)->Arg(1);
} // namespace

BENCHMARK_MAIN();
