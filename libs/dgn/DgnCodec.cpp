/*
 * Translates the stored forms of numbers, angles, names and matrices to native values and back.
 * Raw 32-bit values pass through DgnGetLong and DgnPutLong before or after the arithmetic. Raw
 * 64-bit values travel inside a double that only carries bytes, so they must go through
 * DgnGetDouble before any calculation. Out-of-range numbers are clamped or stored as zero, not
 * reported.
 */
#include "dgn/DgnCodec.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace
{
// One unit of a transformation matrix entry: 2^-31 x 10000, so that the longs cover about
// +-10000.0 and 1.0 is about 214748.3648 units.
constexpr double kMatrixUnit = 4.656612873077e-06;
// Copying the bytes gives the bit pattern without breaking the aliasing rules, as a pointer cast
// would.
std::uint64_t DoubleBits(double d)
{
    std::uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

double BitsDouble(std::uint64_t u)
{
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

// The eight stored bytes of a VAX D-float as one big-endian 64-bit number, word 0 first, and back.
std::uint64_t VaxBytesToNumber(const unsigned char* b)
{
    std::uint64_t n = 0;
    // Within each word the low byte comes first: stored bytes 0x80 0x40 form the word 0x4080,
    // which ends up in the top 16 bits.
    for (int w = 0; w < 4; ++w)
        n = (n << 16) | (static_cast<std::uint64_t>(b[2 * w + 1]) << 8) | b[2 * w];
    return n;
}

void NumberToVaxBytes(std::uint64_t n, unsigned char* b)
{
    // Works from the last word to the first because the lowest 16 bits of the number belong to
    // word 3.
    for (int w = 3; w >= 0; --w)
    {
        b[2 * w] = static_cast<unsigned char>(n & 0xFF);
        b[2 * w + 1] = static_cast<unsigned char>((n >> 8) & 0xFF);
        n >>= 16;
    }
}
} // namespace

// Truncates toward zero to a signed 32-bit integer; values beyond the range are clamped so that a
// conversion never runs into undefined behaviour (angles beyond about +-5965 degrees, matrix
// entries beyond about +-10000.0 and not-a-number have no stored form).
std::int32_t DgnTruncToInt32(double x)
{
    // Must come before the range tests: not-a-number fails every comparison and would reach the
    // cast.
    if (std::isnan(x))
        return 0;
    if (x >= 2147483647.0)
        return 2147483647;
    if (x <= -2147483648.0)
        return static_cast<std::int32_t>(-2147483647 - 1);
    return static_cast<std::int32_t>(x);
}

// Shifts fix the order as low byte first, whatever the host's own byte order.
void DgnStoreRaw32(unsigned char* p, std::uint32_t raw)
{
    p[0] = static_cast<unsigned char>(raw & 0xFF);
    p[1] = static_cast<unsigned char>((raw >> 8) & 0xFF);
    p[2] = static_cast<unsigned char>((raw >> 16) & 0xFF);
    p[3] = static_cast<unsigned char>((raw >> 24) & 0xFF);
}

// The result holds the stored bytes unchanged and is not yet a usable number. Copying them also
// lets p be unaligned.
double DgnLoadRaw64(const unsigned char* p)
{
    double d;
    std::memcpy(&d, p, sizeof d);
    return d;
}

void DgnStoreRaw64(unsigned char* p, double raw)
{
    std::memcpy(p, &raw, sizeof raw);
}

// Range values are stored with 2^31 added, so a decoded 0x80000001 gives 1 and 0x7FFFFFFF gives
// -1.
std::int32_t DgnGetRangeLong(std::uint32_t raw)
{
    return static_cast<std::int32_t>(DgnGetLong(raw) - 0x80000000u);
}

// In 32-bit unsigned arithmetic subtracting 2^31 equals adding it, so this undoes DgnGetRangeLong:
// 1 becomes 0x80000001.
std::uint32_t DgnPutRangeLong(std::uint32_t value)
{
    return DgnPutLong(value - 0x80000000u);
}

// Angles are signed counts of 1/360000 degree: 32400000 is 90 degrees, or pi/2.
double DgnGetAngle(std::uint32_t raw)
{
    const auto n = static_cast<std::int32_t>(DgnGetLong(raw));
    return n / 360000.0 * std::numbers::pi / 180.0;
}

// The angle is not reduced to one turn; it is truncated to whole units and clamped at the 32-bit
// limits.
std::uint32_t DgnPutAngle(double radians)
{
    const double x = radians * 360000.0 * 180.0 / std::numbers::pi;
    return DgnPutLong(static_cast<std::uint32_t>(DgnTruncToInt32(x)));
}

// Sweep angles use a sign bit and a 31-bit magnitude, not two's complement: 0x80057E40 is -360000
// units, or -1 degree.
double DgnGetSweepAngle(std::uint32_t raw)
{
    std::uint32_t n = DgnGetLong(raw);
    std::int64_t v = static_cast<std::int32_t>(n);
    if (n & 0x80000000u)
        v = -static_cast<std::int64_t>(n & 0x7FFFFFFFu);
    return static_cast<double>(v) / 360000.0 * std::numbers::pi / 180.0;
}

std::uint32_t DgnPutSweepAngle(double radians)
{
    const double x = radians * 360000.0 * 180.0 / std::numbers::pi;
    const std::int32_t n = DgnTruncToInt32(x);
    std::uint32_t stored = static_cast<std::uint32_t>(n);
    // The magnitude is formed first and the sign bit set on top, so -360000 becomes 0x80057E40.
    if (n < 0)
        stored = 0x80000000u | (0u - static_cast<std::uint32_t>(n));
    return DgnPutLong(stored);
}

double DgnGetDouble(double raw)
{
    unsigned char b[8];
    std::memcpy(b, &raw, sizeof b);
    const std::uint64_t vax = VaxBytesToNumber(b);
    const std::uint64_t e = (vax >> 55) & 0xFF;
    // An exponent of zero is read as 0.0 whatever the other bits hold.
    if (e == 0)
        return 0.0;
    const std::uint64_t sign = vax >> 63;
    // A D-float has 55 fraction bits and an IEEE double 52, so the lowest three are dropped.
    const std::uint64_t fraction = (vax >> 3) & ((std::uint64_t{1} << 52) - 1);
    // VAX exponents are biased by 128 with a fraction from 0.5 up, IEEE ones by 1023 with a
    // fraction from 1 up, hence 1023 - 129 = 894. For 1.0 the stored 129 becomes 1023.
    return BitsDouble((sign << 63) | ((e + 894) << 52) | fraction);
}

double DgnPutDouble(double value)
{
    unsigned char b[8] = {};
    const std::uint64_t bits = DoubleBits(value);
    const std::uint64_t sign = bits >> 63;
    const std::int64_t ieeeExp = static_cast<std::int64_t>((bits >> 52) & 0x7FF);
    std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    std::int64_t e = ieeeExp - 894;
    // Not-a-number is tested here because its exponent field, 0x7FF, would otherwise send it to
    // the clamp below.
    if (value == 0.0 || std::isnan(value) || e < 1)
    {
        // Zero, not-a-number and magnitudes below 2^-128 have no VAX form: stored as zero.
        DgnStoreRaw64(b, 0.0);
        return DgnLoadRaw64(b);
    }
    if (e > 255)
    {
        // Magnitudes of 2^127 and more (infinities included) are clamped to the largest VAX value.
        e = 255;
        fraction = (std::uint64_t{1} << 52) - 1;
        // The 7 fills the three fraction bits that a double lacks, which makes this the largest
        // magnitude; the sign is kept.
        NumberToVaxBytes((sign << 63) | (static_cast<std::uint64_t>(e) << 55) | (fraction << 3) | 7, b);
        return DgnLoadRaw64(b);
    }
    NumberToVaxBytes((sign << 63) | (static_cast<std::uint64_t>(e) << 55) | (fraction << 3), b);
    return DgnLoadRaw64(b);
}

// Codes outside 0 to 39 have no character and give a null character.
char DgnRad50ToChar(short code)
{
    if (code == 0)
        return ' ';
    if (code >= 1 && code <= 26)
        return static_cast<char>('A' + code - 1);
    if (code == 27)
        return '$';
    if (code == 28)
        return '.';
    if (code == 29)
        return '_';
    if (code >= 30 && code <= 39)
        return static_cast<char>('0' + code - 30);
    return 0;
}

// Lower case is folded to upper case, and any character outside the set becomes the code of the
// underscore, so a name may read back changed.
unsigned char DgnCharToRad50(char ch)
{
    if (ch >= 'A' && ch <= 'Z')
        return static_cast<unsigned char>(ch - 'A' + 1);
    if (ch >= 'a' && ch <= 'z')
        return static_cast<unsigned char>(ch - 'a' + 1);
    if (ch >= '0' && ch <= '9')
        return static_cast<unsigned char>(ch - '0' + 30);
    if (ch == ' ')
        return 0;
    if (ch == '$')
        return 27;
    if (ch == '.')
        return 28;
    return 29;
}

// Takes the characters out from last to first by dividing by 40: 1683 leaves 3 (C), then 42 leaves
// 2 (B), then 1 (A). The buffer needs four bytes, as a terminator is written too.
bool DgnRad50WordToChars(unsigned short word, char* buf)
{
    unsigned w = word;
    buf[3] = 0;
    for (int i = 0; i < 3; ++i)
    {
        if (w < 40)
        {
            buf[2 - i] = DgnRad50ToChar(static_cast<short>(w));
            w = 0;
        }
        else
        {
            buf[2 - i] = DgnRad50ToChar(static_cast<short>(w % 40));
            w /= 40;
        }
    }
    return true;
}

CString DgnGetRad50Name(std::uint32_t raw)
{
    char name[7];
    DgnRad50WordToChars(static_cast<unsigned short>(raw & 0xFFFF), name);
    // Has to follow the first call, since it overwrites that call's terminator at name[3]; its own
    // lands on name[6].
    DgnRad50WordToChars(static_cast<unsigned short>(raw >> 16), name + 3);
    name[6] = 0;
    // Strips only the trailing blanks that pad a short name; blanks inside it stay.
    for (int i = 5; i >= 0 && (name[i] == ' ' || name[i] == 0); --i)
        name[i] = 0;
    return CString(name);
}

std::uint32_t DgnPutRad50Name(const char* name)
{
    unsigned char codes[6] = {};
    // Names longer than six characters are cut; unused places keep code 0, a blank, and a null
    // name gives all blanks.
    for (int i = 0; i < 6 && name && name[i]; ++i)
        codes[i] = DgnCharToRad50(name[i]);
    // Three codes make one word: ABC is (1 x 40 + 2) x 40 + 3 = 1683. The largest, 63999, still
    // fits 16 bits.
    const auto w1 = static_cast<std::uint16_t>((codes[0] * 40 + codes[1]) * 40 + codes[2]);
    const auto w2 = static_cast<std::uint16_t>((codes[3] * 40 + codes[4]) * 40 + codes[5]);
    return static_cast<std::uint32_t>(w1) | (static_cast<std::uint32_t>(w2) << 16);
}

// Reverses the layout written by DgnPutRotationScale and returns a rotation from 0 up to a full
// turn. The X scale is taken as positive, so a matrix made with scales -1 and 1 at rotation 0
// comes back as scales 1 and -1 at half a turn, which describes the same matrix.
bool DgnGetRotationScale(const void* matrix, double& scaleX, double& scaleY, double& rotation)
{
    const auto* bytes = static_cast<const unsigned char*>(matrix);
    double m[4];
    for (int i = 0; i < 4; ++i)
        m[i] = static_cast<std::int32_t>(DgnGetLong(DgnLoadRaw32(bytes + 4 * i))) * kMatrixUnit;
    double theta;
    if (m[0] != 0.0)
    {
        theta = std::atan2(-m[1], m[0]);
        if (theta < 0)
            theta += 2 * std::numbers::pi;
    }
    else
        theta = m[1] < 0 ? std::numbers::pi / 2 : 3 * std::numbers::pi / 2;
    const double s = std::sin(theta), c = std::cos(theta);
    // Divides by the sine unless it is close to zero, as at rotation 0 or pi, where the cosine
    // entries are used instead.
    if (std::fabs(s) > 1.0e-7)
    {
        scaleX = -m[1] / s;
        scaleY = m[2] / s;
    }
    else if (std::fabs(c) > 1.0e-7)
    {
        scaleX = m[0] / c;
        scaleY = m[3] / c;
    }
    else
        scaleX = scaleY = 1.0;
    rotation = theta;
    return true;
}

void DgnPutRotationScale(double scaleX, double scaleY, double rotation, void* matrix)
{
    auto* bytes = static_cast<unsigned char*>(matrix);
    const double s = std::sin(rotation), c = std::cos(rotation);
    // Scales 2 and 3 at a quarter turn give about 0, -2, 3 and 0. Each entry is then truncated to
    // whole matrix units, so 1.0 is stored as 214748.
    const double m[4] = {scaleX * c, scaleX * (-s), scaleY * s, scaleY * c};
    for (int i = 0; i < 4; ++i)
        DgnStoreRaw32(bytes + 4 * i,
                      DgnPutLong(static_cast<std::uint32_t>(DgnTruncToInt32(m[i] / kMatrixUnit))));
}
