// Prepares a demo device root for the program: a small project with point, line and area features
// and attribute values, its feature-code file, a GPS emulation log of a walk through the demo
// area, the "GPSStatus" texts, and a profile that plays the emulation log. Everything is made
// here; nothing is downloaded. Usage: orva_demo_root (the device root is $ORVA_ROOT).
#include "shell/COrvaFieldApp.h"
#include "shell/DemoData.h"
#include "shell/ShellMain.h"

#include "core/FileApi.h"
#include "core/Registry.h"
#include "geometry/CTextFile.h"
#include "logging/CPointTextFile.h"
#include "project/CAttributeDef.h"
#include "project/CFeatureFile.h"
#include "project/CFeatureType.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfAttributeRecord.h"
#include "project/CUdfPointRecord.h"
#include "project/ProjectApp.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace
{
// The demo area: a park near 47.60 N, 122.33 W.
constexpr double kLat0 = 47.6000;
constexpr double kLon0 = -122.3300;
constexpr double kDeg = M_PI / 180.0;
constexpr unsigned kDepthDecimals = 2;

CFeatureType* MakeType(const wchar_t* name, int kind, DWORD colour, const wchar_t* attribute,
                       unsigned attrKind, unsigned decimals = 0)
{
    auto* t = new CFeatureType;
    t->m_strName = name;
    t->m_nKind = kind;
    t->m_crColor = colour;
    auto* a = new CAttributeDef;
    a->m_strName = attribute;
    a->m_nKind = attrKind;
    a->m_nDecimals = decimals;
    t->m_Attributes.push_back(a);
    return t;
}

CUdfAttributeRecord* Value(const wchar_t* name, const wchar_t* text, double number, bool isNumber,
                           unsigned decimals = 0)
{
    auto* v = new CUdfAttributeRecord;
    v->m_strName = name;
    v->m_nValueKind = isNumber ? UDF_VALUE_NUMBER : UDF_VALUE_TEXT;
    v->m_strValue = text;
    v->m_dValue = number;
    v->m_nDecimals = static_cast<WORD>(decimals);
    return v;
}

bool LogFeature(COrvaFieldDoc& doc, const wchar_t* name, int kind, CUdfAttributeRecord* value,
                const std::vector<std::pair<double, double>>& offsetsMetres)
{
    CLogFeature feature(MakeUdfRecord<CUdfFeatureRecord>());
    feature->m_strName = name;
    feature->m_nKind = kind;
    feature->m_Attributes.AddTail(value);
    int n = 0;
    for (const auto& [east, north] : offsetsMetres)
    {
        CUdfOwner<CUdfPointRecord> p = MakeUdfRecord<CUdfPointRecord>();
        p->m_dLatitude = (kLat0 + north / 111320.0) * kDeg;
        p->m_dLongitude = (kLon0 + east / (111320.0 * std::cos(kLat0 * kDeg))) * kDeg;
        p->m_dHeight = 40.0;
        p->m_nEpochs = 1;
        p->m_nQuality = 1;
        p->m_tTime = 1700000000u + static_cast<unsigned>(n);
        p->m_strName.Format(L"%s%d", name, ++n);
        if (!doc.LogPosition(feature, std::move(p), true))
            return false;
    }
    // A point feature was ended with its point.
    return feature->m_pEndRecord || doc.EndFeature(feature.Get());
}

// The demo's way points: a small way-point file in the data folder, written by the program's own
// point text writer (latitude and longitude), that the program loads with the project.
bool WriteDemoWaypoints(const CString& path)
{
    struct Spot
    {
        const wchar_t* name;
        const wchar_t* description;
        double east, north; // metres from the centre of the demo area
    };
    const Spot spots[] = {{L"Gate", L"Park entrance", -60, -45},
                          {L"Bench", L"Bench by the pond", 65, 40},
                          {L"Spring", L"Drinking fountain", -40, 55}};
    CPointTextFile file;
    file.SetCoordinateFormat(0);
    if (!file.Create(path))
        return false;
    bool ok = true;
    for (const Spot& spot : spots)
    {
        const double lat = (kLat0 + spot.north / 111320.0) * kDeg;
        const double lon = (kLon0 + spot.east / (111320.0 * std::cos(kLat0 * kDeg))) * kDeg;
        ok = file.WritePoint(lat, lon, 40.0, spot.name, spot.description, 34) && ok;
    }
    file.Close();
    return ok;
}

// Writes a number under the section of the program's profile that the program reads it from.
void SetProfile(const wchar_t* key, DWORD value, const wchar_t* section = L"Persist")
{
    HKEY k = nullptr;
    const CString path = CString(L"Software\\Kelvanestromveldish\\ORVA Varira\\") + section;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueEx(k, key, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(k);
}

void SetProfileText(const wchar_t* key, const CString& text)
{
    HKEY k = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, L"Software\\Kelvanestromveldish\\ORVA Varira\\Persist", 0, nullptr, 0,
                       KEY_ALL_ACCESS, nullptr, &k, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueEx(k, key, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.GetString()),
                  static_cast<DWORD>((text.GetLength() + 1) * sizeof(TCHAR)));
    RegCloseKey(k);
}
} // namespace

int main()
{
    const CString programFolder = L"\\Program Files\\orvafield\\";
    const CString dataFolder = L"\\Built-in Storage\\ORVA\\";
    ::CreateDirectory(L"\\Program Files", nullptr);
    ::CreateDirectory(programFolder.Left(programFolder.GetLength() - 1), nullptr);
    ::CreateDirectory(L"\\Built-in Storage", nullptr);
    ::CreateDirectory(dataFolder.Left(dataFolder.GetLength() - 1), nullptr);

    // The program's own services, so that the project carries the coordinate system the program
    // sets up (its header then opens without a zone warning).
    InstallShellServices();
    CProjectApp& app = GetProjectApp();
    if (app.initGeodeticParams)
        app.initGeodeticParams();
    app.m_strDataFolder = dataFolder;
    CFeatureFile fea;
    CFeatureTypeMap types;
    types.SetAt(L"TREE", MakeType(L"Tree", 1, 0x00A000, L"Species", ATTR_KIND_TEXT));
    types.SetAt(L"PATH", MakeType(L"Path", 2, 0x0000C0, L"Surface", ATTR_KIND_TEXT));
    // Depths are measured to the centimetre: the attribute keeps two decimals, so that 2.5 m stays
    // 2.5 m on the screen and in exports.
    types.SetAt(L"POND", MakeType(L"Pond", 3, 0xC08000, L"Depth", ATTR_KIND_NUMBER, kDepthDecimals));
    fea.SetFeatures(types);
    fea.SetFeatureOrder({L"Tree", L"Path", L"Pond"});
    if (!fea.Write(dataFolder + L"Demo.fea"))
        std::fprintf(stderr, "orva_demo_root: could not write the feature-code file\n");
    types.DeleteAll();

    app.m_strProjectPath = dataFolder + L"Demo.UDF";
    // The project names its feature-code file, which the program reads when it opens the project.
    app.m_strFeatureFile = L"Demo.fea";
    // And its way-point file, which the program loads with it (written below).
    app.m_strWaypointFile = L"Demo.WAY";
    {
        COrvaFieldDoc doc;
        if (!doc.CreateProjectFile())
        {
            std::fprintf(stderr, "orva_demo_root: could not create the project\n");
            return 1;
        }
        bool ok = LogFeature(doc, L"Tree", 1, Value(L"Species", L"Oak", 0, false), {{-30, 20}});
        ok = ok && LogFeature(doc, L"Tree", 1, Value(L"Species", L"Maple", 0, false), {{35, -25}});
        ok = ok && LogFeature(doc, L"Path", 2, Value(L"Surface", L"Gravel", 0, false),
                              {{-70, -50}, {-20, -10}, {10, 5}, {60, 45}});
        ok = ok && LogFeature(doc, L"Pond", 3, Value(L"Depth", L"", 2.5, true, kDepthDecimals),
                              {{20, 30}, {50, 35}, {55, 60}, {25, 65}, {20, 30}});
        ok = doc.m_UdfFile.Close() && ok;
        if (!ok)
        {
            std::fprintf(stderr, "orva_demo_root: could not write the features\n");
            return 1;
        }
    }
    if (!WriteDemoWaypoints(dataFolder + L"Demo.WAY"))
        std::fprintf(stderr, "orva_demo_root: could not write the way points\n");
    if (!WriteDemoEmulationLog(programFolder + L"Emulation.log", kLat0, kLon0))
        std::fprintf(stderr, "orva_demo_root: could not write the emulation log\n");
    CTextFile status;
    if (status.Open(programFolder + L"GPSStatus", CFile::modeCreate | CFile::modeWrite))
    {
        status.WriteString(L"UDF_SIGNAL_GPS,\"GPS\"");
        status.WriteString(L"UDF_SIGNAL_CORRECTED_GPS,\"DGPS\"");
        status.Close();
    }
    SetProfile(L"Been here", 1);
    SetProfile(L"Emulation", 1);
    // The emulated walk gives uncorrected fixes: the demo logs them.
    SetProfile(L"DgpsOnly", 0);
    SetProfile(L"Large Buttons", 0, L"View");
    SetProfileText(L"F.File", L"Demo.fea");
    SetProfileText(L"W.File", L"Demo.WAY");
    SetProfileText(L"RecvBrand", L"Other");
    RegFlushKey(HKEY_CURRENT_USER);
    std::printf("orva_demo_root: demo project %ls written\n", app.m_strProjectPath.GetString());
    return 0;
}
