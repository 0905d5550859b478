// Settings storage: the defaults of a fresh profile, every "Persist" and "View" key written and
// read back, the ranges and text forms the settings keep, and a store only its owner can read.
#include "ShellTestUtil.h"

#include "shell/ShellSettings.h"

#include "core/DevicePath.h"
#include "geodetic/Geodetic.h"

#include <vector>

#include <sys/stat.h>

namespace
{
std::string Narrow(const wchar_t* w)
{
    std::string out;
    for (; *w; ++w)
        out.push_back(static_cast<char>(*w));
    return out;
}

struct DefaultCase
{
    const wchar_t* key;
    double value; // bools as 0/1
};

double ValueOf(COrvaFieldApp& app, const ShellSetting& s)
{
    switch (s.kind)
    {
    case SettingKind::Bool:
        return s.boolValue(app) ? 1 : 0;
    case SettingKind::Int:
        return s.intValue(app);
    case SettingKind::Real:
        return s.realValue(app);
    default:
        return 0;
    }
}
} // namespace

TEST_F(ShellFixture, FreshProfileGivesTheDocumentedDefaults)
{
    app->LoadSettings();
    // The defaults as the settings tables give them; the snap distance is the 20 pixels that the
    // application starts with (a stored 1 would snap to nothing).
    const DefaultCase cases[] = {
        {L"AreaUnits", 3},     {L"LaserBaud", 4800},      {L"LaserPort", 1},      {L"RedliningWidth", 3},
        {L"AskForAttributes", 1}, {L"AskForPointName", 1}, {L"SaveQualityTag", 0}, {L"EpochCount", 1},
        {L"DgpsOnly", 1},      {L"NoGps", 0},             {L"MaxHDOP", 4.0},      {L"FilterHdop", 1},
        {L"GpsTimeout", 9},    {L"MinSatsAllowed", 4},    {L"LogMode", 1},        {L"Voice", 1},
        {L"StylusMode", 4},    {L"ReceiverPort", 1},      {L"AntennaHeight", 0},  {L"UDF", 1},
        {L"Font", 10},         {L"Satellites", 0},        {L"Waypoints", 1},      {L"CoordBox", 1},
        {L"ZoomBar", 1},       {L"ModeBar", 1},           {L"EditSnapSnapDistance", 20},
        {L"Large Buttons", 1}, {L"Status Line", 1},       {L"AttrWinHeight", 4},  {L"AttrWinWidth", 26},
        {L"StandardPointSymbol", 1}, {L"WarnFullMapLogInterval", 1}, {L"AutoBackup", 0}, {L"ZoneHDatum3D", 3},
        {L"ZoneHDatumNAD", 1},
    };
    const auto table = ShellSettingsTable();
    for (const DefaultCase& c : cases)
    {
        bool found = false;
        for (const ShellSetting& s : table)
            if (wcscmp(s.key, c.key) == 0)
            {
                found = true;
                EXPECT_DOUBLE_EQ(ValueOf(*app, s), c.value) << Narrow(c.key);
            }
        EXPECT_TRUE(found) << Narrow(c.key);
    }
    EXPECT_EQ(app->m_RedliningColor, 255u);
    EXPECT_EQ(app->m_PostProcessingLogInterval, 5.0);
}

TEST_F(ShellFixture, ANewApplicationStartsFromTheDocumentedZoneSettings)
{
    // The zone settings live with the project and outlive an application object: an earlier one
    // leaves its choice there, which a new application must not start from.
    app->m_ZoneMethod = 1;
    app->m_ZoneSys3D = 5;
    app->m_ZoneSysNAD = 6;
    app->m_ZoneHDatum3D = 7;
    app->m_ZoneHDatumNAD = 8;
    app->m_Zone3D = 33;
    app->m_ZoneNAD = 12;
    auto second = std::make_unique<COrvaFieldApp>();
    struct Case
    {
        const char* member;
        int value;
        int expected;
    };
    // Before the profile is read each method's system is its UTM system.
    const Case cases[] = {
        {"m_ZoneMethod", second->m_ZoneMethod, 0},
        {"m_ZoneSys3D", second->m_ZoneSys3D, GetUTMIndex(1, true)},
        {"m_ZoneSysNAD", second->m_ZoneSysNAD, GetUTMIndex(0, true)},
        {"m_ZoneHDatum3D", second->m_ZoneHDatum3D, 3},
        {"m_ZoneHDatumNAD", second->m_ZoneHDatumNAD, 1},
        {"m_Zone3D", second->m_Zone3D, 0},
        {"m_ZoneNAD", second->m_ZoneNAD, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.member;
}

TEST_F(ShellFixture, EveryKeyIsWrittenAndReadBackEqual)
{
    app->LoadSettings();
    // Values that differ from every default, one per key.
    int n = 0;
    const auto table = ShellSettingsTable();
    for (const ShellSetting& s : table)
    {
        ++n;
        switch (s.kind)
        {
        case SettingKind::Bool:
            s.boolValue(*app) = !s.boolValue(*app);
            break;
        case SettingKind::Int:
            s.intValue(*app) = 1000 + n;
            break;
        case SettingKind::Real:
            s.realValue(*app) = 2.5 + n;
            break;
        case SettingKind::String:
            s.stringValue(*app).Format(L"value %d", n);
            break;
        }
    }
    // What was written, kept apart: the settings the project shares are one value for every
    // application object, so the second one's start would reset them.
    std::vector<double> numbers;
    std::vector<CString> texts;
    for (const ShellSetting& s : table)
    {
        numbers.push_back(ValueOf(*app, s));
        texts.push_back(s.kind == SettingKind::String ? s.stringValue(*app) : CString());
    }
    app->SaveSettings();
    auto second = std::make_unique<COrvaFieldApp>();
    second->SetRegistryKey(L"Kelvanestromveldish");
    second->LoadSettings();
    for (size_t i = 0; i < table.size(); ++i)
    {
        const ShellSetting& s = table[i];
        const std::string key = Narrow(s.key);
        // The attribute window's owner writes these three; the settings storage only reads them.
        if (key == "DockedAttr" || key == "AttrWinHeight" || key == "AttrWinWidth")
            continue;
        if (s.kind == SettingKind::String)
            EXPECT_EQ(s.stringValue(*second), texts[i]) << key;
        else if (s.kind == SettingKind::Real)
            EXPECT_NEAR(ValueOf(*second, s), numbers[i], 1e-6) << key;
        else
            EXPECT_EQ(ValueOf(*second, s), numbers[i]) << key;
    }
}

TEST_F(ShellFixture, RangesAndTextForms)
{
    struct Case
    {
        int stored;
        double expected;
    };
    for (const Case c : {Case{0, 5}, Case{21, 5}, Case{1, 1}, Case{20, 20}})
    {
        app->WriteProfileInt(L"Persist", L"PostProcessingLogInterval", c.stored);
        app->LoadSettings();
        EXPECT_EQ(app->m_PostProcessingLogInterval, c.expected) << c.stored;
    }
    app->WriteProfileString(L"Persist", L"MaxHDOP", L"abc");
    app->LoadSettings();
    EXPECT_EQ(app->m_MaxHdop, 0.0);
    app->m_MaxHdop = 4;
    app->SaveSettings();
    EXPECT_EQ(app->GetProfileString(L"Persist", L"MaxHDOP"), CString(L"4.000000"));
    // An empty "FileDir" keeps the data folder found at start-up.
    app->InitDataFolders();
    const CString folder = app->m_DataFolder;
    app->WriteProfileString(L"Persist", L"FileDir", L"");
    app->LoadSettings();
    EXPECT_EQ(app->m_DataFolder, folder);
}

TEST_F(ShellFixture, TheStoreWithTheLaserCodeIsOwnerOnly)
{
    app->LoadSettings();
    app->m_LaserBtCode = L"1234";
    app->SaveSettings();
    RegFlushKey(HKEY_CURRENT_USER);
    const auto store = DevicePath::Root() / ".registry";
    struct stat st{};
    ASSERT_EQ(stat(store.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << "group or others can read the settings store";
}
