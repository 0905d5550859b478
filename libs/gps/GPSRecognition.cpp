// Recognition of framed messages by the sentence table, checksum test, and dispatch of each kind
// to its processor with the decision whether the shared fix record is posted.
#include "gps/CGPSReceiver.h"
#include "gps/ByteScan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cstring>
#include <cwctype>
#include <cwchar>
#include <type_traits>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using bytescan::BytesEqual;
using bytescan::kHighs;
using bytescan::kOnes;
using bytescan::Load8;

namespace
{
struct SentenceEntry
{
    const wchar_t* prefix;
    int length;
    GPSStringType type;
};

#define E(p, t)                                                                                              \
    {                                                                                                        \
        L##p, static_cast<int>(sizeof(p) - 1), t                                                             \
    }
// Searched in this order; the first prefix that begins the text wins.
const SentenceEntry kSentences[] = {
    E("$GPALM", GPS_STRING_ALM),
    E("$GPGGA", GPS_STRING_GGA),
    E("$INGGA", GPS_STRING_INGGA),
    E("$GPGLL", GPS_STRING_GLL),
    E("$GPGSA", GPS_STRING_GSA),
    E("$GPGSV", GPS_STRING_GSV),
    E("$GPRMC", GPS_STRING_RMC),
    E("$GPVTG", GPS_STRING_VTG),
    E("$GPZDA", GPS_STRING_ZDA),
    E("$GNALM", GPS_STRING_ALM),
    E("$GNGGA", GPS_STRING_GGA),
    E("$GNGLL", GPS_STRING_GLL),
    E("$GNGSA", GPS_STRING_GSA),
    E("$GNGSV", GPS_STRING_GSV),
    E("$GNRMC", GPS_STRING_RMC),
    E("$GNVTG", GPS_STRING_VTG),
    E("$GNZDA", GPS_STRING_ZDA),
    E("$CRMSS", GPS_STRING_MSS),
    E("$GPMSS", GPS_STRING_MSS),
    E("$CRMSK", GPS_STRING_MSK),
    E("$GPMSK", GPS_STRING_MSK),
    E("PEM:", GPS_STRING_PEM),
    E("PMD:", GPS_STRING_PMD),
    E("PRTA:", GPS_STRING_PRTA),
    E("PER:", GPS_STRING_PER),
    E("$PASHR", GPS_STRING_PASHR),
    E("$PSLIR,PAR,NMEA", GPS_STRING_PSLIR_NMEA),
    E("$PSLIR,PAR,MODE", GPS_STRING_PSLIR_MODE),
    E("$PMCAG", GPS_STRING_PMCAG),
    E("$>JSHOW", GPS_STRING_JSHOW),
    E("$>JI", GPS_STRING_JI),
    E("$>JGEO", GPS_STRING_JGEO),
    E("$RD1", GPS_STRING_RD1),
    E("$BIN", GPS_STRING_BIN),
    E("#LOGLISTA", GPS_STRING_LOGLIST),
    E("#RXCONFIGA", GPS_STRING_RXCONFIG),
    E("#ECUTOFF", GPS_STRING_ECUTOFF),
    E("#OMNIINFO", GPS_STRING_OMNIINFO),
    E("#OMNISTAT", GPS_STRING_OMNISTAT),
    E("#OMNIHPPOS", GPS_STRING_OMNIHPPOS),
    E("#WAAS1", GPS_STRING_WAAS1),
    E("#RTKSOURCE", GPS_STRING_RTKSOURCE),
    E("#SBASCONTROL", GPS_STRING_SBASCONTROL),
    E("#PSRDIFFSOURCE", GPS_STRING_PSRDIFFSOURCE),
    E("$PGRME", GPS_STRING_PGRME),
};
#undef E

constexpr int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    return -1;
}

// HexDigit of every byte, looked up without jumps on the per-sentence path.
constexpr std::array<signed char, 256> kHexOfByte = []
{
    std::array<signed char, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[b] = static_cast<signed char>(HexDigit(static_cast<wchar_t>(b)));
    return t;
}();

// The three letters of a sentence kind packed into one number.
constexpr unsigned KindCode(const char* s)
{
    return (unsigned(s[0]) << 16) | (unsigned(s[1]) << 8) | unsigned(s[2]);
}

// The kinds of the "GP" and "GN" talkers that the byte path reads, in a table of 16 places
// indexed by a multiplicative hash of the packed letters: one load and one comparison tell a
// kind, without a chain of jumps that a stream of mixed sentences keeps mispredicting. Free
// places hold code 0 with no kind, which also answers for letters that pack to 0.
constexpr unsigned kKindHash = 0x36FBEEE7u;
constexpr unsigned KindSlot(unsigned code)
{
    return (code * kKindHash) >> 28;
}
struct KindEntry
{
    unsigned code = 0;
    GPSStringType type = GPS_STRING_UNKNOWN;
};
constexpr std::array<KindEntry, 16> MakeKindTable()
{
    constexpr std::pair<const char*, GPSStringType> kinds[] = {
        {"ALM", GPS_STRING_ALM}, {"GGA", GPS_STRING_GGA}, {"GLL", GPS_STRING_GLL}, {"GSA", GPS_STRING_GSA},
        {"GSV", GPS_STRING_GSV}, {"RMC", GPS_STRING_RMC}, {"VTG", GPS_STRING_VTG}, {"ZDA", GPS_STRING_ZDA},
    };
    std::array<KindEntry, 16> table{};
    for (const auto& [letters, type] : kinds)
    {
        KindEntry& e = table[KindSlot(KindCode(letters))];
        if (e.code != 0)
            throw "two kinds share a place: choose another multiplier"; // stops the compilation
        e = {KindCode(letters), type};
    }
    return table;
}
constexpr std::array<KindEntry, 16> kKinds = MakeKindTable();

// Kind of a standard NMEA sentence that the byte path reads itself, from its first six bytes
// (the same first match as the sentence table gives); GPS_STRING_UNKNOWN for any other message.
GPSStringType NmeaKind(const BYTE* p, int n)
{
    if (n < 6 || p[0] != '$')
        return GPS_STRING_UNKNOWN;
    const unsigned talker = (unsigned(p[1]) << 8) | p[2];
    const unsigned kind = (unsigned(p[3]) << 16) | (unsigned(p[4]) << 8) | p[5];
    if (talker == (('I' << 8) | 'N'))
        return kind == KindCode("GGA") ? GPS_STRING_INGGA : GPS_STRING_UNKNOWN;
    if (talker != (('G' << 8) | 'P') && talker != (('G' << 8) | 'N'))
        return GPS_STRING_UNKNOWN;
    const KindEntry& e = kKinds[KindSlot(kind)];
    return e.code == kind ? e.type : GPS_STRING_UNKNOWN;
}

// One pass over a sentence's bytes. False when the bytes do not read the same as their text: a
// zero byte (which ends the text), a byte of 0x80 or more (whose character differs from the
// byte) or a "[" (which may begin a port prefix "[COM"). Otherwise `star` is the index of the
// first "*" (-1 without one) and `sum` the XOR of the bytes before it, the first one excepted.
bool ScanSentence(const BYTE* p, int n, int& star, unsigned& sum)
{
    star = -1;
    if (!bytescan::kWords || n < 8)
    {
        unsigned x = 0;
        for (int i = 0; i < n; ++i)
        {
            const BYTE c = p[i];
            if (c == 0 || c >= 0x80 || c == '[')
                return false;
            if (star >= 0)
                continue;
            if (c == '*')
                star = i;
            else if (i > 0)
                x ^= c;
        }
        sum = x;
        return true;
    }
    std::uint64_t bad = 0, x = 0;
    int i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time while whole blocks remain; the rest goes to the word loop below.
    if (n >= 16)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i bracket = _mm_set1_epi8('[');
        const __m128i asterisk = _mm_set1_epi8('*');
        const __m128i lane = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        __m128i vbad = zero, vx = zero;
        for (; i + 16 <= n; i += 16)
        {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            vbad = _mm_or_si128(vbad, _mm_or_si128(v, _mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, bracket))));
            if (star >= 0)
                continue;
            const int m = _mm_movemask_epi8(_mm_cmpeq_epi8(v, asterisk));
            if (m == 0)
                vx = _mm_xor_si128(vx, v);
            else
            {
                const int k = std::countr_zero(static_cast<unsigned>(m));
                star = i + k;
                // Only the bytes before the "*" count.
                vx = _mm_xor_si128(vx, _mm_and_si128(v, _mm_cmplt_epi8(lane, _mm_set1_epi8(static_cast<char>(k)))));
            }
        }
        if (_mm_movemask_epi8(vbad) != 0)
            return false;
        std::uint64_t halves[2];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(halves), vx);
        x = halves[0] ^ halves[1];
    }
#endif
    // Whole words, then the last (partial) word taken as the 8 bytes that end the sentence with
    // the bytes already seen shifted out.
    for (; i < n; i += 8)
    {
        const bool whole = i + 8 <= n;
        std::uint64_t v = Load8(whole ? p + i : p + n - 8);
        bad |= v | ((v - kOnes) & ~v) | BytesEqual(v, '[');
        if (!whole)
            v >>= 8 * (8 - (n - i));
        if (star >= 0)
            continue;
        const std::uint64_t m = BytesEqual(v, '*');
        if (m == 0)
            x ^= v;
        else
        {
            const int k = bytescan::FirstFlagged(m);
            star = i + k;
            if (k > 0)
                x ^= v & (~std::uint64_t(0) >> (64 - 8 * k));
        }
    }
    if (bad & kHighs)
        return false;
    x ^= x >> 32;
    x ^= x >> 16;
    x ^= x >> 8;
    sum = (static_cast<unsigned>(x) ^ p[0]) & 0xFF;
    return true;
}

// The first entry of the sentence table (in table order) that begins the characters [p, p + n),
// or null. Every prefix has at least four ASCII characters: their first four, packed and sorted
// with the entries' places, are looked up by binary search, and only the entries that share them
// are compared further, in table order. Works on received bytes and on message text alike.
template <class Ch> const SentenceEntry* TableEntry(const Ch* p, int n)
{
    if (n < 4)
        return nullptr;
    for (int k = 0; k < 4; ++k)
        if (static_cast<std::make_unsigned_t<Ch>>(p[k]) > 0x7F)
            return nullptr;
    constexpr std::size_t kCount = sizeof kSentences / sizeof kSentences[0];
    static const std::array<std::pair<std::uint32_t, std::uint32_t>, kCount> kHeads = []
    {
        std::array<std::pair<std::uint32_t, std::uint32_t>, kCount> heads{};
        for (std::size_t i = 0; i < kCount; ++i)
        {
            heads[i].second = static_cast<std::uint32_t>(i);
            for (int k = 0; k < 4; ++k)
                heads[i].first |= (static_cast<std::uint32_t>(kSentences[i].prefix[k]) & 0xFF) << (8 * k);
        }
        std::sort(heads.begin(), heads.end());
        return heads;
    }();
    const std::uint32_t head = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                               static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    for (auto it = std::lower_bound(kHeads.begin(), kHeads.end(), std::make_pair(head, std::uint32_t(0)));
         it != kHeads.end() && it->first == head; ++it)
    {
        const SentenceEntry& e = kSentences[it->second];
        if (e.length > n)
            continue;
        int k = 4;
        while (k < e.length && static_cast<wchar_t>(p[k]) == e.prefix[k])
            ++k;
        if (k == e.length)
            return &e;
    }
    return nullptr;
}

// Whether a message the byte path does not read is one that the text path would only find
// unknown: no entry of the sentence table begins it, it is no proprietary "$P" sentence and no
// binary message (0xAA first). The table's prefixes are ASCII, so comparing them with the bytes
// gives what comparing them with the bytes' text gives. A "[" anywhere may begin a port prefix
// that the text path cuts away, so such bytes are left to it.
bool NoTableSentence(const BYTE* p, int n)
{
    if (n < 1 || p[0] == 0xAA || (n >= 2 && p[0] == '$' && p[1] == 'P'))
        return false;
    // The first two characters of every entry, so that most messages need no comparison at all.
    static const std::bitset<65536> kStarts = []
    {
        std::bitset<65536> starts;
        for (const SentenceEntry& e : kSentences)
            starts.set((static_cast<unsigned>(e.prefix[0]) & 0xFF) << 8 | (static_cast<unsigned>(e.prefix[1]) & 0xFF));
        return starts;
    }();
    if (n >= 2 && !kStarts.test(static_cast<unsigned>(p[0]) << 8 | p[1]))
        return !std::memchr(p, '[', static_cast<size_t>(n));
    return !TableEntry(p, n) && !std::memchr(p, '[', static_cast<size_t>(n));
}
// "$PASHR," followed by the type of one of the binary messages and a comma.
bool IsPashrBinary(const CString& text)
{
    if (text.GetLength() < 11 || text[10] != L',')
        return false;
    wchar_t type[4] = {};
    for (int k = 0; k < 3; ++k)
        type[k] = static_cast<wchar_t>(std::towupper(text[7 + k]));
    return std::wcscmp(type, L"PBN") == 0 || std::wcscmp(type, L"MBN") == 0 || std::wcscmp(type, L"SNV") == 0 ||
           std::wcscmp(type, L"MCA") == 0;
}
} // namespace

bool CGPSReceiver::ParseReceived(const BYTE* bytes, int count, CString& scratch)
{
    GPSStringType type = NmeaKind(bytes, count);
    int star = -1;
    unsigned sum = 0;
    if (type == GPS_STRING_UNKNOWN && NoTableSentence(bytes, count))
    {
        // What the text path does with it, without making its text.
        if (m_bMonitorNmea)
            GotNmea(GPS_STRING_UNKNOWN);
        m_GPSData.m_bProprietary = false;
        return false;
    }
    if (type == GPS_STRING_UNKNOWN || !ScanSentence(bytes, count, star, sum))
    {
        CBinBuffer::BytesToText(bytes, count, scratch);
        return ParseLocked(scratch);
    }
    ++m_nSentences;
    // The same test as IsChecksumOK: up to four hex digits after the "*", compared in the low byte.
    bool ok = star >= 0;
    if (ok)
    {
        // Usually two hex digits and then the line end: read at once; other forms digit by digit.
        const int k0 = star + 1;
        unsigned v = 0;
        if (k0 + 2 < count && (kHexOfByte[bytes[k0]] | kHexOfByte[bytes[k0 + 1]]) >= 0 && kHexOfByte[bytes[k0 + 2]] < 0)
            v = static_cast<unsigned>(kHexOfByte[bytes[k0]]) << 4 | static_cast<unsigned>(kHexOfByte[bytes[k0 + 1]]);
        else
            for (int k = k0; k < count && k < star + 5; ++k)
            {
                const int h = kHexOfByte[bytes[k]];
                if (h < 0)
                    break;
                v = (v << 4) | static_cast<unsigned>(h);
            }
        ok = sum == (v & 0xFF);
    }
    if (!ok)
    {
        ++m_nBadChecksums;
        type = GPS_STRING_UNKNOWN;
    }
    if (m_bMonitorNmea)
        GotNmea(type);
    m_GPSData.m_bProprietary = false;
    return ParseNmea(type, reinterpret_cast<const char*>(bytes), count);
}

bool CGPSReceiver::IsChecksumOK(const CString& text)
{
    const wchar_t* s = text;
    const int n = text.GetLength();
    // One pass: the first "$", the XOR of what follows it, up to the first "*".
    int d = -1, st = -1;
    unsigned x = 0;
    for (int i = 0; i < n; ++i)
    {
        const wchar_t c = s[i];
        if (c == L'*')
        {
            st = i;
            break;
        }
        if (d >= 0)
            x ^= static_cast<unsigned>(c) & 0xFFFF;
        else if (c == L'$')
            d = i;
    }
    if (d < 0 || st <= d)
        return false;
    if (st == d + 1)
        x = L'*'; // the character after "$" starts the sum
    unsigned v = 0;
    for (int i = st + 1, k = 0; i < n && k < 4; ++i, ++k)
    {
        const int h = HexDigit(s[i]);
        if (h < 0)
            break;
        v = (v << 4) | static_cast<unsigned>(h);
    }
    return (x & 0xFF) == (v & 0xFF);
}

GPSStringType CGPSReceiver::GetGPSStringType(const CString& text)
{
    const wchar_t* s = text;
    const int n = text.GetLength();
    if (n >= 3 && (s[0] & 0xFF) == 0xAA && (s[1] & 0xFF) == 0x44 && (s[2] & 0xFF) == 0x12)
        return GPS_STRING_OEMBIN;
    if (n == 0)
        return GPS_STRING_UNKNOWN;
    const SentenceEntry* e = TableEntry(s, n);
    if (!e)
        return GPS_STRING_UNKNOWN;
    ++m_nSentences;
    if (e->type > 15 || IsChecksumOK(text))
        return e->type;
    ++m_nBadChecksums;
    return GPS_STRING_UNKNOWN;
}

bool CGPSReceiver::Parse(CString& text)
{
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    return ParseLocked(text);
}

bool CGPSReceiver::ParseLocked(CString& text)
{
    const int com = text.Find(L"[COM");
    if (com >= 0)
    {
        const int keep = text.GetLength() - com - 6;
        text = keep > 0 ? text.Right(keep) : CString();
    }
    const GPSStringType type = GetGPSStringType(text);
    if (m_bMonitorNmea)
        GotNmea(type);
    return Parse(text, type);
}

bool CGPSReceiver::Parse(CString& text, GPSStringType type)
{
    m_GPSData.m_bProprietary = false;
    bool ok = false;
    switch (type)
    {
    case GPS_STRING_GGA:
    case GPS_STRING_INGGA:
    case GPS_STRING_GSA:
    case GPS_STRING_GSV:
    case GPS_STRING_VTG:
        return ParseNmea(type, static_cast<const wchar_t*>(text), text.GetLength());
    case GPS_STRING_MSS:
        ok = ProcessCRMSS(text);
        break;
    case GPS_STRING_MSK:
        ok = ProcessCRMSK(text);
        break;
    case GPS_STRING_PSLIR_NMEA:
        ok = ProcessPSLIRParNmea(text);
        break;
    case GPS_STRING_PSLIR_MODE:
        ok = ProcessPSLIRParMode(text);
        break;
    case GPS_STRING_PMCAG:
        ok = ProcessPMCAG(text);
        break;
    case GPS_STRING_PEM:
        ok = ProcessPARPEM(text);
        break;
    case GPS_STRING_PMD:
        ok = ProcessPARPMD(text);
        break;
    case GPS_STRING_PRTA:
        ok = ProcessPARPRTA(text);
        break;
    case GPS_STRING_PER:
        ok = ProcessPARPER(text);
        break;
    case GPS_STRING_PASHR:
        if (text.GetLength() >= 10 && std::wmemcmp(static_cast<const wchar_t*>(text), L"$PASHR,ACK", 10) == 0)
        {
            m_GPSData.m_Status.m_bAckReceived = true;
            m_GPSData.m_Status.m_bChanged = true;
            return PostNewData(false);
        }
        if (m_bGSAReceived && m_bGSVReceived)
        {
            // The NMEA output gives the fixes; the raw measurement, position and ephemeris
            // messages have no NMEA counterpart and still go to the post-processing logs.
            if (!IsPashrBinary(text) || !ProcessPASHR(text))
                return false;
            return PostNewDataRaw();
        }
        if (!ProcessPASHR(text))
            return false;
        if (PostNewDataRaw())
            return true;
        return PostNewData(true);
    case GPS_STRING_JSHOW:
        ok = ProcessJSHOW(text);
        break;
    case GPS_STRING_JI:
    case GPS_STRING_JGEO:
    case GPS_STRING_RD1:
        ok = ProcessJiOrJgeoOrRd1(text);
        break;
    case GPS_STRING_BIN:
        return ProcessBIN();
    case GPS_STRING_LOGLIST:
        ok = ProcessLOGLIST(text);
        break;
    case GPS_STRING_RXCONFIG:
        ok = ProcessRXCONFIG(text);
        break;
    case GPS_STRING_ECUTOFF:
        ok = ProcessECUTOFF(text);
        break;
    case GPS_STRING_OMNIINFO:
        ok = ProcessOMNIINFO(text);
        break;
    case GPS_STRING_OMNISTAT:
        ok = ProcessOMNISTAT(text);
        break;
    case GPS_STRING_OMNIHPPOS:
        ok = ProcessOMNIHPPOS(text);
        break;
    case GPS_STRING_WAAS1:
        ok = ProcessWAAS1(text);
        break;
    case GPS_STRING_RTKSOURCE:
        ok = ProcessRTKSOURCE(text);
        break;
    case GPS_STRING_SBASCONTROL:
        ok = ProcessSBASCONTROL(text);
        break;
    case GPS_STRING_PSRDIFFSOURCE:
        ok = ProcessPSRDIFFSOURCE(text);
        break;
    case GPS_STRING_OEMBIN:
        ok = ProcessVundra4BIN();
        break;
    case GPS_STRING_PGRME:
        ok = ProcessGarminEstPrecision(text);
        break;
    default:
        if (text.GetLength() >= 6 && text[0] == L'$' && text[1] == L'P')
        {
            ProcessProprietary(text);
            return PostNewData(false);
        }
        return false;
    }
    if (!ok)
        return false;
    return PostNewData(false);
}
