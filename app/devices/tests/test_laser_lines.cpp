// The received bytes of the laser lines without a port: the line buffer's assembly, the number
// readers against the C library's conversion in the "C" locale, and the word formats of models 1
// and 5 read straight by their parsers (a closed device, so their acknowledgements go nowhere).
#include "devices/LaserDevice.h"
#include "devices/LaserFields.h"
#include "devices/LaserModels.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <random>
#include <string>
#include <vector>
#include <numbers>

namespace
{
constexpr double kFoot = 1200.0 / 3937.0;
constexpr double kDeg = std::numbers::pi / 180.0;

// The C library's reading of the text in the "C" locale, whatever the process's locale.
double CStrtod(const std::string& text, size_t* used = nullptr)
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    char* end = nullptr;
    const double value = strtod_l(text.c_str(), &end, c);
    if (used)
        *used = static_cast<size_t>(end - text.c_str());
    return value;
}

// Switches the numeric convention to one with a decimal comma for the life of the object, when the
// host has such a locale.
class CommaLocale
{
public:
    CommaLocale() : m_previous(std::setlocale(LC_NUMERIC, nullptr))
    {
        for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"})
            if (std::setlocale(LC_NUMERIC, name))
                return;
    }
    ~CommaLocale() { std::setlocale(LC_NUMERIC, m_previous.c_str()); }

private:
    std::string m_previous;
};

// Texts of numbers of many shapes: every length of mantissa up to 20 digits, the point anywhere or
// missing, leading zeros, signs, and a few forms the short reading does not take.
std::vector<std::string> NumberTexts()
{
    std::vector<std::string> texts = {"0",
                                      "-0",
                                      "+7",
                                      ".5",
                                      "5.",
                                      "-.25",
                                      "1.2.3",
                                      "..5",
                                      "0000.001",
                                      "9007199254740993",
                                      "0.1",
                                      "123456789012345.6",
                                      "1234567890123456789012",
                                      "1e5",
                                      "2.5E-3",
                                      "12,5",
                                      "7x",
                                      "0.0000000000000000000001",
                                      "0.00000000000000000000001"};
    std::mt19937_64 random(53);
    for (int i = 0; i < 20000; ++i)
    {
        const int digits = 1 + static_cast<int>(random() % 20);
        std::string text;
        if (random() % 4 == 0)
            text += random() % 2 ? '-' : '+';
        const int point = static_cast<int>(random() % static_cast<unsigned>(digits + 2)) - 1;
        for (int d = 0; d < digits; ++d)
        {
            if (d == point)
                text += '.';
            // Leading zeros now and then.
            text += static_cast<char>('0' + (d < 3 && random() % 5 == 0 ? 0 : random() % 10));
        }
        texts.push_back(text);
    }
    return texts;
}
} // namespace

TEST(LaserLineBuffer, LinesComeOutWholeWhateverTheBursts)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> bursts;
        std::vector<std::string> lines; // taken after the last burst, in order
        std::string pending;            // what waits afterwards
    };
    const Case cases[] = {
        {"split CR LF", {"ab", "c\r", "\n"}, {"abc\r"}, ""},
        {"two lines in one burst", {"a\r\nb\r\nc"}, {"a\r", "b\r"}, "c"},
        {"leading line feed dropped", {"\nabc\r"}, {"abc\r"}, ""},
        {"trailing line feed of an open line dropped", {"ab\n"}, {}, "ab"},
        {"a line feed inside a line stays", {"a\nb\r"}, {"a\nb\r"}, ""},
        {"bare carriage returns end empty lines", {"\r\r"}, {"\r", "\r"}, ""},
        {"160 bytes wait", {std::string(160, 'x')}, {}, std::string(160, 'x')},
        {"161 bytes are dropped", {std::string(100, 'x'), std::string(61, 'y')}, {}, ""},
        {"a long line with its carriage return is whole",
         {std::string(300, 'x') + "\r"},
         {std::string(300, 'x') + "\r"},
         ""},
        // A read ends at its first 0 byte: what came after it in that read is lost.
        {"a 0 byte ends the read", {std::string("ab\0cd\r", 6), "ef\r"}, {"abef\r"}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLaserLineBuffer buffer;
        std::vector<std::string> lines;
        for (const std::string& burst : c.bursts)
        {
            buffer.Append(burst);
            std::string_view line;
            while (buffer.TakeLine(line))
                lines.emplace_back(line);
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(buffer.Pending(), c.pending);
    }
}

TEST(LaserNumbers, SameDoublesAsTheCLibraryInTheCLocale)
{
    // Under a decimal-comma convention, so that a reader that followed the locale would fail.
    const CommaLocale comma;
    for (const std::string& text : NumberTexts())
    {
        SCOPED_TRACE(text);
        size_t used = 0;
        const double expected = CStrtod(text, &used);

        // A field: the whole text, exponent included.
        double value = -1;
        const bool read = laser::FieldDouble(text, value);
        EXPECT_EQ(read, used > 0);
        if (used > 0)
        {
            EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << value << " against " << expected;
        }

        // The same text as a field of a line, read where the field is found.
        if (text.find(',') == std::string::npos)
        {
            const std::string line = "x," + text + ",M\r";
            laser::CFieldReader fields(line, ',');
            ASSERT_TRUE(fields.Skip());
            value = -1;
            EXPECT_EQ(fields.ReadDouble(value), used > 0);
            if (used > 0)
            {
                EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0)
                    << value << " against " << expected;
            }
            std::string_view units;
            EXPECT_TRUE(fields.Next(units) && units == "M\r");
        }

        // Nine characters as a whole number: sign and digits up to the first other character.
        const std::string nine = text.substr(0, 9);
        const size_t sign = nine[0] == '+' || nine[0] == '-' ? 1 : 0;
        const size_t integerDigits = nine.find_first_not_of("0123456789", sign) == std::string::npos
                                         ? nine.size() - sign
                                         : nine.find_first_not_of("0123456789", sign) - sign;
        long long integer = -1;
        EXPECT_EQ(laser::ReadInteger(nine.data(), nine.size(), integer), integerDigits > 0);
        if (integerDigits > 0)
        {
            EXPECT_EQ(integer, std::strtoll(nine.substr(0, sign + integerDigits).c_str(), nullptr, 10));
        }

        // The leading sign, digits and points: up to the second point, never an exponent.
        const size_t run = text.find_first_not_of(".0123456789", text[0] == '+' || text[0] == '-' ? 1 : 0);
        const std::string decimal = text.substr(0, run);
        const bool hasDigit = decimal.find_first_of("0123456789") != std::string::npos;
        value = -1;
        EXPECT_EQ(laser::ReadDecimal(text.data(), text.size(), value), hasDigit);
        if (hasDigit)
        {
            const double wanted = CStrtod(decimal);
            EXPECT_EQ(std::memcmp(&value, &wanted, sizeof value), 0) << value << " against " << wanted;
        }

        // Without points: the digits before the first one.
        const std::string whole = decimal.substr(0, decimal.find('.'));
        const bool wholeDigit = whole.find_first_of("0123456789") != std::string::npos;
        value = -1;
        EXPECT_EQ(laser::ReadDecimal(text.data(), text.size(), value, false), wholeDigit);
        if (wholeDigit)
        {
            EXPECT_EQ(value, CStrtod(whole));
        }
    }
}

TEST(LaserWords, GsiUnitsAndNikonFieldsReadStraightFromTheLine)
{
    struct Case
    {
        int model;
        const char* line;
        double distance, azimuth, inclination;
        bool distanceValid, azimuthValid, inclinationValid;
    };
    const Case cases[] = {
        // Distance units: 6 and 7 are ten-thousandths (7 in feet), 8 hundred-thousandths, any
        // other unit the number as sent.
        {1, "31..06+00123456\r", 12.3456, 0, 0, true, false, false},
        {1, "31..07+00123456\r", 12.3456 * kFoot, 0, 0, true, false, false},
        {1, "31..08+01234567\r", 12.34567, 0, 0, true, false, false},
        {1, "31..09+00000042\r", 42, 0, 0, true, false, false},
        // Angle units: 4 degrees-minutes-seconds (45 30' 00"), 5 mils (160 of 6400), any other
        // unit radians.
        {1, "22...4+04530000\r", 0, 0, std::numbers::pi / 2 - 45.5 * kDeg, false, false, true},
        {1, "21...5+01600000\r", 0, std::numbers::pi / 2 - std::numbers::pi / 20, 0, false, true, false},
        {1, "11....+00000001 21...9+00000001\r", 0, std::numbers::pi / 2 - 1, 0, false, true, false},
        {1, "31..00-00001500 22...3+13500000\r", -1.5, 0, std::numbers::pi / 2 - 135 * kDeg, true, false,
         true},
        // Model 5: nine-character fields, distance in ten-thousandths of a metre, angles packed
        // degrees-minutes-seconds in hundred-thousandths.
        {5, "SD 000050000 HA 018000000 VA 013530000\r", 5.0, std::numbers::pi / 2 - std::numbers::pi,
         std::numbers::pi / 2 - 135.5 * kDeg, true, true, true},
        {5, "SD:-00000100,HA:000015000,VA:x\r", -0.01, std::numbers::pi / 2 - 0.25 * kDeg, 0, true, true,
         false},
    };
    CLaserDevice device;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        CLaserShot shot;
        ASSERT_TRUE(FindLaserModel(c.model)->parse(device, c.line, shot));
        EXPECT_EQ(static_cast<bool>(shot.m_DistanceValid), c.distanceValid);
        EXPECT_EQ(static_cast<bool>(shot.m_AzimuthValid), c.azimuthValid);
        EXPECT_EQ(static_cast<bool>(shot.m_InclinationValid), c.inclinationValid);
        if (c.distanceValid)
        {
            EXPECT_NEAR(shot.m_Distance, c.distance, 1e-12);
        }
        if (c.azimuthValid)
        {
            EXPECT_NEAR(shot.m_Azimuth, c.azimuth, 1e-12);
        }
        if (c.inclinationValid)
        {
            EXPECT_NEAR(shot.m_Inclination, c.inclination, 1e-12);
        }
    }
}
