// Settings storage: the "Persist" and "View" keys of the profile, read once at start-up and
// written at exit and after the Settings dialog. Bools are stored as 0 and 1, reals as "%lf" text.
#include "shell/COrvaFieldApp.h"
#include "shell/ShellSettings.h"

#include "geodetic/Geodetic.h"
#include "gps/CGPSEngine.h"
#include "foundation/NumberHelpers.h"
#include "core/PassOwner.h"
#include "core/Registry.h"

#include <cwchar>

namespace
{
// The two section names are also the stored names in the profile, so changing a literal makes
// every value saved under the old name read as missing, and the defaults come back.
const wchar_t kPersist[] = L"Persist";
const wchar_t kView[] = L"View";

using A = COrvaFieldApp;
// Each row macro fills the fields of a ShellSetting by position: section, key, kind, number
// default, text default, then four accessors in the order bool, int, real, string. Only the
// accessor that matches the kind is set and the other three are null, so a row must be read
// through the accessor of its own kind. The lambdas capture nothing, which lets them convert to
// plain function pointers.
#define B(section, key, def, member)                                                                         \
    {                                                                                                        \
        section, key, SettingKind::Bool, def, nullptr, [](A& a) -> bool& { return a.member; }, nullptr,      \
            nullptr, nullptr                                                                                 \
    }
#define I(section, key, def, member)                                                                         \
    {                                                                                                        \
        section, key, SettingKind::Int, def, nullptr, nullptr, [](A& a) -> int& { return a.member; },        \
            nullptr, nullptr                                                                                 \
    }
// The default of a real is text because the stored value is text too: a missing key hands back
// this string and it goes through the same parsing as a stored one.
#define R(section, key, def, member)                                                                         \
    {                                                                                                        \
        section, key, SettingKind::Real, 0, def, nullptr, nullptr, [](A& a) -> double& { return a.member; }, \
            nullptr                                                                                          \
    }
// A string row has no default parameter; a missing key reads as empty text and overwrites whatever
// the member held before.
#define S(section, key, member)                                                                              \
    {                                                                                                        \
        section, key, SettingKind::String, 0, L"", nullptr, nullptr, nullptr,                                \
            [](A& a) -> CString& { return a.member; }                                                        \
    }

// "Persist" keys read before the "View" section, in their reading order. "BackupDir", "FileDir",
// the zone systems and the emulation keys are handled beside the table.
const ShellSetting kPersistFirst[] = {
    S(kPersist, L"F.File", m_FeatureFile),
    S(kPersist, L"W.File", m_WaypointFile),
    B(kPersist, L"Use Zone File", 0, m_UseZoneFile),
    S(kPersist, L"Z.File", m_ZoneFile),
    I(kPersist, L"ZoneMethod", 0, m_ZoneMethod),
    I(kPersist, L"ZoneHDatum3D", 3, m_ZoneHDatum3D),
    I(kPersist, L"ZoneHDatumNAD", 1, m_ZoneHDatumNAD),
    I(kPersist, L"Zone3D", 0, m_Zone3D),
    I(kPersist, L"ZoneNAD", 0, m_ZoneNAD),
    I(kPersist, L"ZoneHem", 0, m_ZoneHem),
    S(kPersist, L"Op", m_Operator),
    I(kPersist, L"CoordSys", 0, m_CoordSys),
    I(kPersist, L"Units", 0, m_Units),
    I(kPersist, L"AreaUnits", 3, m_AreaUnits),
    I(kPersist, L"BearingStyle", 0, m_BearingStyle),
    B(kPersist, L"NoLaser", 0, m_NoLaser),
    I(kPersist, L"Brand", 0, m_LaserBrand),
    I(kPersist, L"LaserBaud", 4800, m_LaserBaud),
    I(kPersist, L"LaserPort", 1, m_LaserPort),
    I(kPersist, L"RedliningWidth", 3, m_RedliningWidth),
    B(kPersist, L"AskForAttributes", 1, m_AskForAttributes),
    B(kPersist, L"AskForPointName", 1, m_AskForPointName),
    B(kPersist, L"SaveQualityTag", 0, m_SaveQualityTag),
    I(kPersist, L"EpochCount", 1, m_EpochCount),
    I(kPersist, L"AskForLakeDepth", 0, m_AskForLakeDepth),
    B(kPersist, L"DgpsOnly", 1, m_DgpsOnly),
    B(kPersist, L"NoGps", 0, m_NoGps),
    R(kPersist, L"MaxHDOP", L"4.0", m_MaxHdop),
    I(kPersist, L"FilterHdop", 1, m_FilterHdop),
    I(kPersist, L"GpsTimeout", 9, m_GpsTimeout),
    B(kPersist, L"GpsNoAvg", 0, m_GpsNoAvg),
    I(kPersist, L"MinSatsAllowed", 4, m_MinSatsAllowed),
    I(kPersist, L"LogMode", 1, m_LogWith),
    I(kPersist, L"Sound", 0, m_Sound),
    B(kPersist, L"Voice", 1, m_Voice),
    I(kPersist, L"StylusMode", 4, m_StylusMode),
    S(kPersist, L"RecvBrand", m_ReceiverBrand),
    I(kPersist, L"ReceiverPort", 1, m_ReceiverPort),
    R(kPersist, L"AntennaHeight", L"0.0", m_AntennaHeight),
    I(kPersist, L"GgaElevCorrect", 0, m_GgaElevCorrect),
};

// A fresh profile gives a 20-pixel snap distance: the value the application starts with and one
// that the snapping dialog offers (its list runs from 2 to 40).
const ShellSetting kViewKeys[] = {
    B(kView, L"UDF", 1, m_ShowUdf),
    I(kView, L"Font", 10, m_FontSize),
    B(kView, L"Satellites", 0, m_ShowSatellites),
    B(kView, L"Waypoints", 1, m_ShowWaypoints),
    B(kView, L"HyperLinks", 0, m_ShowHyperlinks),
    B(kView, L"Follow Current Location", 0, m_FollowLocation),
    B(kView, L"CoordBox", 1, m_ShowCoordBox),
    B(kView, L"BaseMapLabel", 0, m_ShowBasemapLabels),
    B(kView, L"ZoomBar", 1, m_ShowZoomBar),
    B(kView, L"ModeBar", 1, m_ShowModeBar),
    B(kView, L"Cad", 1, m_ShowCad),
    B(kView, L"OrvaNavTilesTopo", 0, m_NavTilesTopo),
    B(kView, L"OrvaNavTilesAerial", 0, m_NavTilesAerial),
    B(kView, L"EditMovesVertex", 1, m_EditMovesVertex),
    B(kView, L"EditSnapToLoggedPoints", 1, m_EditSnapToLoggedPoints),
    B(kView, L"EditSnapToWaypoints", 1, m_EditSnapToWaypoints),
    B(kView, L"EditSnapToSameFeature", 1, m_EditSnapToSameFeature),
    I(kView, L"EditSnapSnapDistance", 20, m_EditSnapDistance),
    B(kView, L"Large Buttons", 1, m_LargeButtons),
    B(kView, L"Status Line", 1, m_ShowStatusLine),
    B(kView, L"DockedAttr", 0, m_DockedAttr),
    I(kView, L"AttrWinHeight", 4, m_AttrWinHeight),
    I(kView, L"AttrWinWidth", 26, m_AttrWinWidth),
};

// Read after the "View" keys and just before LoadPointSymbols. A setting that depends on the
// symbol list belongs here or earlier, so that its value is in place when the list is loaded.
const ShellSetting kPersistLast[] = {
    I(kPersist, L"StandardPointSymbol", 1, m_StandardPointSymbol),
    I(kPersist, L"StandardWaypointSymbol", 0, m_StandardWaypointSymbol),
    B(kPersist, L"FullMap", 0, m_FullMap),
    B(kPersist, L"WarnFullMapLogInterval", 1, m_WarnFullMapLogInterval),
    B(kPersist, L"AutoBackup", 0, m_AutoBackup),
    B(kPersist, L"UdfOpen", 0, m_UdfOpen),
    B(kPersist, L"LasInt", 0, m_LaserInterval),
    B(kPersist, L"LasBluetooth", 0, m_LaserBluetooth),
    S(kPersist, L"LasBTcode", m_LaserBtCode),
};
#undef B
#undef I
#undef R
#undef S

// Keys that their owners write themselves: read here, never written by SaveSettings.
bool OwnedElsewhere(const ShellSetting& s)
{
    // These three have rows in kViewKeys, so ReadAll fills their members, while WriteAll passes
    // over them. Without this test SaveSettings would put the values read at start-up over newer
    // ones that the owners have written in the meantime.
    return wcscmp(s.key, L"DockedAttr") == 0 || wcscmp(s.key, L"AttrWinHeight") == 0 ||
           wcscmp(s.key, L"AttrWinWidth") == 0;
}

// Fills one member from the profile. The accessor returns a reference into the application object,
// so the assignment changes the member directly. The default applies only when the key is missing;
// a stored 0 or empty text is taken as it is.
void ReadSetting(COrvaFieldApp& app, const ShellSetting& s)
{
    switch (s.kind)
    {
    case SettingKind::Bool:
        // Any number other than 0 counts as true, so a stored 2 reads as true and is written back
        // as 1.
        s.boolValue(app) = app.GetProfileInt(s.section, s.key, s.intDefault) != 0;
        break;
    case SettingKind::Int:
        // GetProfileInt returns an unsigned number; the cast brings a stored negative value back
        // with its sign. No range is checked here, so code that uses such a setting as a position
        // or a divisor has to limit it itself, as the Settings pages do.
        s.intValue(app) = static_cast<int>(app.GetProfileInt(s.section, s.key, s.intDefault));
        break;
    case SettingKind::Real:
    {
        const CString text = app.GetProfileString(s.section, s.key, s.textDefault);
        double v = 0.0;
        int count = 0;
        // Text that does not parse gives 0.0 and not the row's default, which stands in only for a
        // missing key. With no "MaxHDOP" stored, the default text "4.0" is parsed to 4.0.
        s.realValue(app) = ParseDouble(text, v, count) ? v : 0.0;
        break;
    }
    case SettingKind::String:
        s.stringValue(app) = app.GetProfileString(s.section, s.key, s.textDefault);
        break;
    }
}

// The counterpart of ReadSetting: it must store each kind in the form that ReadSetting expects, or
// the value is lost at the next start. A new kind needs a case in both switches.
void WriteSetting(COrvaFieldApp& app, const ShellSetting& s)
{
    switch (s.kind)
    {
    case SettingKind::Bool:
        app.WriteProfileInt(s.section, s.key, s.boolValue(app) ? 1 : 0);
        break;
    case SettingKind::Int:
        app.WriteProfileInt(s.section, s.key, s.intValue(app));
        break;
    case SettingKind::Real:
    {
        CString text;
        // "%lf" writes six decimals: 1.5 is stored as "1.500000", and digits beyond the sixth
        // decimal do not survive a save and a reload.
        text.Format(L"%lf", s.realValue(app));
        app.WriteProfileString(s.section, s.key, text);
        break;
    }
    case SettingKind::String:
        app.WriteProfileString(s.section, s.key, s.stringValue(app));
        break;
    }
}

// The table is taken by reference to an array, so its length is deduced and a new row needs no
// count to be kept up to date. The rows are read in table order.
template <size_t N> void ReadAll(COrvaFieldApp& app, const ShellSetting (&table)[N])
{
    for (const ShellSetting& s : table)
        ReadSetting(app, s);
}

// The keys of the settings a File Export visit puts its own values in (its setting set).
bool SetAsideForAVisit(const wchar_t* key)
{
    // "ZoneSys3D" and "ZoneSysNAD" have no row in the tables; SaveSettings holds them back with
    // its own test of the same flag. A setting added to the visit's set needs its key in this
    // list, or a save during the visit stores the visit's value as the project's.
    for (const wchar_t* k : {L"Op", L"CoordSys", L"Units", L"AreaUnits", L"BearingStyle", L"Use Zone File", L"Z.File",
                             L"ZoneMethod", L"ZoneSys3D", L"ZoneSysNAD", L"ZoneHDatum3D", L"ZoneHDatumNAD", L"Zone3D",
                             L"ZoneNAD", L"ZoneHem"})
        if (wcscmp(k, key) == 0)
            return true;
    // The keys are compared with exact case, so the spelling here has to match the table row
    // letter for letter.
    return false;
}

// Writes a table except for two groups of rows: those written by their owners, and, while the
// project's settings are set aside, those the visit has replaced. For example, during a visit
// "Units" is left alone in the profile while "Sound" is still saved.
template <size_t N> void WriteAll(COrvaFieldApp& app, const ShellSetting (&table)[N])
{
    for (const ShellSetting& s : table)
        if (!OwnedElsewhere(s) && !(app.m_bProjectSettingsAside && SetAsideForAVisit(s.key)))
            WriteSetting(app, s);
}

template <size_t N> void Append(std::vector<ShellSetting>& out, const ShellSetting (&table)[N])
{
    for (const ShellSetting& s : table)
        out.push_back(s);
}
} // namespace

// Gives callers one list of the table-driven settings in the order in which LoadSettings reads
// them. It includes the three rows that SaveSettings leaves out, but not the keys handled by hand,
// such as "BackupDir" or "Emulation". The rows are copies whose section and key pointers refer to
// static text, so the list stays valid for as long as the caller keeps it.
std::vector<ShellSetting> ShellSettingsTable()
{
    std::vector<ShellSetting> all;
    Append(all, kPersistFirst);
    Append(all, kViewKeys);
    Append(all, kPersistLast);
    return all;
}

// Stores the data folder under the current user's registry key, apart from the profile. The return
// value tells whether the folder was stored; LoadSettings and SaveSettings both ignore it, so a
// failure here does not stop a load or a save.
bool COrvaFieldApp::PublishDataFolder(const CString& folder)
{
    HKEY key = nullptr;
    const CString path = CString(L"Software\\") + L"QNV" + L"\\" + L"WendConnect" + L"\\" + L"DataDir";
    DWORD disposition = 0;
    // The call opens the key if it exists and creates it otherwise, so the first run needs no
    // separate step. On failure no handle has been opened and there is nothing to close.
    if (RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition) !=
        ERROR_SUCCESS)
        return false;
    // The size of a REG_SZ value is given in bytes and includes the closing null, hence the + 1.
    // With two-byte characters a folder name of 10 characters takes 22 bytes.
    const DWORD bytes = static_cast<DWORD>((folder.GetLength() + 1) * sizeof(TCHAR));
    const bool ok = RegSetValueEx(key, L"DataDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.GetString()),
                                  bytes) == ERROR_SUCCESS;
    // The handle is closed before the result is returned, whether or not the value could be
    // written.
    RegCloseKey(key);
    return ok;
}

void COrvaFieldApp::LoadSettings()
{
    // The drawing passes read some of these settings (the navigator tiles, the icon symbols), the
    // point symbols and the basemap's fonts: none runs while they are read anew (a script's
    // orva_loadsettings comes at any time).
    CPassPause pause;
    // "Persist", up to the folders.
    m_FeatureFile = GetProfileString(kPersist, L"F.File", L"");
    // Read by hand next to its units so that the two stay together; SaveSettings writes them as a
    // pair as well.
    m_WaypointFile = GetProfileString(kPersist, L"W.File", L"");
    // The way-point file's coordinate format is kept with its name, so that a file marked
    // "Meters" or feet is not read as latitude and longitude after a restart.
    const UINT waypointUnits = GetProfileInt(kPersist, L"W.Units", 0);
    // Only 0 to 3 are accepted. The comparison is made on the unsigned value, so a stored -1
    // arrives as a very large number and falls back to 0 like any other value above 3.
    m_WaypointUnits = waypointUnits <= 3 ? static_cast<int>(waypointUnits) : 0;
    // An empty or missing folder leaves the member as it was, so a folder set before the load
    // survives a fresh profile. The data folder below follows the same rule.
    const CString backup = GetProfileString(kPersist, L"BackupDir", L"");
    if (!backup.IsEmpty())
        m_BackupFolder = backup;
    const CString data = GetProfileString(kPersist, L"FileDir", L"");
    if (!data.IsEmpty())
        m_DataFolder = data;
    // Published after the fallback above has been settled, so the registry gets the folder really
    // in use, even when the profile names none.
    PublishDataFolder(m_DataFolder);
    // The defaults are computed by GetUTMIndex at run time, which is why these two are read here
    // and not from a constant table row. The first argument differs: 1 for the 3D system and 0 for
    // the NAD one.
    m_ZoneSys3D = static_cast<int>(GetProfileInt(kPersist, L"ZoneSys3D", GetUTMIndex(1, true)));
    m_ZoneSysNAD = static_cast<int>(GetProfileInt(kPersist, L"ZoneSysNAD", GetUTMIndex(0, true)));
    ReadAll(*this, kPersistFirst);
    // The default 255 is pure red, since a COLORREF keeps red in its lowest byte.
    m_RedliningColor = static_cast<COLORREF>(GetProfileInt(kPersist, L"RedliningColor", 255));
    m_GpsEngine.m_bEmulate = GetProfileInt(kPersist, L"Emulation", 0) != 0;
    m_GpsEngine.m_EmulationFile = GetProfileString(kPersist, L"EmulFile", L"");

    ReadAll(*this, kViewKeys);

    m_StandardPointSymbol = static_cast<int>(GetProfileInt(kPersist, L"StandardPointSymbol", 1));
    m_StandardWaypointSymbol = static_cast<int>(GetProfileInt(kPersist, L"StandardWaypointSymbol", 0));
    // Raw data logging starts switched off after every load, whatever was running before; its
    // state is not kept in the profile. A script that loads the settings again therefore also
    // switches the log off.
    m_GpsEngine.m_bAttachRawData = false;
    const int interval = static_cast<int>(GetProfileInt(kPersist, L"PostProcessingLogInterval", 5));
    // Values from 1 to 20 are kept and others become 5: a stored 0 or 30 gives 5, a stored 10
    // stays 10.
    m_PostProcessingLogInterval = interval >= 1 && interval <= 20 ? interval : 5;
    EnableRawDataLog(false);
    ReadAll(*this, kPersistLast);
    // After the two standard symbol settings are read (kPersistLast holds them), so that their
    // clamping to the symbol list stands.
    LoadPointSymbols();
    // The hook is optional, hence the test. It runs once the settings above are in place, so the
    // code behind it can rely on them, and before the loaded flag is raised.
    if (ShellServices().loadMemberSettings)
        ShellServices().loadMemberSettings();
    m_bSettingsLoaded = true;
}

// Writes what LoadSettings reads, apart from the rows left out by WriteAll, and can be called
// repeatedly. Keys handled by hand in LoadSettings need a matching line here, because the tables
// do not cover them.
void COrvaFieldApp::SaveSettings()
{
    WriteProfileString(kPersist, L"F.File", m_FeatureFile);
    WriteProfileString(kPersist, L"W.File", m_WaypointFile);
    WriteProfileInt(kPersist, L"W.Units", m_WaypointUnits);
    WriteProfileString(kPersist, L"BackupDir", m_BackupFolder);
    WriteProfileString(kPersist, L"FileDir", m_DataFolder);
    // "AppDir" goes out only: LoadSettings does not read it back.
    WriteProfileString(kPersist, L"AppDir", m_ProgramFolder);
    // Published again on each save, so that a data folder changed since the load reaches the
    // registry as well.
    PublishDataFolder(m_DataFolder);
    // During a File Export visit the project's own values of the visit's keys stay in the profile.
    if (!m_bProjectSettingsAside)
    {
        WriteProfileInt(kPersist, L"ZoneSys3D", m_ZoneSys3D);
        WriteProfileInt(kPersist, L"ZoneSysNAD", m_ZoneSysNAD);
    }
    WriteAll(*this, kPersistFirst);
    // Emulation state and file live in the GPS engine and not in the application object, so they
    // are written from there.
    WriteProfileInt(kPersist, L"Emulation", m_GpsEngine.m_bEmulate ? 1 : 0);
    WriteProfileString(kPersist, L"EmulFile", m_GpsEngine.m_EmulationFile);
    WriteAll(*this, kViewKeys);
    WriteProfileInt(kPersist, L"PostProcessingLogInterval", static_cast<int>(m_PostProcessingLogInterval));
    WriteAll(*this, kPersistLast);
    WriteProfileInt(kPersist, L"RedliningColor", static_cast<int>(m_RedliningColor));
    if (ShellServices().saveMemberSettings)
        ShellServices().saveMemberSettings();
}
