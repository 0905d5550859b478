/*
 * Supplies the shared setup for the project tests: a fixture that resets the application object
 * and replaces its dialogs with scripted ones, and helpers that build and move records. Message
 * boxes are recorded in messages and take their replies from answers, while chosenName stands in
 * for the file dialog. The application and its hooks outlive each fixture, so the constructor sets
 * them and the destructor clears them again.
 */
#include "DocTestUtil.h"

#include "project/ProjectServices.h"

#include <filesystem>

namespace doctest
{
AppFixture::AppFixture()
{
    CProjectApp& app = GetProjectApp();
    // Every test starts with empty data and backup folders: a case run after another in one
    // process (the device root is the process's) finds nothing the other left there.
    for (const char* folder : {"data", "backup"})
    {
        std::filesystem::remove_all(projtest::HostPath(folder));
        std::filesystem::create_directories(projtest::HostPath(folder));
    }
    app.m_bOpening = false;
    app.m_strDataFolder = L"\\data";
    app.m_strBackupFolder = L"\\backup";
    app.m_strFeatureFile.Empty();
    app.m_strWaypointFile.Empty();
    app.m_strZoneFile.Empty();
    app.m_bZoneFileInUse = false;
    app.m_strProjectPath.Empty();
    app.m_strUserName = L"Tester";
    app.m_strBasemapConfig.Empty();
    app.m_MapBox.Invalidate();
    app.m_Features.DeleteAll();
    app.m_FeatureOrder.clear();
    app.m_Units.clear();
    app.m_bAskForAttributes = true;
    app.messageBox = [this](const CString& text, UINT type)
    {
        messages.emplace_back(static_cast<LPCTSTR>(text));
        // The low four bits select the buttons. A plain OK box returns 1 and uses up no scripted
        // answer.
        if ((type & 0x0F) == MB_OK)
            return 1;
        // Once the script runs out, every question is answered No.
        if (answers.empty())
            return IDNO;
        const int a = answers.front();
        answers.pop_front();
        return a;
    };
    app.chooseNewProjectFile = [this](const CString&, const CString&, CString& chosen)
    {
        // An empty name acts as a cancelled dialog.
        if (chosenName.empty())
            return false;
        chosen = chosenName.c_str();
        return true;
    };
    // A side-shot that moves north by the distance in micro-radians, so that tests can see an
    // offset applied once or twice.
    app.sideshot = [](double& lat, double&, double&, double, double distance)
    {
        // A distance of 5 adds 0.000005 to the latitude; applied twice it adds 0.00001.
        lat += distance * 1e-6;
        return true;
    };
    // A geodetic parameter text as the coordinate-system component writes it: method 0, UTM zone
    // index 5, zone numbers 17 and 0.
    app.formatGeodeticParams = []
    { return CString(L"0,0,1,2,3,4,45.3000,-75.0000,9,10,11,12,5,14,17,16,0"); };
    // Waits return at once, so retries and delays cost the tests no time.
    GetProjectServices().sleep = [](DWORD) {};
}

AppFixture::~AppFixture()
{
    CProjectApp& app = GetProjectApp();
    // The lambdas for messages and file choice hold this fixture's address, so they must not
    // outlive it.
    app.messageBox = nullptr;
    app.chooseNewProjectFile = nullptr;
    app.sideshot = nullptr;
    app.relocatePoint = nullptr;
    app.zoneIndex = nullptr;
    app.formatGeodeticParams = nullptr;
    app.openDocument = nullptr;
    app.openHyperlink = nullptr;
    app.m_Features.DeleteAll();
    // An empty hook brings back the real Sleep.
    GetProjectServices().sleep = nullptr;
}

// Looks for part anywhere in any message recorded so far; case matters.
bool AppFixture::Shown(const wchar_t* part) const
{
    for (const auto& m : messages)
        if (m.find(part) != std::wstring::npos)
            return true;
    return false;
}

// Scripts the file dialog's answer, removes a project of that name left from before, then has the
// document create it. The name is narrowed one character at a time, so it should be plain ASCII.
void AppFixture::NewProject(COrvaFieldDoc& doc, const std::wstring& name)
{
    chosenName = L"\\data\\" + name + L".udf";
    std::filesystem::remove(projtest::HostPath("data/" + std::string(name.begin(), name.end()) + ".UDF"));
    doc.OnNewDocument();
}

// Builds a feature with one text attribute per pair, in the order given. It is allocated with new
// and returned as a raw pointer, so the caller must hand it on or delete it.
CUdfFeatureRecord* MakeFeature(const wchar_t* name, int kind,
                               const std::vector<std::pair<std::wstring, std::wstring>>& values)
{
    auto* f = new CUdfFeatureRecord;
    f->m_strName = name;
    f->m_nKind = kind;
    for (const auto& [n, v] : values)
    {
        auto* a = new CUdfAttributeRecord;
        a->m_strName = n.c_str();
        a->m_nValueKind = UDF_VALUE_TEXT;
        a->m_strValue = v.c_str();
        f->m_Attributes.AddTail(a);
    }
    return f;
}

// Leaves the ids and the remaining fields as the record's constructor set them.
CUdfPointRecord* MakePoint(const wchar_t* name, double lat, double lon, std::uint32_t time)
{
    auto* p = new CUdfPointRecord;
    p->m_strName = name;
    p->m_dLatitude = lat;
    p->m_dLongitude = lon;
    p->m_tTime = time;
    p->m_nQuality = UDF_SIGNAL_GPS;
    return p;
}

// Works on a copy of the observation, so the point itself does not change; the offsets are added
// to its coordinates.
CPointObservation Moved(const CUdfPointRecord& point, double dLat, double dLon)
{
    CPointObservation to = CPointObservation::Of(point);
    to.latitude += dLat;
    to.longitude += dLon;
    // As the program's relocation makes it: manual, at another time.
    to.quality = 4;
    // Quality 4 is the code whose built-in text is "MANUAL".
    to.stdDev = 0.0;
    to.time += 3600;
    return to;
}

bool RelocatePoint(COrvaFieldDoc& doc, CUdfPointRecord* point, const CPointObservation& to)
{
    if (!point)
        return false;
    // The record is changed in memory before the file is updated, so a full copy is needed to undo
    // the change if that update fails.
    const CUdfPointRecord kept(*point);
    point->m_dLatitude = to.latitude;
    point->m_dLongitude = to.longitude;
    point->m_dHeight = to.height;
    point->m_dStdDev = to.stdDev;
    point->m_nQuality = to.quality;
    point->m_tTime = to.time;
    if (doc.m_UdfFile.UpdateRecordStatus(point, 0x440, true))
        return true;
    *point = kept;
    return false;
}

std::vector<std::uint32_t> PointIds(const CUdfFeatureRecord* feature)
{
    std::vector<std::uint32_t> ids;
    if (feature)
        for (POSITION p = feature->m_Points.GetHeadPosition(); p;)
            ids.push_back(feature->m_Points.GetNext(p)->m_nPointId);
    return ids;
}
} // namespace doctest
