// The raw GPS data logs on real files under a temporary device root: the binary layout of the
// header, epoch and satellite records read back byte by byte, the site lines and raw-data marks of
// the logging hints, the ephemeris lines, the binary message logs, which continue the files they
// find, and the choice of log by receiver class.
#include "RecordingRawLogProject.h"
#include "ProjectRecords.h"

#include "devices/RawDataLogs.h"

#include "foundation/CBroadcastListener.h"
#include "gps/CGPSEngine.h"
#include "gps/GPSMessages.h"
#include "gps/GPSReceiverRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <tuple>

namespace
{
namespace fs = std::filesystem;

// Returns the whole file as raw bytes, with binary mode keeping "\r\n" and zero bytes as they are.
// A file that cannot be opened gives an empty string, so a log that was not written shows up as a
// failed comparison.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Copies the bytes out instead of casting the pointer, because the records are packed: a float
// sits at offset 2 of the header and a double at offset 28 of an epoch. There is no bounds check,
// so the size of the file must be asserted before the first call.
template <class T> T At(const std::string& bytes, size_t offset)
{
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

using FakeProject = CRecordingRawLogProject;

class RawLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the directory's final name over the X characters, so the pattern has to
        // be a writable string of its own.
        std::string pattern = (fs::temp_directory_path() / "orva-rawlog-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        const char* old = std::getenv("ORVA_ROOT");
        // The old value is copied because the pointer from getenv may not survive the setenv
        // below. An unset variable and an empty one are both kept as "", and TearDown unsets the
        // variable for either.
        oldRoot = old ? old : "";
        setenv("ORVA_ROOT", root.c_str(), 1);
    }
    void TearDown() override
    {
        if (oldRoot.empty())
            unsetenv("ORVA_ROOT");
        else
            setenv("ORVA_ROOT", oldRoot.c_str(), 1);
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
    std::string oldRoot;
    FakeProject project;
};

// Builds an epoch whose fields differ from one another, so a field written at the wrong offset
// shows up when the file is read back. The corrected time is a quarter of a second before the
// epoch time: 324000.75 gives 324000.5. The satellite count is not checked against the size of the
// array.
CGPSDataRaw Epoch(double tow, int satellites)
{
    CGPSDataRaw raw;
    raw.m_dEpochTime = tow;
    raw.m_dCorrectedTime = tow - 0.25;
    raw.m_dClockOffset = 75000.5;
    raw.m_dClockDrift = -1.5;
    raw.m_nWeek = 1454;
    raw.m_dLatitude = 20.6293353;
    raw.m_dLongitude = -87.0678955;
    raw.m_dHeight = 12.75;
    raw.m_dReserved = 0.5;
    raw.m_bPositionValid = true;
    raw.m_nSatellites = satellites;
    for (int i = 0; i < satellites; ++i)
    {
        CGPSSatelliteDataRaw& s = raw.m_Satellites[i];
        // Five satellites get the numbers 3, 7, 11, 15 and 19.
        s.m_nPRN = 3 + i * 4;
        s.m_nTimeTag = i == 0 ? 400 : 40 + i; // a quality above 255 is written as 255
        s.m_dPseudorange = 20000000.0 + i * 1234.5;
        s.m_dCarrierPhase = 1e6 + i;
        s.m_dDoppler = -1000.25 * (i + 1);
        s.m_dReserved1 = i * 0.5;
        s.m_dReserved2 = -i * 0.5;
        s.m_bValid = true;
    }
    return raw;
}
} // namespace

TEST(RawLogNames, TextFilesTakeTheNameWithoutItsExtension)
{
    // The last two rows have a dot in the folder name. Cutting at the last dot of the whole path
    // would turn "\My Data.v2\site1" into "\My Data.EPP", so only a dot after the last backslash
    // may count as the start of an extension.
    const struct
    {
        const wchar_t *log, *epp, *sta;
    } cases[] = {{L"site1.gpb", L"site1.EPP", L"site1.STA"},
                 {L"site1", L"site1.EPP", L"site1.STA"},
                 {L"\\My Data.v2\\site1.GPB", L"\\My Data.v2\\site1.EPP", L"\\My Data.v2\\site1.STA"},
                 {L"\\My Data.v2\\site1", L"\\My Data.v2\\site1.EPP", L"\\My Data.v2\\site1.STA"}};
    for (const auto& c : cases)
    {
        CString epp, sta;
        CRawDataLog::TextFileNames(c.log, epp, sta);
        EXPECT_EQ(epp, CString(c.epp));
        EXPECT_EQ(sta, CString(c.sta));
    }
}

TEST_F(RawLogTest, EpochsSitesMarksAndEphemeridesAreWrittenAsLaidOut)
{
    CRawDataLog log(nullptr, project);
    // The extension is given in lower case and comes back as .GPB, which is also the name the file
    // is read under below.
    log.SetFilename(L"\\site1.gpb");
    EXPECT_EQ(log.GetFilename(), CString(L"\\site1.GPB"));
    log.SetLogInterval(1.0);
    log.SetAntennaHeight(1.8);
    EXPECT_FALSE(log.StartLogging()) << "not enabled: not ready";
    log.Enable(true);
    ASSERT_TRUE(log.StartLogging());
    ASSERT_TRUE(log.IsLogging());

    CGPSDataRaw first = Epoch(324000.75, 5);
    // The epoch travels as a pointer inside the LPARAM, so the object has to stay alive for the
    // whole broadcast.
    BroadcastUpdate(23, reinterpret_cast<LPARAM>(&first)); // outside a site, nothing marked: flag 1
    BroadcastUpdate(26, 0);                                // the Log dialog opens a site
    CGPSDataRaw second = Epoch(324001.75, 4);
    BroadcastUpdate(23, reinterpret_cast<LPARAM>(&second));
    CGPSDataRaw few = Epoch(324002.75, 3); // written, not counted
    BroadcastUpdate(23, reinterpret_cast<LPARAM>(&few));
    // The open site has one counted epoch: the five-satellite epoch came before the site was
    // opened, the second has four satellites, and three satellites are too few to count.
    EXPECT_EQ(log.GetEpochCount(), 1);
    // The arguments are the feature id and the point id, which come back as T4 and POINT*9 in the
    // site lines. The record belongs to the test and is freed once the broadcast has returned.
    const LPARAM point = MakePointRecord(4, 9);
    BroadcastUpdate(17, point); // a point logged: the site is marked
    FreePointRecord(point);
    EXPECT_FALSE(log.IsOccupying());
    CGPSDataRaw after = Epoch(324003.75, 4); // outside a site after a point: flag 3
    BroadcastUpdate(23, reinterpret_cast<LPARAM>(&after));
    BroadcastUpdate(26, 0);
    // Closing the site through hint 27 still writes a site line, but with -1 in place of both ids,
    // and the project gets no mark.
    BroadcastUpdate(27, 0); // opened and closed without logging: -1, -1 and no mark
    BroadcastUpdate(26, 0);
    const LPARAM feature = MakeFeatureWithPoint(6, 15, 0);
    BroadcastUpdate(16, feature); // a new feature: its site is its first point's
    FreeFeatureRecord(feature);
    BroadcastUpdate(26, 0);
    const LPARAM older = MakePointRecord(2, 16);
    BroadcastUpdate(17, older); // a point added to an older open line: that line's id
    FreePointRecord(older);
    BroadcastUpdate(26, 0);
    // Hints that do not announce a point logged at the receiver: an edit of an old feature (a
    // moved vertex) and a laser target. The site stays open and nothing is filed for them; the
    // dialog then closes it unlogged.
    const LPARAM edited = MakeFeatureWithPoint(3, 20, 0, false);
    // The record is built with false as its last argument, which is what sets it apart from the
    // new feature sent above. If the log took it for a new point, the site would close here and a
    // mark for 3 and 20 would appear in the list below.
    BroadcastUpdate(16, edited);
    FreeFeatureRecord(edited);
    const LPARAM laser = MakePointRecord(3, 21, false);
    BroadcastUpdate(17, laser);
    FreePointRecord(laser);
    EXPECT_TRUE(log.IsOccupying());
    // This closes the site that both ignored hints left open and gives the fifth and last site
    // line, again with -1.
    BroadcastUpdate(27, 0);

    CGPSDataEphemeris ephemeris;
    ephemeris.m_nPRN = 5;
    ephemeris.m_nWeek = 1454;
    ephemeris.m_lTow = 324000;
    ephemeris.m_dTgd = -1.1641532e-08;
    ephemeris.m_lIodc = 77;
    ephemeris.m_lToc = 331200;
    ephemeris.m_dM0 = 0.5; // semicircles
    ephemeris.m_dE = 0.0123;
    ephemeris.m_dRootA = 5153.6;
    BroadcastUpdate(24, reinterpret_cast<LPARAM>(&ephemeris));
    CGPSDataEphemeris stray = ephemeris;
    stray.m_nPRN = 40; // no such satellite number
    BroadcastUpdate(24, reinterpret_cast<LPARAM>(&stray));
    // Only the ephemeris of satellite 5 counts; the copy numbered 40 is dropped.
    EXPECT_EQ(log.GetEphemerisCount(), 1);
    // The epoch count belongs to the current site, not to the whole log: four epochs are in the
    // file, but none arrived after the last site was opened.
    EXPECT_EQ(log.GetStatusString(), CString(L"Epochs: 0, Ephemeris: 1, Time: 0 min."));
    // Logging stops before any file is read back, so the comparisons see the finished files.
    ASSERT_TRUE(log.StopLogging());
    EXPECT_FALSE(log.IsLogging());

    const std::string gpb = ReadFile(root / "site1.GPB");
    // Start of each epoch: a 202-byte header, then 68 bytes per epoch and 44 per satellite before
    // it. With 5, 4 and 3 satellites in the first three epochs this gives 202, 490, 734 and 934.
    // The last epoch has 4 satellites and ends at 1178, the size asserted next.
    const size_t epochs[] = {202, 202 + 68 + 5 * 44, 202 + 2 * 68 + 9 * 44, 202 + 3 * 68 + 12 * 44};
    ASSERT_EQ(gpb.size(), 202 + 4 * 68 + 16 * 44u) << "header and records only";
    // Header.
    EXPECT_EQ(At<std::uint16_t>(gpb, 0), 202);
    EXPECT_EQ(At<float>(gpb, 2), 1.01f);
    EXPECT_EQ(gpb[6], 0);
    EXPECT_EQ(gpb[7], 12);
    // These fields are held to ranges only, so the result does not depend on the day the test
    // runs.
    EXPECT_GE(At<std::uint16_t>(gpb, 8), 1);
    EXPECT_LE(At<std::uint16_t>(gpb, 8), 12);
    EXPECT_GE(At<std::uint16_t>(gpb, 12), 2020);
    // The log interval set before logging started.
    EXPECT_EQ(At<float>(gpb, 20), 1.0f);
    // The rest of the header, from byte 24 to its end at 202, has to be zero.
    EXPECT_EQ(gpb.substr(24, 178), std::string(178, '\0'));
    // Epochs: length, satellites, flag; the first epoch's fields and satellites in full.
    const int satellites[] = {5, 4, 3, 4};
    // A site being open does not change the flag: the second and third epochs lie inside one and
    // still carry 1. Only the epoch after the logged point carries 3.
    const int flags[] = {1, 1, 1, 3};
    for (int e = 0; e < 4; ++e)
    {
        const size_t at = epochs[e];
        EXPECT_EQ(At<std::uint16_t>(gpb, at), 68) << e;
        EXPECT_EQ(gpb[at + 2], satellites[e]) << e;
        EXPECT_EQ(gpb[at + 3], flags[e]) << e;
    }
    const size_t e0 = epochs[0];
    EXPECT_EQ(At<float>(gpb, e0 + 4), 1.8f) << "the log's antenna height wins when above 0";
    EXPECT_EQ(At<double>(gpb, e0 + 8), 20.6293353);
    EXPECT_EQ(At<double>(gpb, e0 + 16), -87.0678955);
    // The height is stored as a float between doubles, so the epoch time that follows starts at 28
    // and not at 32.
    EXPECT_EQ(At<float>(gpb, e0 + 24), 12.75f);
    EXPECT_EQ(At<double>(gpb, e0 + 28), 324000.75);
    EXPECT_EQ(At<double>(gpb, e0 + 36), 324000.5);
    EXPECT_EQ(At<double>(gpb, e0 + 44), 75000.5);
    EXPECT_EQ(At<double>(gpb, e0 + 52), -1.5);
    EXPECT_EQ(At<std::uint16_t>(gpb, e0 + 60), 1454);
    // Six zero bytes fill the record from 62 up to its length of 68.
    EXPECT_EQ(gpb.substr(e0 + 62, 6), std::string(6, '\0'));
    for (int i = 0; i < 5; ++i)
    {
        const size_t s = e0 + 68 + i * 44;
        EXPECT_EQ(At<std::uint16_t>(gpb, s), 44);
        EXPECT_EQ(static_cast<unsigned char>(gpb[s + 2]), 3 + i * 4);
        // The cast to unsigned char is needed because 255 in a signed char would compare as -1.
        // The first satellite's 400 is capped at 255, while the others keep 41 to 44.
        EXPECT_EQ(static_cast<unsigned char>(gpb[s + 3]), i == 0 ? 255 : 40 + i);
        EXPECT_EQ(At<double>(gpb, s + 4), 20000000.0 + i * 1234.5);
        EXPECT_EQ(At<double>(gpb, s + 12), 1e6 + i);
        EXPECT_EQ(At<double>(gpb, s + 20), -1000.25 * (i + 1));
        EXPECT_EQ(At<double>(gpb, s + 28), i * 0.5);
        EXPECT_EQ(At<double>(gpb, s + 36), -i * 0.5);
    }

    // The second field is the time of the latest epoch in whole seconds, cut off and not rounded:
    // 324003.75 gives 324003. The first line has 324002 because the three-satellite epoch, though
    // not counted, was the latest one when the point was logged.
    EXPECT_EQ(ReadFile(root / "site1.STA"), "STA: *324002*#T4*1.800000*POINT*9\r\n"
                                            "STA: *324003*#T-1*1.800000*POINT*-1\r\n"
                                            "STA: *324003*#T6*1.800000*POINT*15\r\n"
                                            "STA: *324003*#T2*1.800000*POINT*16\r\n"
                                            "STA: *324003*#T-1*1.800000*POINT*-1\r\n");
    // Each site that logged a point is filed under that point's ids; the cancelled one is not.
    using Mark = std::tuple<std::wstring, DWORD, DWORD, DWORD, DWORD>;
    // Five site lines lead to three marks, each holding the name, feature id, point id, whole
    // second and week.
    EXPECT_EQ(project.marks,
              (std::vector<Mark>{
                  {L"T", 4, 9, 324002, 1454}, {L"T", 6, 15, 324003, 1454}, {L"T", 2, 16, 324003, 1454}}));

    const std::string epp = ReadFile(root / "site1.EPP");
    EXPECT_EQ(epp.substr(0, epp.find("\r\n") + 2), "5 1454 324000 -1.16415320e-08 77 331200\r\n");
    // The angle is given as 0.5 semicircles and written in radians: 0.5 times pi is
    // 1.5707963267949. Searching with the line end attached also pins the value to the end of its
    // line.
    EXPECT_NE(epp.find("1.57079632679490e+00\r\n"), std::string::npos) << "mean anomaly times pi";
    int lines = 0;
    for (size_t at = epp.find("\r\n"); at != std::string::npos; at = epp.find("\r\n", at + 2))
        ++lines;
    // One ephemeris takes six lines, so the rejected one would have shown up here as extra lines.
    EXPECT_EQ(lines, 6);
}

TEST_F(RawLogTest, BinaryMessageLogsAppendWordsAndDecodeTheWeekAndTime)
{
    // The stream is a temporary, so it is closed and its text is on disk before the log opens the
    // same file.
    std::ofstream(root / "run.AXS", std::ios::binary) << "old";
    CAxsDataLog axs(nullptr, project);
    axs.SetFilename(L"\\run");
    axs.Enable(true);
    ASSERT_TRUE(axs.StartLogging());
    CGPSBinaryMessage shortMessage;
    // The words hold 96 and 1460 at the same places as the longer message below, so only the
    // length can keep the week from being taken. The message is still written to the file.
    shortMessage.m_Words = {1, 2, 96, 4, 5, 1460, 0, 0, 0, 0}; // 10 words: not decoded
    BroadcastUpdate(30, reinterpret_cast<LPARAM>(&shortMessage));
    EXPECT_EQ(axs.m_dWeek, 0);
    CGPSBinaryMessage message;
    const double time = 345600.5;
    std::uint64_t bits;
    // The time is a double split into four 16-bit words, lowest first, at indexes 6 to 9. The week
    // is the word at index 5.
    std::memcpy(&bits, &time, 8);
    message.m_Words = {0x2424,
                       0x4249,
                       96,
                       0,
                       0,
                       1460,
                       static_cast<WORD>(bits),
                       static_cast<WORD>(bits >> 16),
                       static_cast<WORD>(bits >> 32),
                       static_cast<WORD>(bits >> 48),
                       0xBEEF};
    BroadcastUpdate(30, reinterpret_cast<LPARAM>(&message));
    EXPECT_EQ(axs.m_dWeek, 1460);
    EXPECT_EQ(axs.m_dTime, time);
    const LPARAM moved = MakeFeatureWithPoint(5, 7, 0, false);
    BroadcastUpdate(16, moved); // a moved vertex of an old line: no mark
    FreeFeatureRecord(moved);
    const LPARAM point = MakePointRecord(2, 3);
    // This log marks a point on hint 33. The mark takes its time and week from the last decoded
    // message, so 345600.5 becomes 345600 in week 1460.
    BroadcastUpdate(33, point);
    FreePointRecord(point);
    axs.StopLogging();
    const std::string bytes = ReadFile(root / "run.AXS");
    // Three old bytes, then 10 words of the short message and 11 of the long one at two bytes
    // each: 3 + 42 = 45.
    ASSERT_EQ(bytes.size(), 3 + 21 * 2u) << "the binary logs continue their file";
    EXPECT_EQ(bytes.substr(0, 3), "old");
    EXPECT_EQ(At<std::uint16_t>(bytes, 3 + 2 * 2), 96);
    // Word 20 is the last one written, the eleventh of the second message.
    EXPECT_EQ(At<std::uint16_t>(bytes, 3 + 20 * 2), 0xBEEF);
    ASSERT_EQ(project.marks.size(), 1u);
    EXPECT_EQ(project.marks[0],
              std::make_tuple(std::wstring(L"T"), DWORD(2), DWORD(3), DWORD(345600), DWORD(1460)));

    // This log is built without a project and starts without a call to Enable, unlike the other
    // two.
    CBinDataLog bin(nullptr);
    bin.SetFilename(L"\\run");
    EXPECT_EQ(bin.GetFilename(), CString(L"\\run.BIN"));
    ASSERT_TRUE(bin.StartLogging());
    BroadcastUpdate(30, reinterpret_cast<LPARAM>(&message));
    bin.StopLogging();
    // Only the one message sent while this log was running is in its file: 11 words, 22 bytes.
    EXPECT_EQ(ReadFile(root / "run.BIN").size(), 11 * 2u);
}

TEST(RawLogChoice, LogByReceiverClass)
{
    FakeProject project;
    int count = 0;
    const GpsReceiverFactory* table = GpsReceiverTable(count);
    const struct
    {
        const wchar_t* receiver;
        const char* log; // "" for none
    } cases[] = {{L"Ashtech", "gpb"},        {L"CSI", "gpb"},       {L"Racal", "gpb"},
                 {L"Zelkor Vundra3", "axs"}, {L"CSI - MAX", "axs"}, {L"MRV4180 TQ", "bin"},
                 {L"Garmin 17-N", ""},       {L"Other", ""}};
    for (const auto& c : cases)
    {
        std::unique_ptr<CGPSReceiver> receiver;
        // The receiver is created through its table entry, so the test depends on the registered
        // name as well as on the class behind it. A name missing from the table leaves the pointer
        // null and stops at the assertion.
        for (int i = 0; i < count; ++i)
            if (std::wstring(table[i].name) == c.receiver)
                receiver.reset(table[i].create());
        ASSERT_TRUE(receiver) << "no receiver class";
        // The caller owns the returned log. It is declared after the receiver and therefore
        // destroyed before it.
        std::unique_ptr<CDataLog> log(CreateRawDataLog(receiver.get(), nullptr, project));
        // A log of some other class gives "?", which matches no row, so it cannot pass for "no
        // log".
        const std::string kind = !log                                    ? ""
                                 : dynamic_cast<CRawDataLog*>(log.get()) ? "gpb"
                                 : dynamic_cast<CAxsDataLog*>(log.get()) ? "axs"
                                 : dynamic_cast<CBinDataLog*>(log.get()) ? "bin"
                                                                         : "?";
        EXPECT_EQ(kind, c.log);
    }
    // Without a receiver there is no log, the same answer as for a receiver that has none.
    EXPECT_EQ(CreateRawDataLog(nullptr, nullptr, project), nullptr);
}
