/*
 * Drives the export code in tests without a device: it gives each process a scratch directory,
 * stands in for the program's shell and services, builds a project document from given points and
 * answers message boxes by script. Setting up the scratch root comes first, because device paths
 * are mapped to host files through it; the shell, the project and the path helper therefore each
 * start with it. Exported files are then read back raw or through the command line tools ogrinfo
 * and cs2cs, so results are compared with an independent reading. The services object, the
 * application object and the dialog driver are shared by the whole process, so the helper objects
 * set them up on construction and undo hooks on destruction.
 */
#include "TestPaths.h"
#include "ExportTestUtil.h"

#include "coordsys/GeodeticTransform.h"
#include "core/DevicePath.h"
#include "core/FileApi.h"
#include "foundation/tests/TestFoundationServices.h"
#include "foundation/MessageDialogs.h"
#include "project/ProjectApp.h"
#include "res/FoundationRes.h"
#include "ui/Dialog.h"
#include "ui/TestDriver.h"
#include "ui/WinApp.h"
#include "ui/Wnd.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>
#include <sys/wait.h>
#include <unistd.h>

namespace exptest
{
namespace
{
// Reads the settings from the shell at each call, so a test that changes the shell's coordinate
// format or unit sees it at the next query. With no shell attached the defaults of
// CDisplaySettings apply.
class CDisplayServices : public CTestFoundationServices
{
public:
    CTestShell* shell = nullptr;
    CDisplaySettings GetDisplaySettings() override
    {
        CDisplaySettings d;
        if (shell)
        {
            d.nCoordinateMode = shell->coordFormat;
            d.nDistanceUnit = shell->distanceUnit;
        }
        return d;
    }
    // The grid's unit of the zone the test set up, as the program's services give it.
    double GridUnitMetres() override { return ::GridUnitMetres(); }
};
// One instance serves the process and holds one shell pointer, so keep a single CTestShell alive
// at a time.
CDisplayServices g_Display;
} // namespace

fs::path Root()
{
    // The lambda runs once, on the first call; later calls return the same directory.
    static fs::path root = []
    {
        fs::path r;
        // ORVA_ROOT is read here as a parent directory and later replaced by the process's own
        // one: /tmp/x with process id 42 becomes /tmp/x/export_42. Test programs running side by
        // side thus don't share files.
        if (const char* env = std::getenv("ORVA_ROOT"))
            r = fs::path(env) / ("export_" + std::to_string(::getpid()));
        else
            r = fs::temp_directory_path() / ("orva_export_" + std::to_string(::getpid()));
        // Process ids are reused, so a directory left by an earlier run may carry the same name.
        fs::remove_all(r);
        fs::create_directories(r);
        ::setenv("ORVA_ROOT", r.c_str(), 1);
        // ProjCsBD.BIN beside the program, where the catalogue looks for it.
        wchar_t path[260] = {};
        GetModuleFileName(nullptr, path, 260);
        std::wstring dev(path);
        // Swaps the program's file name for the catalogue's: \Prog\App.exe gives
        // \Prog\ProjCsBD.BIN.
        dev = dev.substr(0, dev.rfind(L'\\')) + L"\\ProjCsBD.BIN";
        fs::path host;
        DevicePath::ToHost(dev.c_str(), host);
        fs::create_directories(host.parent_path());
        // With an error code passed in, a failed copy doesn't throw and the setup goes on.
        std::error_code ec;
        fs::copy_file(ORVA_PROJCSBD, host, fs::copy_options::overwrite_existing, ec);
        fs::create_directories(r / "data");
        return r;
    }();
    return root;
}

fs::path Host(const CString& devicePath)
{
    // Called for its side effect: the root must be in the environment before a path is mapped.
    Root();
    fs::path host;
    DevicePath::ToHost(devicePath, host);
    return host;
}

std::vector<unsigned char> ReadBytes(const fs::path& path)
{
    // A file that can't be opened gives an empty vector, the same as an empty file. Binary mode
    // keeps line endings as written.
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Returns what the command wrote to standard output. The error redirect is appended to the text,
// so in a pipeline it applies to the last stage, whose exit status is also the one tested. Pass
// null for ok if the outcome doesn't matter.
std::string Run(const std::string& command, bool* ok)
{
    std::string out;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
    {
        if (ok)
            *ok = false;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    const int status = pclose(pipe);
    // The exit code has meaning only after a normal exit, so WIFEXITED is tested first; a command
    // ended by a signal counts as failed.
    if (ok)
        *ok = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return out;
}

bool HaveTool(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " > /dev/null 2>&1").c_str()) == 0;
}

// The shell pointer is set before the services are installed, so the first query already finds
// this shell. Each shell starts from UTM zone 33, whatever zone an earlier test chose.
CTestShell::CTestShell()
{
    Root();
    MainWindow();
    g_Display.shell = this;
    SetFoundationServices(&g_Display);
    UseUtmZone(33, false);
}

CTestShell::~CTestShell()
{
    SetFoundationServices(&TestFoundationDefaults());
    g_Display.shell = nullptr;
}

// Starts from the last settings stored whole, then overwrites the parts that live elsewhere:
// format and unit from the shell's own fields, the zone from the global zone choice. A test may
// therefore change those directly, and the stale copies in rest don't matter.
CExportSettings CTestShell::GetSettings()
{
    CExportSettings s = rest;
    s.nCoordSys = coordFormat;
    s.nUnits = distanceUnit;
    int method, sys, datum, zone, hem;
    GetZoneChoice(method, sys, datum, zone, hem);
    s.nZoneMethod = method;
    s.nZoneSys3D = sys;
    s.nZoneHDatum3D = datum;
    s.nZone3D = zone;
    s.nZoneHem = hem;
    return s;
}

CExportSettingSet CTestShell::GetSettingSet()
{
    CExportSettingSet set;
    set.settings = GetSettings();
    set.strOperator = userName;
    set.nAreaUnits = areaUnits;
    set.nBearingStyle = bearingStyle;
    return set;
}

// Applies the set to the shell; with store set it also keeps a copy in stored, where a test can
// look up what was saved and in which order.
void CTestShell::SetSettingSet(const CExportSettingSet& set, bool store)
{
    SetSettings(set.settings);
    userName = set.strOperator;
    areaUnits = set.nAreaUnits;
    bearingStyle = set.nBearingStyle;
    if (store)
        stored.push_back(set);
}

// The inverse of GetSettings: a field that is split out there must be written back here as well,
// or it is lost on the round trip.
void CTestShell::SetSettings(const CExportSettings& s)
{
    rest = s;
    coordFormat = s.nCoordSys;
    distanceUnit = s.nUnits;
    SetZoneChoice(s.nZoneMethod, s.nZoneSys3D, s.nZoneHDatum3D, s.nZone3D, s.nZoneHem);
}

// Changes no file: it notes the arguments for the test to check and returns the answer the test
// has set.
bool CTestShell::RetargetPaths(const CString& configPath, const CString& basemapFolder,
                               const std::vector<CString>& oldPaths, const std::vector<CString>& newPaths,
                               bool colour, bool fast)
{
    retargets.push_back({configPath, basemapFolder, oldPaths, newPaths, colour, fast});
    return retargetAnswer;
}

bool CTestShell::MergeSavedViews(const CString& fromPath, const CString& intoPath)
{
    merges.push_back({fromPath, intoPath});
    // The double appends the extracted views to the existing file.
    std::ofstream(Host(intoPath), std::ios::app) << ReadText(Host(fromPath));
    return true;
}

// Creates the document by the program's own new-document route, with hooks in place of the file
// chooser and message boxes. The chooser hook is dropped straight afterwards, while the message
// hook stays until the destructor.
CTestProject::CTestProject(const std::wstring& name)
{
    Root();
    CProjectApp& app = GetProjectApp();
    app.m_strDataFolder = L"\\data";
    app.m_strBackupFolder = L"\\data";
    app.m_strUserName = L"Tester";
    app.m_Features.DeleteAll();
    path = (L"\\data\\" + name + L".udf").c_str();
    // A file left by an earlier project of the same name would otherwise still be there when the
    // new one is created.
    fs::remove(Host(path));
    const CString chosen = path;
    app.chooseNewProjectFile = [chosen](const CString&, const CString&, CString& out)
    {
        out = chosen;
        return true;
    };
    // The low four bits of the type hold the button set. Zero is a plain OK box and gets 1, which
    // is IDOK; MB_YESNO is 4 and gets IDNO.
    app.messageBox = [](const CString&, UINT type) { return (type & 0x0F) == 0 ? 1 : IDNO; };
    doc.OnNewDocument();
    app.chooseNewProjectFile = nullptr;
}

CTestProject::~CTestProject()
{
    GetProjectApp().messageBox = nullptr;
}

// Logs a feature through the document, point by point. Each point is latitude and longitude in
// degrees, then height. Without points the feature goes straight into the model, and open has no
// effect; otherwise open leaves a line or area without its end record.
CUdfFeatureRecord* CTestProject::Log(const wchar_t* name, int kind,
                                     const std::vector<std::array<double, 3>>& points,
                                     std::vector<CUdfAttributeRecord*> values, bool open,
                                     const std::vector<std::wstring>& pointNames)
{
    CLogFeature f(MakeUdfRecord<CUdfFeatureRecord>());
    f->m_strName = name;
    f->m_nKind = kind;
    for (CUdfAttributeRecord* v : values)
        f->m_Attributes.AddTail(v);
    // Set before and after the points, so that no mode carries over from or into another call.
    doc.m_LogTarget.m_nMode = 0;
    int k = 0;
    for (const auto& p : points)
    {
        CUdfOwner<CUdfPointRecord> pt = MakeUdfRecord<CUdfPointRecord>();
        // Points beyond the given names are numbered by position: with one name given, the second
        // point of Road becomes Road-2.
        if (k < static_cast<int>(pointNames.size()))
            pt->m_strName = pointNames[static_cast<size_t>(k)].c_str();
        else
            pt->m_strName.Format(L"%s-%d", name, k + 1);
        pt->m_dLatitude = p[0] * M_PI / 180.0;
        pt->m_dLongitude = p[1] * M_PI / 180.0;
        pt->m_dHeight = p[2];
        // Points lie one second apart, so times are distinct and rising; the third gets
        // 1284386711.
        pt->m_tTime = 1284386709 + static_cast<std::uint32_t>(k); // 2010-09-13 14:05:09 UTC
        pt->m_nQuality = 2;
        pt->m_nEpochs = 5;
        EXPECT_TRUE(doc.LogPosition(f, std::move(pt), false));
        ++k;
    }
    doc.m_LogTarget.m_nMode = 0;
    if (points.empty())
    {
        // A feature without points goes into the model as it stands; the model owns a copy.
        auto* bare = MakeUdfRecord<CUdfFeatureRecord>(*f.Get()).release();
        // The id is taken before the counter moves on, which keeps LastId in step with features
        // added this way.
        bare->SetId(doc.GetNextFeatureId());
        doc.IncrementNextFeatureId();
        doc.m_Features[bare->GetId()] = bare;
        return bare;
    }
    else if (!open && kind != UDF_KIND_POINT)
        // A point feature was ended with its point.
        if (!f->m_pEndRecord)
            EXPECT_TRUE(doc.EndFeature(f.Get()));
    return f.Get();
}

// The flags are indexed by feature id, not by position, hence the extra slot: with a last id of 3
// there are four flags. Ids with no feature in the document stay 0.
std::vector<BYTE> CTestProject::SelectAll()
{
    std::vector<BYTE> flags(static_cast<size_t>(LastId()) + 1, 0);
    for (const auto& [id, f] : doc.m_Features)
        flags[id.Value()] = 1;
    return flags;
}

int CTestProject::LastId()
{
    return static_cast<int>(doc.GetNextFeatureId().Value()) - 1;
}

// Like the other value makers, returns a bare pointer meant for the values list of Log, which adds
// it to the feature. The value kind must match the field that is filled.
CUdfAttributeRecord* TextValue(const wchar_t* name, const wchar_t* value)
{
    auto* a = new CUdfAttributeRecord;
    a->m_strName = name;
    a->m_nValueKind = UDF_VALUE_TEXT;
    a->m_strValue = value;
    return a;
}

// The value is stored unrounded, with decimals beside it; decimals is narrowed to a WORD, so keep
// it between 0 and 65535.
CUdfAttributeRecord* NumberValue(const wchar_t* name, double value, int decimals)
{
    auto* a = new CUdfAttributeRecord;
    a->m_strName = name;
    a->m_nValueKind = UDF_VALUE_NUMBER;
    a->m_dValue = value;
    a->m_nDecimals = static_cast<WORD>(decimals);
    return a;
}

CUdfAttributeRecord* MenuValue(const wchar_t* name, const wchar_t* item, const wchar_t* sub)
{
    auto* a = new CUdfAttributeRecord;
    a->m_strName = name;
    a->m_nValueKind = UDF_VALUE_MENU;
    a->m_strValue = item;
    a->m_strSubValue = sub;
    return a;
}

CUdfAttributeRecord* DateValue(const wchar_t* name, double value)
{
    auto* a = new CUdfAttributeRecord;
    a->m_strName = name;
    a->m_nValueKind = UDF_VALUE_DATE;
    a->m_dValue = value;
    return a;
}

// The handler captures this object, so it has to be gone from the driver before the object dies;
// the destructor sees to that.
CMessageAnswers::CMessageAnswers()
{
    CTestDriver::Reset();
    CTestDriver::Arm();
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [this](CWnd* box)
        {
            auto* dlg = static_cast<CMessageBoxDlg*>(box);
            shown.emplace_back(dlg->m_strText.GetString());
            // Runs while the box is still open and before an answer is picked, so the callback can
            // still queue one for this box.
            if (onShown)
                onShown(shown.back());
            int answer = IDOK;
            // Plain OK boxes use up no answer. With IDYES queued, an OK box followed by two
            // questions gets IDOK, IDYES and, as the queue is then empty, IDNO.
            if ((dlg->m_nFlags & 0x0F) != 0)
            {
                answer = answers.empty() ? IDNO : answers.front();
                if (!answers.empty())
                    answers.pop_front();
            }
            dlg->EndDialog(answer);
        },
        0);
}

CMessageAnswers::~CMessageAnswers()
{
    CTestDriver::Reset();
}

// Case-sensitive search for a fragment in the text of the boxes shown so far.
bool CMessageAnswers::Shown(const wchar_t* part) const
{
    for (const auto& s : shown)
        if (s.find(part) != std::wstring::npos)
            return true;
    return false;
}
} // namespace exptest

namespace exptest
{
// Flattens the geometry text to its numbers in order: POINT Z (15.5 45 120) gives 15.5, 45, 120.
// Part and ring limits are lost, and the caller must know how many values make up a vertex.
std::vector<double> OgrFeature::Coordinates() const
{
    std::vector<double> out;
    const char* s = wkt.c_str();
    while (*s)
    {
        if ((*s >= '0' && *s <= '9') || *s == '-' || *s == '.')
        {
            char* end = nullptr;
            out.push_back(std::strtod(s, &end));
            s = end;
        }
        else
            ++s;
    }
    return out;
}

// Parses the text report of ogrinfo line by line; which layer and feature are current decides how
// a line is read. An empty result means the command failed or listed no layer. The options go in
// unquoted, so they may hold several arguments.
std::vector<OgrLayer> OgrInfo(const fs::path& file, const std::string& options)
{
    bool ok = false;
    const std::string text = Run("ogrinfo -al -ro " + options + " '" + file.string() + "'", &ok);
    std::vector<OgrLayer> layers;
    if (!ok)
        return layers;
    std::istringstream in(text);
    std::string line;
    // Both point into vectors that may move their elements when they grow, so each is set again
    // right after a push, and feature is cleared when a new layer starts.
    OgrLayer* layer = nullptr;
    OgrFeature* feature = nullptr;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("Layer name: ", 0) == 0)
        {
            layers.push_back({});
            layer = &layers.back();
            layer->name = line.substr(12);
            feature = nullptr;
        }
        else if (!layer)
            continue;
        else if (line.rfind("Geometry: ", 0) == 0)
            layer->geometry = line.substr(10);
        else if (line.rfind("OGRFeature(", 0) == 0)
        {
            layer->features.push_back({});
            feature = &layer->features.back();
        }
        else if (!feature)
        {
            // Before the first feature, a line such as DEPTH: Real (8.2) defines a field. The
            // first space must come after the colon, so a name with a space isn't taken; the
            // prefixes exclude report lines of the same shape.
            const size_t colon = line.find(": ");
            if (colon != std::string::npos && line.find(' ') > colon && line.rfind("INFO", 0) != 0 &&
                line.rfind("Layer ", 0) != 0 && line.rfind("Feature Count", 0) != 0 &&
                line.rfind("Extent", 0) != 0 && line.rfind("Data axis", 0) != 0 &&
                line.rfind("Geometry", 0) != 0)
                layer->fieldDefs.push_back({line.substr(0, colon), line.substr(colon + 2)});
        }
        else if (line.rfind("  ", 0) == 0)
        {
            const size_t eq = line.find(" = ");
            // Searching backwards from the equals sign finds the bracket of the type, even if the
            // name has brackets too: Depth (m) (Real) = 2.5 gives the name Depth (m) and the value
            // 2.5.
            const size_t paren = eq == std::string::npos ? std::string::npos : line.rfind(" (", eq);
            if (eq != std::string::npos && paren != std::string::npos && paren < eq)
                feature->fields[line.substr(2, paren - 2)] = line.substr(eq + 3);
            else if (line.size() > 2 && line[2] >= 'A' && line[2] <= 'Z')
                feature->wkt = line.substr(2);
        }
    }
    return layers;
}

// Projects a WGS84 position with PROJ as a reference for the exporter's own figures. The tool
// reads longitude first, the reverse of the parameter order here. In zone 33, latitude 0 and
// longitude 15 give 500000 and 0. Use e and n only if the result is true.
bool Cs2csUtm(int zone, bool south, double latDeg, double lonDeg, double& e, double& n)
{
    char command[256];
    std::snprintf(command, sizeof command,
                  "echo '%.12f %.12f' | cs2cs -f %%.6f +proj=longlat +datum=WGS84 +to +proj=utm +zone=%d %s "
                  "+datum=WGS84",
                  lonDeg, latDeg, zone, south ? "+south" : "");
    bool ok = false;
    const std::string out = Run(command, &ok);
    return ok && std::sscanf(out.c_str(), "%lf %lf", &e, &n) == 2;
}
} // namespace exptest

namespace exptest
{
// The window is made once and kept for the life of the process. The application's main window
// pointer is set again at each call, which repairs it if a test has changed it.
CWnd& MainWindow()
{
    static CWnd* main = []
    {
        if (!AfxGetApp())
            new CWinApp(L"Orva Export Test");
        auto* w = new CWnd;
        w->CreateEx(0, nullptr, L"Main", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr);
        return w;
    }();
    AfxGetApp()->m_pMainWnd = main;
    if (!AfxGetApp()->m_pszRegistryKey)
        AfxGetApp()->SetRegistryKey(L"Orva Test");
    return *main;
}

std::string SnapshotPath(const char* name)
{
    fs::path dir;
    if (const char* env = std::getenv("ORVA_SNAPSHOT_DIR"))
        dir = env;
    else
    {
        char buf[4096];
        // readlink adds no terminating zero, so the string is built from the returned length. If
        // the link can't be read, the current directory is used.
        const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
        dir = n > 0 ? fs::path(std::string(buf, static_cast<size_t>(n))).parent_path() / "snapshots"
                    : fs::current_path();
    }
    fs::create_directories(dir);
    return (dir / name).string();
}
} // namespace exptest
