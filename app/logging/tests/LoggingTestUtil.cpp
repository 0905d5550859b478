/*
 * Sets up the surroundings in which logging code runs under test and takes them down again. A
 * temporary device root is created during static initialisation and removed at exit.
 * FlatFoundation and FakeApp install themselves as the program's services when built and put the
 * test defaults back when destroyed, so they must outlive the code that uses them. Logging calls
 * go from FakeApp into a real document and its project file, which needs NewProject first. Message
 * boxes are answered through file-wide state that belongs to the living MessageAnswers object.
 */
#include "TestPaths.h"
#include "LoggingTestUtil.h"

#include "logging/CPointTextFile.h"

#include "foundation/MessageDialogs.h"
#include "mapcontrol/MapApp.h"
#include "project/CFeatureType.h"
#include "project/CUdfAttributeRecord.h"
#include "project/CUdfPointRecord.h"
#include "project/ProjectApp.h"
#include "res/FoundationRes.h"

#include "core/Registry.h"
#include "ui/MessageBox.h"
#include "ui/TestDriver.h"
#include "ui/WinApp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>


namespace fs = std::filesystem;

namespace logtest
{
namespace
{
// Owns the temporary folder for the whole run. If mkdtemp fails, a fixed folder name is used
// instead.
struct PrivateRoot
{
    fs::path dir;
    PrivateRoot()
    {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/orva-logging-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        dir = made ? made : "/tmp/orva-logging-test";
        setenv("ORVA_ROOT", dir.c_str(), 1);
        fs::create_directories(dir / "data");
    }
    ~PrivateRoot()
    {
        // The error_code form keeps remove_all from throwing out of a destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};
// A function-local static is built on first use, so initialisers in other source files can call
// Root() whatever their order.
PrivateRoot& TheRoot()
{
    static PrivateRoot root;
    return root;
}
// Exists for its side effect: initialising it builds the root, so ORVA_ROOT is set without waiting
// for a test to call Root().
const bool kRootReady = (TheRoot(), true);

// One registered reply. count is the number of uses left; an entry that starts at 0 or below never
// reaches 0 by counting down, so it stays until the list is cleared.
struct Answer
{
    std::wstring part;
    int button;
    int count;
};
std::vector<Answer> g_Answers;
MessageAnswers* g_Messages = nullptr;

// Run by the test driver on an open message box. It records the text and the tick first, since the
// code below may change the tick, then picks a reply and presses its button.
void AnswerMessageBox(CWnd* modal)
{
    auto* box = dynamic_cast<CMessageBoxDlg*>(modal);
    if (!box)
        return;
    const std::wstring text = box->m_strText.GetString();
    if (g_Messages)
    {
        g_Messages->shown.push_back(text);
        g_Messages->tickedAtOpen.push_back(box->IsDlgButtonChecked(IDC_MSG_DONTASK) == BST_CHECKED);
    }
    // A box that no entry matches gets IDOK, which becomes Yes on a yes/no box.
    int button = IDOK;
    // The earliest registered match wins. The button is copied before the entry may be erased, and
    // the break keeps the erased iterator from being used.
    for (auto it = g_Answers.begin(); it != g_Answers.end(); ++it)
        if (text.find(it->part) != std::wstring::npos)
        {
            button = it->button;
            if (--it->count == 0)
                g_Answers.erase(it);
            break;
        }
    // A negative answer ticks the "don't ask" box first, a plain positive one clears it.
    if (button > 0 && (button & MessageAnswers::kAsOpened))
        button &= ~MessageAnswers::kAsOpened;
    else if (button < 0)
    {
        // The sign only carries the tick: -IDNO, which is -7, ticks the box and then presses 7,
        // No.
        box->CheckDlgButton(IDC_MSG_DONTASK, BST_CHECKED);
        button = -button;
    }
    else
        box->CheckDlgButton(IDC_MSG_DONTASK, BST_UNCHECKED);
    // The low four bits of the flags hold the button set. Replies other than IDYES and IDNO become
    // Yes on a yes/no box and OK on the others.
    const UINT type = box->m_nFlags & 0x0F;
    if (button == IDYES)
        CTestDriver::PressButton(box, IDC_MSG_YES);
    else if (button == IDNO)
        CTestDriver::PressButton(box, IDC_MSG_NO);
    else if (type == MB_YESNO)
        CTestDriver::PressButton(box, IDC_MSG_YES);
    else
        box->SendMessage(WM_COMMAND, IDOK, 0);
}
} // namespace

fs::path Root()
{
    return TheRoot().dir;
}

// Binary mode keeps line ends as they are on disk. A file that cannot be opened reads as an empty
// string.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

fs::path SnapshotDir()
{
    const char* chosen = std::getenv("ORVA_SNAPSHOT_DIR");
    // The environment variable wins over the folder of the same name compiled in as a macro.
    const fs::path folder = chosen ? fs::path(chosen) : fs::path(ORVA_SNAPSHOT_DIR);
    fs::create_directories(folder);
    return folder;
}

// ---------------------------------------------------------------------------------------------

FlatFoundation::FlatFoundation(double lat, double lon) : lat0(lat), lon0(lon)
{
    SetFoundationServices(this);
}

FlatFoundation::~FlatFoundation()
{
    // Puts back the test defaults, not whatever was installed before, so two of these objects
    // should not be nested.
    SetFoundationServices(&TestFoundationDefaults());
}

// With lat0 = 0 and a unit of one metre, a latitude of 0.001 rad gives y = 6371. With US survey
// feet (about 0.3048006 m) the same point gives about 20902.2. The height is passed through
// unscaled.
bool FlatFoundation::LatLonToGrid(double lat, double lon, double height, double& x, double& y, double& z)
{
    // A flat grid in the unit the test sets (metres unless it sets US survey feet).
    x = kEarth * (lon - lon0) * std::cos(lat0) / m_dGridUnitMetres;
    y = kEarth * (lat - lat0) / m_dGridUnitMetres;
    z = height;
    return true;
}

// Undoes LatLonToGrid term by term, so both must change together. It divides by cos(lat0), so the
// origin cannot be at a pole.
bool FlatFoundation::GridToLatLon(double x, double y, double z, double& lat, double& lon, double& height)
{
    lat = lat0 + y * m_dGridUnitMetres / kEarth;
    lon = lon0 + x * m_dGridUnitMetres / (kEarth * std::cos(lat0));
    height = z;
    return true;
}

bool FlatFoundation::ReadWaypoint(const CWaypoint* waypoint, CWaypointFields& fields)
{
    return ReadWaypointFields(waypoint, fields);
}

// The leading :: picks the free function; without it this member would call itself.
void FlatFoundation::ShowMessage(const CString& text, UINT type)
{
    ::ShowMessage(text, type);
}

// ---------------------------------------------------------------------------------------------

bool FakeForm::SaveValues(CUdfFeatureRecord* feature)
{
    // Counted before the saveOk test, so refused saves show up as well. A refusal leaves the
    // feature untouched.
    ++saves;
    if (!saveOk)
        return false;
    for (const auto& [name, value] : values)
    {
        auto* a = new CUdfAttributeRecord;
        a->m_strName = name.c_str();
        a->m_nValueKind = UDF_VALUE_TEXT;
        a->m_strValue = value.c_str();
        // The attribute takes the feature's id as it is now, so the feature must have its id
        // before this call.
        a->SetFeatureId(feature->GetId());
        feature->m_Attributes.AddTail(a);
    }
    return true;
}

// Reuses an existing application object or makes one that stays for the whole run. The window is
// created again if its handle has gone.
CWnd& MainWindow()
{
    static CWinApp* app = AfxGetApp() ? AfxGetApp() : new CWinApp(L"Orva Field");
    static CWnd main;
    if (!main.m_hWnd)
        main.CreateEx(0, nullptr, L"Main", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr);
    app->m_pMainWnd = &main;
    return main;
}

// The project application is shared by the whole process, so its state is emptied here before a
// test starts. The callbacks set below capture this and are cleared in the destructor.
FakeApp::FakeApp()
{
    MainWindow();
    SetLoggingApp(this);
    CProjectApp& app = GetProjectApp();
    app.m_bOpening = false;
    app.m_strDataFolder = L"\\data";
    app.m_strBackupFolder = L"\\data";
    app.m_strFeatureFile.Empty();
    app.m_strWaypointFile.Empty();
    app.m_strProjectPath.Empty();
    app.m_Features.DeleteAll();
    app.m_FeatureOrder.clear();
    app.messageBox = [](const CString& text, UINT type) { return ::ShowMessage(text, type); };
    // The averaging control of the logging dialogs asks and filters as the program's does.
    CMapApp& map = GetMapApp();
    map.showMessage = [](const CString& text, UINT type) { return ::ShowMessage(text, type); };
    map.isDopAcceptable = [this](double hdop, double pdop) { return IsDopAcceptable(hdop, pdop); };
    SetAveraging(1, settings.dgpsOnly);
    app.chooseNewProjectFile = [this](const CString&, const CString&, CString& chosen)
    {
        // Answers the file question with projectPath, so NewProject sets that before it creates
        // the document.
        chosen = projectPath.c_str();
        return true;
    };
    // The side-shot on the flat earth: north by d cos(az), east by d sin(az).
    app.sideshot = [](double& lat, double& lon, double&, double bearing, double distance)
    {
        // A bearing of 0 and a distance of 6371 move the latitude by 0.001 rad and leave the
        // longitude alone.
        const double north = distance * std::cos(bearing);
        const double east = distance * std::sin(bearing);
        lat += north / kEarth;
        // lat has already moved, so the northward step is taken off again to shorten by the cosine
        // of the starting latitude.
        lon += east / (kEarth * std::cos(lat - north / kEarth));
        return true;
    };
    app.formatGeodeticParams = [] { return CString(L"0,0,1,2,3,4,45.3000,-75.0000,9,10,11,12,5,14,17,16,0"); };
}

// dgpsOnly is kept both in the logging settings and in the map's. Setting both here keeps them
// equal.
void FakeApp::SetAveraging(int epochs, bool dgpsOnly)
{
    // The averaging control reads them from the map's settings, as in the program.
    settings.dgpsOnly = dgpsOnly;
    CMapApp& map = GetMapApp();
    map.Settings().m_EpochCount = epochs;
    map.Settings().m_DgpsOnly = dgpsOnly;
    map.Settings().m_GpsNoAvg = false;
}

// Removes the callbacks that point to this object, then the shared waypoints, which are deleted
// here. The document goes before the feature types because its log target can hold a pointer to
// one.
FakeApp::~FakeApp()
{
    SetLoggingApp(&TestLoggingDefaults());
    GetMapApp().showMessage = nullptr;
    GetMapApp().isDopAcceptable = nullptr;
    for (CWaypoint* w : Waypoints())
        delete w;
    Waypoints().clear();
    CProjectApp& app = GetProjectApp();
    app.messageBox = nullptr;
    app.chooseNewProjectFile = nullptr;
    app.sideshot = nullptr;
    app.formatGeodeticParams = nullptr;
    ownedDoc.reset();
    app.m_Features.DeleteAll();
    app.m_FeatureOrder.clear();
}

void FakeApp::NewProject(const std::wstring& name)
{
    projectPath = L"\\data\\" + name + L".udf";
    std::error_code ec;
    // Both spellings are removed because file names can be case-sensitive here. The name is
    // narrowed character by character, so it must be plain ASCII. A missing file is no error.
    fs::remove(Root() / "data" / (std::string(name.begin(), name.end()) + ".UDF"), ec);
    fs::remove(Root() / "data" / (std::string(name.begin(), name.end()) + ".udf"), ec);
    ownedDoc = std::make_unique<COrvaFieldDoc>();
    doc = ownedDoc.get();
    // A failed ASSERT returns from this function only; the calling test carries on.
    ASSERT_TRUE(doc->OnNewDocument());
    ASSERT_TRUE(doc->m_UdfFile.IsOpen());
    // Takes the path the application ended up with, which is the one Reopen has to open.
    projectPath = GetProjectApp().m_strProjectPath.GetString();
}

std::unique_ptr<COrvaFieldDoc> FakeApp::Reopen() const
{
    // The program has one project open at a time: the file is closed before it is read again.
    if (doc && doc->m_UdfFile.IsOpen())
        doc->m_UdfFile.Close();
    auto reopened = std::make_unique<COrvaFieldDoc>();
    if (!reopened->OnOpenDocument(projectPath.c_str()))
        return nullptr;
    return reopened;
}

CFeatureType* FakeApp::AddType(const wchar_t* name, int kind, const std::vector<std::wstring>& attributes)
{
    auto* type = new CFeatureType;
    type->m_strName = name;
    type->m_nKind = kind;
    for (const std::wstring& a : attributes)
    {
        auto* def = new CAttributeDef;
        def->m_strName = a.c_str();
        def->m_nKind = ATTR_KIND_TEXT;
        type->AddAttribute(def);
    }
    // The library finds a type by name and the order list holds the same name, so both are filled
    // together.
    GetProjectApp().m_Features.SetAt(type->m_strName, type);
    GetProjectApp().m_FeatureOrder.push_back(type->m_strName);
    return type;
}

// Mode 2 goes on with the target's own feature. Other modes make a record with the next id, named
// after the target's type, or a plain "PT" point in mode 3 or when no type is set.
CUdfFeatureRecord* FakeApp::CreateLogFeature()
{
    if (!doc)
        return nullptr;
    CLogTarget& target = doc->m_LogTarget;
    if (target.m_nMode == 2)
        return target.m_pFeature;
    auto* feature = new CUdfFeatureRecord;
    feature->SetId(doc->GetNextFeatureId());
    if (target.m_nMode != 3 && target.m_pFeatureType)
    {
        feature->m_strName = target.m_pFeatureType->m_strName;
        feature->m_nKind = target.m_pFeatureType->m_nKind;
    }
    else
    {
        feature->m_strName = L"PT";
        feature->m_nKind = UDF_KIND_POINT;
    }
    return feature;
}

// Copies each attribute under the new feature's id, so later changes to one feature's values leave
// the other's alone.
bool FakeApp::CreateFeatureAttributes(CUdfFeatureRecord* source, CUdfFeatureRecord* feature, CFeatureType*)
{
    if (!source || !feature)
        return false;
    for (POSITION p = source->m_Attributes.GetHeadPosition(); p;)
    {
        auto* value = new CUdfAttributeRecord(*source->m_Attributes.GetNext(p));
        value->SetFeatureId(feature->GetId());
        feature->m_Attributes.AddTail(value);
    }
    return true;
}

CUdfPointRecord* FakeApp::LogPointToFeature(CUdfFeatureRecord* feature, double lat, double lon, double height,
                                            double gpsTime, const CString& name, double stdDev, int epochs,
                                            int quality, bool remember, bool flush, double offsetBearing,
                                            double offsetDistance)
{
    // Recorded before the failure test, so tests also see the calls that were made to fail.
    logs.push_back({lat, lon, height, gpsTime, name.GetString(), stdDev, epochs, quality, remember, flush,
                    offsetBearing, offsetDistance});
    if (failLog || !doc || !feature)
        return nullptr;
    auto* point = new CUdfPointRecord;
    point->m_strName = name;
    // A call without a GPS time gets a fixed one, which keeps the result repeatable.
    point->m_tTime = gpsTime > 0 ? static_cast<std::uint32_t>(gpsTime) : 1000000000u;
    point->m_dLatitude = lat;
    point->m_dLongitude = lon;
    point->m_dHeight = height;
    point->m_dStdDev = stdDev;
    point->m_nEpochs = epochs;
    point->m_nQuality = quality;
    // A distance of 0 stores no offset at all; a negative one counts, since only its size is
    // tested.
    if (std::fabs(offsetDistance) >= 1e-14)
        point->SetOffset(offsetBearing, offsetDistance);
    // Read before LogPosition, so the test further down uses the mode this call started with.
    const int mode = doc->m_LogTarget.m_nMode;
    if (!doc->LogPosition(feature, point, flush))
    {
        delete point;
        return nullptr;
    }
    // As the application's logging: remember makes the feature the most recent one, and a line or
    // area the one the next position goes on.
    if (remember && mode != 3)
        RegisterRecentFeature(feature);
    return point;
}

// Changes the point in place and then the file. If the file update fails, the saved copy is put
// back so that the point keeps its old values. The GPS time is not used.
bool FakeApp::RelocatePoint(CUdfPointRecord* point, double lat, double lon, double height, double, double stdDev,
                            int quality)
{
    ++relocations;
    if (!point || !doc)
        return false;
    const CUdfPointRecord kept(*point);
    point->m_dLatitude = lat;
    point->m_dLongitude = lon;
    point->m_dHeight = height;
    point->m_dStdDev = stdDev;
    point->m_nQuality = quality;
    if (!doc->m_UdfFile.UpdateRecordStatus(point, 0x440, true))
    {
        *point = kept;
        return false;
    }
    return true;
}

std::unique_ptr<IAttributeForm> FakeApp::CreateAttributeForm(CWnd*, const RECT&)
{
    auto form = std::make_unique<FakeForm>();
    if (prepareForm)
        prepareForm(*form);
    // A plain pointer for the test to look at; the caller owns the form, so it is valid only while
    // the caller keeps it.
    lastForm = form.get();
    return form;
}

// Reads what WriteProfileInt stored or a test put into ints; an unknown key gives the caller's
// default.
int FakeApp::GetProfileInt(LPCTSTR key, int def)
{
    const auto it = ints.find(key);
    return it == ints.end() ? def : it->second;
}

CString FakeApp::GetProfileString(LPCTSTR key, LPCTSTR def)
{
    const auto it = strings.find(key);
    return it == strings.end() ? CString(def) : CString(it->second.c_str());
}

// ---------------------------------------------------------------------------------------------

int HintRecorder::Count(UINT hint) const
{
    int n = 0;
    for (const auto& h : hints)
        n += h.first == hint;
    return n;
}

MessageAnswers::MessageAnswers()
{
    g_Messages = this;
    // Answers are file-wide, so a new object starts with none left from an earlier one.
    g_Answers.clear();
    CTestDriver::OnDialog(IDD_MESSAGEBOX, AnswerMessageBox, 0);
}

MessageAnswers::~MessageAnswers()
{
    g_Messages = nullptr;
    g_Answers.clear();
    CTestDriver::Reset();
}

// Entries are tried in the order added, so a narrow text must be registered before a wider one
// that also matches.
void MessageAnswers::Answer(const wchar_t* part, int button, int count)
{
    g_Answers.push_back({part, button, count});
}

// shown and tickedAtOpen are filled together, so one index serves both. A single unticked match
// decides the result.
bool MessageAnswers::OpenedTicked(const wchar_t* part) const
{
    bool any = false;
    for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i].find(part) != std::wstring::npos)
        {
            if (!tickedAtOpen[i])
                return false;
            any = true;
        }
    return any;
}

bool MessageAnswers::Shown(const wchar_t* part) const
{
    for (const auto& m : shown)
        if (m.find(part) != std::wstring::npos)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------

} // namespace logtest
