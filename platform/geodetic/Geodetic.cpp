// The geodetic library on PROJ: the index lists and the transformation between them.
#include "geodetic/Geodetic.h"

#include "core/DevicePath.h"
#include "ui/Controls.h"

#include <proj.h>
#include <proj_experimental.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
enum class Kind
{
    Geographic,
    Utm,
    StatePlane27,
    StatePlane83,
    Albers,
    Custom,
    Geocentric
};

struct Datum
{
    const wchar_t* name;
    int epsg; // geographic system
};

// Datum lists. Method 0 (North American): each system has its own list; method 1: one list for
// every system, WGS 72 and WGS 84 first.
const Datum kNadGeographicDatums[] = {{L"NAD27", 4267}, {L"NAD83", 4269}, {L"WGS72", 4322}, {L"WGS84", 4326}};
const Datum kNadDatums[] = {{L"NAD27", 4267}, {L"NAD83", 4269}};
const Datum kSp27Datums[] = {{L"NAD27", 4267}};
const Datum kSp83Datums[] = {{L"NAD83", 4269}, {L"WGS72", 4322}, {L"WGS84", 4326}};
const Datum k3dDatums[] = {{L"WGS72", 4322},    {L"WGS84", 4326},       {L"NAD27", 4267},  {L"NAD83", 4269},
                           {L"ETRS89", 4258},   {L"ED50", 4230},        {L"OSGB36", 4277}, {L"GDA94", 4283},
                           {L"NZGD2000", 4167}, {L"SIRGAS 2000", 4674}, {L"Tokyo", 4301}};

struct System
{
    Kind kind;
    const wchar_t* name;
    bool selectable;
};

const System kNadSystems[] = {
    {Kind::Geographic, L"Geographic (Lat/Lon)", false}, {Kind::StatePlane27, L"State Plane 1927", true},
    {Kind::StatePlane83, L"State Plane 1983", true},    {Kind::Utm, L"UTM", true},
    {Kind::Albers, L"Albers Equal Area", true},         {Kind::Custom, L"Custom", true}};
const System k3dSystems[] = {{Kind::Geographic, L"Geographic (Lat/Lon)", false},
                             {Kind::Utm, L"UTM", true},
                             {Kind::Geocentric, L"Geocentric", false},
                             {Kind::Albers, L"Albers Equal Area", true},
                             {Kind::Custom, L"Custom", true}};
// Position of the extra input entry of each method.
const int kInputInsert[] = {4, 2};

struct Zone
{
    const wchar_t* name;
    int epsg;
};

// The State Plane zones in the order of their indices. Projects store a zone as its index in
// this list, so the list is fixed here: an entry is never moved or removed, whatever PROJ's
// database adds or deprecates. Names are the ESRI names' words (projection-file reading looks for
// them, with "_" for the blanks, inside a projected system's name); the codes are EPSG's systems
// in US survey feet (1927) and metres (1983).
const Zone kSp27Zones[] = {
    {L"Alabama East FIPS 0101", 26729},
    {L"Alabama West FIPS 0102", 26730},
    {L"Alaska Zone 1", 26731},
    {L"Alaska Zone 10", 26740},
    {L"Alaska Zone 2", 26732},
    {L"Alaska Zone 3", 26733},
    {L"Alaska Zone 4", 26734},
    {L"Alaska Zone 5", 26735},
    {L"Alaska Zone 6", 26736},
    {L"Alaska Zone 7", 26737},
    {L"Alaska Zone 8", 26738},
    {L"Alaska Zone 9", 26739},
    {L"Arizona Central FIPS 0202", 26749},
    {L"Arizona East FIPS 0201", 26748},
    {L"Arizona West FIPS 0203", 26750},
    {L"Arkansas North FIPS 0301", 26751},
    {L"Arkansas South FIPS 0302", 26752},
    {L"California I", 26741},
    {L"California II", 26742},
    {L"California III", 26743},
    {L"California IV", 26744},
    {L"California V", 26745},
    {L"California VI", 26746},
    {L"California VII", 26799},
    {L"Colorado Central FIPS 0502", 26754},
    {L"Colorado North FIPS 0501", 26753},
    {L"Colorado South FIPS 0503", 26755},
    {L"Connecticut FIPS 0600", 26756},
    {L"Delaware FIPS 0700", 26757},
    {L"Florida East FIPS 0901", 26758},
    {L"Florida North FIPS 0903", 26760},
    {L"Florida West FIPS 0902", 26759},
    {L"Georgia East FIPS 1001", 26766},
    {L"Georgia West FIPS 1002", 26767},
    {L"Idaho Central FIPS 1102", 26769},
    {L"Idaho East FIPS 1101", 26768},
    {L"Idaho West FIPS 1103", 26770},
    {L"Illinois East FIPS 1201", 26771},
    {L"Illinois West FIPS 1202", 26772},
    {L"Indiana East FIPS 1301", 26773},
    {L"Indiana West FIPS 1302", 26774},
    {L"Iowa North FIPS 1401", 26775},
    {L"Iowa South FIPS 1402", 26776},
    {L"Kansas North FIPS 1501", 26777},
    {L"Kansas South FIPS 1502", 26778},
    {L"Kentucky North FIPS 1601", 26779},
    {L"Kentucky South FIPS 1602", 26780},
    {L"Louisiana North FIPS 1701", 26781},
    {L"Louisiana Offshore FIPS 1703", 32099},
    {L"Louisiana South FIPS 1702", 26782},
    {L"Maine East FIPS 1801", 26783},
    {L"Maine West FIPS 1802", 26784},
    {L"Maryland FIPS 1900", 26785},
    {L"Massachusetts Island FIPS 2002", 26787},
    {L"Massachusetts Mainland FIPS 2001", 26786},
    {L"Michigan Central Old FIPS 2102", 5624},
    {L"Michigan East Old FIPS 2101", 5623},
    {L"Michigan West Old FIPS 2103", 5625},
    {L"Minnesota Central FIPS 2202", 26792},
    {L"Minnesota North FIPS 2201", 26791},
    {L"Minnesota South FIPS 2203", 26793},
    {L"Mississippi East FIPS 2301", 26794},
    {L"Mississippi West FIPS 2302", 26795},
    {L"Missouri Central FIPS 2402", 26797},
    {L"Missouri East FIPS 2401", 26796},
    {L"Missouri West FIPS 2403", 26798},
    {L"Montana Central FIPS 2502", 32002},
    {L"Montana North FIPS 2501", 32001},
    {L"Montana South FIPS 2503", 32003},
    {L"Nebraska North FIPS 2601", 32005},
    {L"Nebraska South FIPS 2602", 32006},
    {L"Nevada Central FIPS 2702", 32008},
    {L"Nevada East FIPS 2701", 32007},
    {L"Nevada West FIPS 2703", 32009},
    {L"New Hampshire FIPS 2800", 32010},
    {L"New Jersey FIPS 2900", 32011},
    {L"New Mexico Central FIPS 3002", 32013},
    {L"New Mexico East FIPS 3001", 32012},
    {L"New Mexico West FIPS 3003", 32014},
    {L"New York Central FIPS 3102", 32016},
    {L"New York East FIPS 3101", 32015},
    {L"New York Long Island FIPS 3104", 4456},
    {L"New York West FIPS 3103", 32017},
    {L"North Carolina FIPS 3200", 32019},
    {L"North Dakota North FIPS 3301", 32020},
    {L"North Dakota South FIPS 3302", 32021},
    {L"Ohio North FIPS 3401", 32022},
    {L"Ohio South FIPS 3402", 32023},
    {L"Oklahoma North FIPS 3501", 32024},
    {L"Oklahoma South FIPS 3502", 32025},
    {L"Oregon North FIPS 3601", 32026},
    {L"Oregon South FIPS 3602", 32027},
    {L"Pennsylvania North FIPS 3701", 32028},
    {L"Pennsylvania South FIPS 3702", 4455},
    {L"Rhode Island FIPS 3800", 32030},
    {L"South Carolina North FIPS 3901", 32031},
    {L"South Carolina South FIPS 3902", 32033},
    {L"South Dakota North FIPS 4001", 32034},
    {L"South Dakota South FIPS 4002", 32035},
    {L"Tennessee FIPS 4100", 2204},
    {L"Texas Central FIPS 4203", 32039},
    {L"Texas North Central FIPS 4202", 32038},
    {L"Texas North FIPS 4201", 32037},
    {L"Texas South Central FIPS 4204", 32040},
    {L"Texas South FIPS 4205", 32041},
    {L"Utah Central FIPS 4302", 32043},
    {L"Utah North FIPS 4301", 32042},
    {L"Utah South FIPS 4303", 32044},
    {L"Vermont FIPS 4400", 32045},
    {L"Virginia North FIPS 4501", 32046},
    {L"Virginia South FIPS 4502", 32047},
    {L"Washington North FIPS 4601", 32048},
    {L"Washington South FIPS 4602", 32049},
    {L"West Virginia North FIPS 4701", 32050},
    {L"West Virginia South FIPS 4702", 32051},
    {L"Wisconsin Central FIPS 4802", 32053},
    {L"Wisconsin North FIPS 4801", 32052},
    {L"Wisconsin South FIPS 4803", 32054},
    {L"Wyoming East Central FIPS 4902", 32056},
    {L"Wyoming East FIPS 4901", 32055},
    {L"Wyoming West Central FIPS 4903", 32057},
    {L"Wyoming West FIPS 4904", 32058},
};
const Zone kSp83Zones[] = {
    {L"Alabama East FIPS 0101", 26929},
    {L"Alabama West FIPS 0102", 26930},
    {L"Alaska Zone 1", 26931},
    {L"Alaska Zone 10", 26940},
    {L"Alaska Zone 2", 26932},
    {L"Alaska Zone 3", 26933},
    {L"Alaska Zone 4", 26934},
    {L"Alaska Zone 5", 26935},
    {L"Alaska Zone 6", 26936},
    {L"Alaska Zone 7", 26937},
    {L"Alaska Zone 8", 26938},
    {L"Alaska Zone 9", 26939},
    {L"Arizona Central FIPS 0202", 26949},
    {L"Arizona East FIPS 0201", 26948},
    {L"Arizona West FIPS 0203", 26950},
    {L"Arkansas North FIPS 0301", 26951},
    {L"Arkansas South FIPS 0302", 26952},
    {L"California I", 26941},
    {L"California II", 26942},
    {L"California III", 26943},
    {L"California IV", 26944},
    {L"California V", 26945},
    {L"California VI", 26946},
    {L"Colorado Central FIPS 0502", 26954},
    {L"Colorado North FIPS 0501", 26953},
    {L"Colorado South FIPS 0503", 26955},
    {L"Connecticut FIPS 0600", 26956},
    {L"Delaware FIPS 0700", 26957},
    {L"Florida East FIPS 0901", 26958},
    {L"Florida North FIPS 0903", 26960},
    {L"Florida West FIPS 0902", 26959},
    {L"Georgia East FIPS 1001", 26966},
    {L"Georgia West FIPS 1002", 26967},
    {L"Hawaii 1 FIPS 5101", 26961},
    {L"Hawaii 2 FIPS 5102", 26962},
    {L"Hawaii 3 FIPS 5103", 26963},
    {L"Hawaii 4 FIPS 5104", 26964},
    {L"Hawaii 5 FIPS 5105", 26965},
    {L"Idaho Central FIPS 1102", 26969},
    {L"Idaho East FIPS 1101", 26968},
    {L"Idaho West FIPS 1103", 26970},
    {L"Illinois East FIPS 1201", 26971},
    {L"Illinois West FIPS 1202", 26972},
    {L"Indiana East FIPS 1301", 26973},
    {L"Indiana West FIPS 1302", 26974},
    {L"Iowa North FIPS 1401", 26975},
    {L"Iowa South FIPS 1402", 26976},
    {L"Kansas North FIPS 1501", 26977},
    {L"Kansas South FIPS 1502", 26978},
    {L"Kentucky FIPS 1600", 3088},
    {L"Kentucky North FIPS 1601", 2205},
    {L"Kentucky South FIPS 1602", 26980},
    {L"Louisiana North FIPS 1701", 26981},
    {L"Louisiana Offshore FIPS 1703", 32199},
    {L"Louisiana South FIPS 1702", 26982},
    {L"Maine East FIPS 1801", 26983},
    {L"Maine West FIPS 1802", 26984},
    {L"Maryland FIPS 1900", 26985},
    {L"Massachusetts Island FIPS 2002", 26987},
    {L"Massachusetts Mainland FIPS 2001", 26986},
    {L"Michigan Central FIPS 2112", 26989},
    {L"Michigan North FIPS 2111", 26988},
    {L"Michigan South FIPS 2113", 26990},
    {L"Minnesota Central FIPS 2202", 26992},
    {L"Minnesota North FIPS 2201", 26991},
    {L"Minnesota South FIPS 2203", 26993},
    {L"Mississippi East FIPS 2301", 26994},
    {L"Mississippi West FIPS 2302", 26995},
    {L"Missouri Central FIPS 2402", 26997},
    {L"Missouri East FIPS 2401", 26996},
    {L"Missouri West FIPS 2403", 26998},
    {L"Montana FIPS 2500", 32100},
    {L"Nebraska FIPS 2600", 32104},
    {L"Nevada Central FIPS 2702", 32108},
    {L"Nevada East FIPS 2701", 32107},
    {L"Nevada West FIPS 2703", 32109},
    {L"New Hampshire FIPS 2800", 32110},
    {L"New Jersey FIPS 2900", 32111},
    {L"New Mexico Central FIPS 3002", 32113},
    {L"New Mexico East FIPS 3001", 32112},
    {L"New Mexico West FIPS 3003", 32114},
    {L"New York Central FIPS 3102", 32116},
    {L"New York East FIPS 3101", 32115},
    {L"New York Long Island FIPS 3104", 32118},
    {L"New York West FIPS 3103", 32117},
    {L"North Carolina FIPS 3200", 32119},
    {L"North Dakota North FIPS 3301", 32120},
    {L"North Dakota South FIPS 3302", 32121},
    {L"Ohio North FIPS 3401", 32122},
    {L"Ohio South FIPS 3402", 32123},
    {L"Oklahoma North FIPS 3501", 32124},
    {L"Oklahoma South FIPS 3502", 32125},
    {L"Oregon North FIPS 3601", 32126},
    {L"Oregon South FIPS 3602", 32127},
    {L"Pennsylvania North FIPS 3701", 32128},
    {L"Pennsylvania South FIPS 3702", 32129},
    {L"Puerto Rico Virgin Islands FIPS 5200", 32161},
    {L"Rhode Island FIPS 3800", 32130},
    {L"South Carolina FIPS 3900", 32133},
    {L"South Dakota North FIPS 4001", 32134},
    {L"South Dakota South FIPS 4002", 32135},
    {L"Tennessee FIPS 4100", 32136},
    {L"Texas Central FIPS 4203", 32139},
    {L"Texas North Central FIPS 4202", 32138},
    {L"Texas North FIPS 4201", 32137},
    {L"Texas South Central FIPS 4204", 32140},
    {L"Texas South FIPS 4205", 32141},
    {L"Utah Central FIPS 4302", 32143},
    {L"Utah North FIPS 4301", 32142},
    {L"Utah South FIPS 4303", 32144},
    {L"Vermont FIPS 4400", 32145},
    {L"Virginia North FIPS 4501", 32146},
    {L"Virginia South FIPS 4502", 32147},
    {L"Washington North FIPS 4601", 32148},
    {L"Washington South FIPS 4602", 32149},
    {L"West Virginia North FIPS 4701", 32150},
    {L"West Virginia South FIPS 4702", 32151},
    {L"Wisconsin Central FIPS 4802", 32153},
    {L"Wisconsin North FIPS 4801", 32152},
    {L"Wisconsin South FIPS 4803", 32154},
    {L"Wyoming East Central FIPS 4902", 32156},
    {L"Wyoming East FIPS 4901", 32155},
    {L"Wyoming West Central FIPS 4903", 32157},
    {L"Wyoming West FIPS 4904", 32158},
};

const Zone kAlbersZones[] = {{L"CONUS", 5070}, {L"Alaska", 3338}};

struct Proj
{
    PJ_CONTEXT* ctx = nullptr;
    std::mutex lock;
    std::map<std::string, PJ*> operations;
    std::map<std::string, double> units; // metres per grid unit of a system, by its key
    // The folders PROJ looks in for grids and other resource files: the program's data folder
    // (host path, empty without one) before PROJ's own folders.
    std::string dataDir;
    bool pathsSet = false;
    // The folder as the caller named it, and what the device root was worked out from then.
    std::wstring dataDirDevice;
    std::string dataDirRoot;
    std::vector<std::string> defaultPaths;
    // Grids that a transformation needs and PROJ cannot find: those not yet taken by the caller,
    // and every one ever found, so that each is reported once.
    std::vector<std::string> missingPending;
    std::set<std::string> missingReported;
    std::set<std::string> gridsChecked; // pairs of systems whose grids were looked at
    // Custom systems' definitions by their file (read once, until the zone is set up again), and
    // the answers of the system comparison by zone and definition.
    struct Definition
    {
        std::filesystem::file_time_type written{};
        std::uintmax_t size = 0;
        std::string text;
    };
    std::map<std::u16string, Definition> definitions;
    std::map<std::string, int> sameSystems;

    Proj()
    {
        ctx = proj_context_create();
        proj_log_level(ctx, PJ_LOG_NONE);
        proj_context_set_enable_network(ctx, 0);
        const PJ_INFO info = proj_info();
        std::string paths = info.searchpath ? info.searchpath : "";
        for (size_t start = 0; start <= paths.size();)
        {
            size_t end = paths.find(':', start);
            if (end == std::string::npos)
                end = paths.size();
            if (end > start)
                defaultPaths.push_back(paths.substr(start, end - start));
            start = end + 1;
        }
    }
    ~Proj()
    {
        for (auto& entry : operations)
            if (entry.second)
                proj_destroy(entry.second);
        proj_context_destroy(ctx);
    }
};

Proj& P()
{
    static Proj proj;
    return proj;
}

const System* Systems(int method, int& count)
{
    if (method == 0)
    {
        count = static_cast<int>(std::size(kNadSystems));
        return kNadSystems;
    }
    if (method == 1)
    {
        count = static_cast<int>(std::size(k3dSystems));
        return k3dSystems;
    }
    count = 0;
    return nullptr;
}

const System* OutputSystem(int method, int index)
{
    int count = 0;
    const System* systems = Systems(method, count);
    return systems && index >= 0 && index < count ? &systems[index] : nullptr;
}

// An input system index mapped onto the output list; the extra entry is Geocentric.
const System* InputSystem(int method, int index)
{
    static const System geocentric = {Kind::Geocentric, L"Geocentric", false};
    if (method < 0 || method > 1)
        return nullptr;
    int insert = kInputInsert[method];
    if (index == insert)
        return &geocentric;
    return OutputSystem(method, index > insert ? index - 1 : index);
}

const Datum* Datums(int method, Kind kind, int& count)
{
    switch (kind)
    {
    case Kind::StatePlane27:
        if (method != 0)
            break;
        count = static_cast<int>(std::size(kSp27Datums));
        return kSp27Datums;
    case Kind::StatePlane83:
        if (method != 0)
            break;
        count = static_cast<int>(std::size(kSp83Datums));
        return kSp83Datums;
    case Kind::Geocentric:
        count = 0;
        return nullptr;
    default:
        if (method == 0)
        {
            if (kind == Kind::Geographic || kind == Kind::Custom)
            {
                count = static_cast<int>(std::size(kNadGeographicDatums));
                return kNadGeographicDatums;
            }
            count = static_cast<int>(std::size(kNadDatums));
            return kNadDatums;
        }
        count = static_cast<int>(std::size(k3dDatums));
        return k3dDatums;
    }
    count = 0;
    return nullptr;
}

const Datum* FindDatum(int method, Kind kind, int index)
{
    int count = 0;
    const Datum* d = Datums(method, kind, count);
    return d && index >= 0 && index < count ? &d[index] : nullptr;
}

// Zone names of a system; empty for systems without zones.
std::vector<std::wstring> ZoneNames(Kind kind)
{
    std::vector<std::wstring> names;
    switch (kind)
    {
    case Kind::Utm:
        names.push_back(L"Automatic");
        for (int z = 1; z <= 60; ++z)
            names.push_back(L"Zone " + std::to_wstring(z));
        break;
    case Kind::StatePlane27:
        for (const Zone& z : kSp27Zones)
            names.push_back(z.name);
        break;
    case Kind::StatePlane83:
        for (const Zone& z : kSp83Zones)
            names.push_back(z.name);
        break;
    case Kind::Albers:
        for (const Zone& z : kAlbersZones)
            names.push_back(z.name);
        break;
    default:
        break;
    }
    return names;
}

// Signed packed D.MMSS to degrees, and back (no rounding of the seconds beyond the carry of a
// value that rounds to 60).
double PackedToDeg(double p)
{
    double sign = p < 0 ? -1.0 : 1.0;
    double a = std::fabs(p);
    double d = std::floor(a);
    double f = a - d + 5e-14;
    double x = f * 100.0;
    double m = std::floor(x);
    double g = x - m - 5e-12;
    return sign * (d + m / 60.0 + g / 36.0);
}

double DegToPacked(double deg)
{
    double sign = deg < 0 ? -1.0 : 1.0;
    double a = std::fabs(deg);
    double d = std::floor(a);
    double m = std::floor((a - d) * 60.0);
    double s = ((a - d) * 60.0 - m) * 60.0;
    // Seconds that differ from a full minute only by rounding carry into the minute.
    if (s >= 60.0 - 1e-9)
    {
        s = 0.0;
        m += 1;
    }
    if (m >= 60)
    {
        m -= 60;
        d += 1;
    }
    return sign * (d + m / 100.0 + s / 10000.0);
}

// Reads the definition of a custom system: a PROJ string or a WKT text, from a device path.
// The file is read when it is new or was written since: every transformation describes its
// systems, and a position or a map redraw must not read a file. Called with the library's lock
// held.
bool ReadCustomDefinition(const char16_t* file, std::string& text)
{
    std::u16string name;
    for (size_t i = 0; i < 260 && file[i]; ++i)
        name.push_back(file[i]);
    std::wstring w;
    for (char16_t c : name)
        w.push_back(static_cast<wchar_t>(c));
    std::filesystem::path host;
    if (w.empty() || !DevicePath::ToHost(w.c_str(), host))
        return false;
    std::error_code timeError, sizeError;
    const auto written = std::filesystem::last_write_time(host, timeError);
    const std::uintmax_t size = std::filesystem::file_size(host, sizeError);
    if (timeError || sizeError)
        return false;
    Proj& p = P();
    Proj::Definition& kept = p.definitions[name];
    if (kept.written == written && kept.size == size && !kept.text.empty())
    {
        text = kept.text;
        return true;
    }
    kept = Proj::Definition{};
    std::ifstream in(host, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    text = ss.str();
    if (text.size() > 65536)
        return false;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    if (!text.empty() && text[0] == '+' && text.find("+type=crs") == std::string::npos)
        text += " +type=crs";
    if (!text.empty())
        kept = Proj::Definition{written, size, text};
    return !text.empty();
}

// One end of a transformation.
struct End
{
    Kind kind = Kind::Geographic;
    int datumEpsg = 0;
    int baseEpsg = 0;    // projected system before its datum is replaced
    int nativeDatum = 0; // datum of baseEpsg
    std::string custom;  // custom definition
    std::string Key() const
    {
        return std::to_string(static_cast<int>(kind)) + ":" + std::to_string(datumEpsg) + ":" +
               std::to_string(baseEpsg) + ":" + custom;
    }
};

PJ* MakeCrs(PJ_CONTEXT* ctx, const End& e)
{
    std::string geog = "EPSG:" + std::to_string(e.datumEpsg);
    if (e.kind == Kind::Geographic)
        return proj_create(ctx, geog.c_str());
    PJ* crs = e.kind == Kind::Custom ? proj_create(ctx, e.custom.c_str())
                                     : proj_create(ctx, ("EPSG:" + std::to_string(e.baseEpsg)).c_str());
    if (!crs)
        return nullptr;
    if (proj_get_type(crs) == PJ_TYPE_BOUND_CRS)
    {
        PJ* base = proj_get_source_crs(ctx, crs);
        proj_destroy(crs);
        crs = base;
    }
    if (!crs || proj_get_type(crs) != PJ_TYPE_PROJECTED_CRS)
    {
        if (crs)
            proj_destroy(crs);
        return nullptr;
    }
    if (e.kind != Kind::Custom && e.nativeDatum == e.datumEpsg)
        return crs;
    PJ* g = proj_create(ctx, geog.c_str());
    PJ* altered = g ? proj_crs_alter_geodetic_crs(ctx, crs, g) : nullptr;
    if (g)
        proj_destroy(g);
    proj_destroy(crs);
    return altered;
}

// The transformations between two systems at a place, most accurate first: all of them (grids
// ignored), or only those whose grids PROJ finds.
PJ_OBJ_LIST* OperationsAt(PJ_CONTEXT* ctx, PJ* a, PJ* b, double lonDeg, double latDeg, bool withGridsOnly)
{
    PJ_OPERATION_FACTORY_CONTEXT* factory = proj_create_operation_factory_context(ctx, nullptr);
    if (!factory)
        return nullptr;
    proj_operation_factory_context_set_grid_availability_use(
        ctx, factory,
        withGridsOnly ? PROJ_GRID_AVAILABILITY_DISCARD_OPERATION_IF_MISSING_GRID
                      : PROJ_GRID_AVAILABILITY_IGNORED);
    proj_operation_factory_context_set_area_of_interest(ctx, factory, lonDeg - 0.01, latDeg - 0.01,
                                                        lonDeg + 0.01, latDeg + 0.01);
    PJ_OBJ_LIST* list = proj_create_operations(ctx, a, b, factory);
    proj_operation_factory_context_destroy(factory);
    return list;
}

// The first operation of a list that is more than a guess (a ballpark has no datum shift at all),
// or null.
PJ* FirstReal(PJ_CONTEXT* ctx, PJ_OBJ_LIST* list)
{
    for (int i = 0; list && i < proj_list_get_count(list); ++i)
    {
        PJ* op = proj_list_get(ctx, list, i);
        if (op && !proj_coordoperation_has_ballpark_transformation(ctx, op))
            return op;
        if (op)
            proj_destroy(op);
    }
    return nullptr;
}

// The country an area of use names first ("United States (USA) - Washington - SPCS27 - N"), or
// an empty text when its name does not start with one.
std::string CountryOfArea(PJ_CONTEXT* ctx, PJ* object)
{
    const char* name = nullptr;
    if (!object || !proj_get_area_of_use(ctx, object, nullptr, nullptr, nullptr, nullptr, &name) || !name)
        return std::string();
    const std::string text = name;
    const size_t dash = text.find(" - ");
    return dash == std::string::npos ? std::string() : text.substr(0, dash);
}

// The operation of a list meant for a place of the project's country: the first (most accurate)
// that is more than a guess, whose area of use is in that country and whose area holds the
// place; without one, the first that is more than a guess. PROJ knows areas only as boxes, so a
// neighbour's grid whose box reaches over the border (Canada's over Seattle) is sorted first by
// its accuracy, where the operation of the project's own country is the one for the place.
PJ* ForPlace(PJ_CONTEXT* ctx, PJ_OBJ_LIST* list, double lonDeg, double latDeg, const std::string& country)
{
    for (int i = 0; list && !country.empty() && i < proj_list_get_count(list); ++i)
    {
        PJ* op = proj_list_get(ctx, list, i);
        if (!op)
            continue;
        double west = 0, south = 0, east = 0, north = 0;
        bool holds = false;
        if (!proj_coordoperation_has_ballpark_transformation(ctx, op) && CountryOfArea(ctx, op) == country &&
            proj_get_area_of_use(ctx, op, &west, &south, &east, &north, nullptr) && west > -1000.0)
        {
            double lon = lonDeg;
            if (east < west) // across the antimeridian
            {
                east += 360.0;
                if (lon < west)
                    lon += 360.0;
            }
            holds = lon >= west && lon <= east && latDeg >= south && latDeg <= north;
        }
        if (holds)
            return op;
        proj_destroy(op);
    }
    return FirstReal(ctx, list);
}

// Records the grids that the transformation meant for a place between two systems needs
// and PROJ cannot find in its folders, when what PROJ uses without them is metres worse: no
// datum shift at all, one of unknown accuracy, or one more than 2.5 m less accurate (between
// NAD27 and NAD83 a shift of metres in place of the NADCON grids' 0.15 m). A grid that only
// refines a shift by a metre or two is not worth a warning. Looked at once per pair of systems,
// at the first place converted.
void NoteMissingGrids(Proj& p, const End& from, const End& to, double lonDeg, double latDeg)
{
    const std::string key = from.Key() + "|" + to.Key();
    if (!p.gridsChecked.insert(key).second)
        return;
    PJ* a = MakeCrs(p.ctx, from);
    PJ* b = MakeCrs(p.ctx, to);
    PJ_OBJ_LIST* all = a && b ? OperationsAt(p.ctx, a, b, lonDeg, latDeg, false) : nullptr;
    PJ_OBJ_LIST* usable = a && b ? OperationsAt(p.ctx, a, b, lonDeg, latDeg, true) : nullptr;
    // The project's country: the one the projected end's area of use names.
    std::string country =
        a && proj_get_type(a) == PJ_TYPE_PROJECTED_CRS ? CountryOfArea(p.ctx, a) : std::string();
    if (country.empty() && b && proj_get_type(b) == PJ_TYPE_PROJECTED_CRS)
        country = CountryOfArea(p.ctx, b);
    PJ* best = ForPlace(p.ctx, all, lonDeg, latDeg, country);
    PJ* used = FirstReal(p.ctx, usable);
    if (best)
    {
        const double bestAccuracy = proj_coordoperation_get_accuracy(p.ctx, best);
        const double usedAccuracy = used ? proj_coordoperation_get_accuracy(p.ctx, used) : -1.0;
        const bool worse =
            !used || usedAccuracy < 0.0 || (bestAccuracy >= 0.0 && usedAccuracy - bestAccuracy > 2.5);
        const int grids = worse ? proj_coordoperation_get_grid_used_count(p.ctx, best) : 0;
        for (int g = 0; g < grids; ++g)
        {
            const char* shortName = nullptr;
            int available = 0;
            if (proj_coordoperation_get_grid_used(p.ctx, best, g, &shortName, nullptr, nullptr, nullptr,
                                                  nullptr, nullptr, &available) &&
                !available && shortName && p.missingReported.insert(shortName).second)
                p.missingPending.push_back(shortName);
        }
    }
    for (PJ* op : {best, used, a, b})
        if (op)
            proj_destroy(op);
    for (PJ_OBJ_LIST* list : {all, usable})
        if (list)
            proj_list_destroy(list);
}

PJ* Operation(Proj& p, const End& from, const End& to)
{
    std::string key = from.Key() + "|" + to.Key();
    auto it = p.operations.find(key);
    if (it != p.operations.end())
        return it->second;
    PJ* op = nullptr;
    PJ* a = MakeCrs(p.ctx, from);
    PJ* b = MakeCrs(p.ctx, to);
    if (a && b)
    {
        PJ* raw = proj_create_crs_to_crs_from_pj(p.ctx, a, b, nullptr, nullptr);
        if (raw)
        {
            op = proj_normalize_for_visualization(p.ctx, raw);
            proj_destroy(raw);
        }
    }
    if (a)
        proj_destroy(a);
    if (b)
        proj_destroy(b);
    if (p.operations.size() > 256)
    {
        for (auto& entry : p.operations)
            if (entry.second)
                proj_destroy(entry.second);
        p.operations.clear();
    }
    p.operations[key] = op;
    return op;
}

// Makes PROJ look in the record's data folder (a device path) before its own folders. A change
// of folder drops the transformations built with the folders before.
void UseDataFolder(Proj& p, const char16_t* dataDir)
{
    std::wstring w;
    for (size_t i = 0; i < 260 && dataDir[i]; ++i)
        w.push_back(static_cast<wchar_t>(dataDir[i]));
    // Every transformation names the folder: the same folder under the same root is the same
    // host folder, and is not looked up on the disk again (a map of a million points would stat
    // the folder's path a million times).
    std::string root = DevicePath::RootSetting();
    if (p.pathsSet && w == p.dataDirDevice && root == p.dataDirRoot)
        return;
    p.dataDirDevice = w;
    p.dataDirRoot = std::move(root);
    std::filesystem::path host;
    std::string folder;
    if (!w.empty() && DevicePath::ToHost(w.c_str(), host))
        folder = host.string();
    if (p.pathsSet && folder == p.dataDir)
        return;
    p.pathsSet = true;
    p.dataDir = folder;
    // PROJ remembers which grids it found; a new folder needs a new context. Grids missing
    // before may be in the new folder; those still missing are named again.
    for (auto& entry : p.operations)
        if (entry.second)
            proj_destroy(entry.second);
    p.operations.clear();
    p.units.clear();
    p.sameSystems.clear();
    p.gridsChecked.clear();
    p.missingReported.clear();
    p.missingPending.clear();
    proj_context_destroy(p.ctx);
    p.ctx = proj_context_create();
    proj_log_level(p.ctx, PJ_LOG_NONE);
    proj_context_set_enable_network(p.ctx, 0);
    std::vector<const char*> paths;
    if (!folder.empty())
        paths.push_back(p.dataDir.c_str());
    for (const std::string& path : p.defaultPaths)
        paths.push_back(path.c_str());
    proj_context_set_search_paths(p.ctx, static_cast<int>(paths.size()), paths.data());
}

int UtmBase(int datumEpsg, int zone, bool south)
{
    if (!south)
    {
        if (datumEpsg == 4267 && zone <= 22)
            return 26700 + zone;
        if (datumEpsg == 4269 && zone <= 23)
            return 26900 + zone;
        if (datumEpsg == 4258 && zone >= 28 && zone <= 38)
            return 25800 + zone;
        if (datumEpsg == 4230 && zone >= 28 && zone <= 38)
            return 23000 + zone;
        if (datumEpsg == 4322)
            return 32200 + zone;
    }
    else if (datumEpsg == 4322)
        return 32300 + zone;
    else if (datumEpsg == 4283 && zone >= 48 && zone <= 58)
        return 28300 + zone;
    return (south ? 32700 : 32600) + zone;
}

int NativeDatum(int base)
{
    if (base > 26700 && base <= 26722)
        return 4267;
    if (base > 26900 && base <= 26923)
        return 4269;
    if (base > 25800 && base <= 25838)
        return 4258;
    if (base > 23000 && base <= 23038)
        return 4230;
    if (base > 28300 && base <= 28358)
        return 4283;
    if (base > 32600 && base <= 32760)
        return 4326;
    if (base > 32200 && base <= 32360)
        return 4322;
    return 0;
}

// Fills an end from the record's fields; zone is the UTM zone number with its hemisphere sign.
bool Describe(int method, const System* sys, int datum, int zone, const char16_t* file, bool input,
              double latDeg, End& e, int& zoneUsed)
{
    if (!sys || sys->kind == Kind::Geocentric)
        return false;
    const Datum* d = FindDatum(method, sys->kind, datum);
    if (!d)
        return false;
    e.kind = sys->kind;
    e.datumEpsg = d->epsg;
    zoneUsed = zone;
    switch (sys->kind)
    {
    case Kind::Geographic:
        return true;
    case Kind::Utm:
    {
        bool south = false;
        int z = zone;
        if (input)
        {
            south = method != 0 && z < 0;
            z = std::abs(z);
        }
        else
        {
            if (z < 0)
                return false;
            south = method != 0 && latDeg < 0;
        }
        if (z > 60)
            return false;
        if (z == 0)
            return false;
        e.baseEpsg = UtmBase(d->epsg, z, south);
        e.nativeDatum = NativeDatum(e.baseEpsg);
        zoneUsed = south ? -z : z;
        return true;
    }
    case Kind::StatePlane27:
    case Kind::StatePlane83:
    {
        const bool sp27 = sys->kind == Kind::StatePlane27;
        const int count =
            sp27 ? static_cast<int>(std::size(kSp27Zones)) : static_cast<int>(std::size(kSp83Zones));
        if (zone < 0 || zone >= count)
            return false;
        e.baseEpsg = (sp27 ? kSp27Zones : kSp83Zones)[zone].epsg;
        e.nativeDatum = sys->kind == Kind::StatePlane27 ? 4267 : 4269;
        return true;
    }
    case Kind::Albers:
        if (zone < 0 || zone >= static_cast<int>(std::size(kAlbersZones)))
            return false;
        e.baseEpsg = kAlbersZones[zone].epsg;
        e.nativeDatum = 4269;
        return true;
    case Kind::Custom:
        return ReadCustomDefinition(file, e.custom);
    default:
        return false;
    }
}

int AutoUtmZone(double lonDeg)
{
    int z = static_cast<int>(std::floor((lonDeg + 180.0) / 6.0)) + 1;
    if (z < 1)
        z = 1;
    if (z > 60)
        z = 60;
    return z;
}

std::wstring SystemSuffixFree(const wchar_t* s)
{
    return s ? s : L"";
}
} // namespace

int Geodetic_Transformation(const Input_Trans_Params* params, GeodeticStatus* status, GeodeticResult* result)
{
    if (!params || !status || !result)
        return 0;
    const int method = params->InMethod;
    const System* in = InputSystem(method, params->InCoordSys);
    const System* out = OutputSystem(method, params->OutCoordSys);
    if (!in || !out)
        return 0;
    if (!std::isfinite(params->InCoord1) || !std::isfinite(params->InCoord2) ||
        !std::isfinite(params->InHeight))
        return 0;

    PJ_COORD c;
    double latDeg = 0.0;
    if (in->kind == Kind::Geographic)
    {
        latDeg = PackedToDeg(params->InCoord1);
        double lonDeg = PackedToDeg(params->InCoord2);
        if (std::fabs(latDeg) > 90.0 || std::fabs(lonDeg) > 540.0)
            return 0;
        c = proj_coord(lonDeg, latDeg, params->InHeight, 0);
    }
    else
        c = proj_coord(params->InCoord2, params->InCoord1, params->InHeight, 0);

    Proj& p = P();
    std::lock_guard<std::mutex> guard(p.lock);
    UseDataFolder(p, params->DataDir);
    End from, to;
    int inZone = 0, outZone = params->OutZone;
    if (!Describe(method, in, params->InHDatum, params->InZone, params->InFile, true, 0.0, from, inZone))
        return 0;
    if (out->kind == Kind::Utm && outZone == 0)
    {
        // Automatic zone: the zone of the position's longitude.
        double lonDeg = in->kind == Kind::Geographic ? c.lpz.lam : 0.0;
        if (in->kind != Kind::Geographic)
            return 0;
        outZone = AutoUtmZone(lonDeg);
    }
    int zoneUsed = 0;
    if (!Describe(method, out, params->OutHDatum, outZone, params->OutFile, false, latDeg, to, zoneUsed))
        return 0;
    PJ* op = Operation(p, from, to);
    if (!op)
        return 0;
    proj_errno_reset(op);
    PJ_COORD r = proj_trans(op, PJ_FWD, c);
    if (proj_errno(op) != 0 || !std::isfinite(r.v[0]) || !std::isfinite(r.v[1]) || r.v[0] == HUGE_VAL)
        return 0;
    if (in->kind == Kind::Geographic)
        NoteMissingGrids(p, from, to, c.lpz.lam, c.lpz.phi);
    else if (out->kind == Kind::Geographic)
        NoteMissingGrids(p, from, to, r.lpz.lam, r.lpz.phi);
    if (out->kind == Kind::Geographic)
    {
        result->Coord1 = DegToPacked(r.lpz.phi);
        result->Coord2 = DegToPacked(r.lpz.lam);
    }
    else
    {
        result->Coord1 = r.xyz.y;
        result->Coord2 = r.xyz.x;
    }
    result->Height = std::isfinite(r.v[2]) ? r.v[2] : params->InHeight;
    status->ZoneUsed = static_cast<int16_t>(out->kind == Kind::Geographic ? -1 : zoneUsed);
    return 1;
}

int Local_Height(LocalHeightBlock zone, double latitude, double longitude, double height, double* localHeight)
{
    if (!localHeight || zone.Kind != 1)
        return 0;
    double vals[] = {zone.RefLatitude, zone.RefLongitude, zone.Offset, zone.SlopeNorth,
                     zone.SlopeEast,   latitude,          longitude,   height};
    for (double v : vals)
        if (!std::isfinite(v))
            return 0;
    // Distances on the sphere of mean radius are good enough for a local plane of a few kilometres.
    const double radius = 6371008.8, rad = 3.141592653589793 / 180.0;
    double lat0 = PackedToDeg(zone.RefLatitude), lon0 = PackedToDeg(zone.RefLongitude);
    double north = (PackedToDeg(latitude) - lat0) * rad * radius;
    double east = (PackedToDeg(longitude) - lon0) * rad * radius * std::cos(lat0 * rad);
    *localHeight = height + zone.Offset + zone.SlopeNorth * north + zone.SlopeEast * east;
    return 1;
}

// The output system of params when it has a grid (neither geographic nor geocentric).
static const System* GridOutputSystem(const Input_Trans_Params* params)
{
    const System* out = params ? OutputSystem(params->InMethod, params->OutCoordSys) : nullptr;
    return out && out->kind != Kind::Geographic && out->kind != Kind::Geocentric ? out : nullptr;
}

// The description of the output grid system of params; call with the PROJ lock held.
static bool DescribeGridOutput(const Input_Trans_Params* params, const System* out, End& e)
{
    int zoneUsed = 0;
    return Describe(params->InMethod, out, params->OutHDatum, params->OutZone, params->OutFile, false, 0.0, e,
                    zoneUsed);
}

int Geodetic_GridUnit(const Input_Trans_Params* params, double* metresPerUnit)
{
    const System* out = GridOutputSystem(params);
    if (!out || !metresPerUnit)
        return 0;
    // UTM and the Albers zones are in metres in every datum; the automatic UTM zone has no zone
    // number until a position has been converted.
    if (out->kind == Kind::Utm || out->kind == Kind::Albers)
    {
        *metresPerUnit = 1.0;
        return 1;
    }
    Proj& p = P();
    std::lock_guard<std::mutex> guard(p.lock);
    End e;
    if (!DescribeGridOutput(params, out, e))
        return 0;
    const std::string key = e.Key();
    auto it = p.units.find(key);
    if (it == p.units.end())
    {
        double factor = 0.0;
        if (PJ* crs = MakeCrs(p.ctx, e))
        {
            if (PJ* cs = proj_crs_get_coordinate_system(p.ctx, crs))
            {
                double conv = 0.0;
                if (proj_cs_get_axis_info(p.ctx, cs, 0, nullptr, nullptr, nullptr, &conv, nullptr, nullptr,
                                          nullptr) &&
                    conv > 0.0 && std::isfinite(conv))
                    factor = conv;
                proj_destroy(cs);
            }
            proj_destroy(crs);
        }
        // The database gives the survey foot to 15 digits; the exact ratios keep conversions
        // to and from feet free of a drift in the last digits.
        if (std::fabs(factor - 1200.0 / 3937.0) < 1e-12)
            factor = 1200.0 / 3937.0;
        else if (std::fabs(factor - 0.3048) < 1e-12)
            factor = 0.3048;
        it = p.units.emplace(key, factor).first;
    }
    if (it->second <= 0.0)
        return 0;
    *metresPerUnit = it->second;
    return 1;
}

int Geodetic_GridSystemEsriWkt(const Input_Trans_Params* params, std::string* wkt)
{
    const System* out = GridOutputSystem(params);
    if (!out || !wkt)
        return 0;
    Proj& p = P();
    std::lock_guard<std::mutex> guard(p.lock);
    End e;
    if (!DescribeGridOutput(params, out, e))
        return 0;
    PJ* crs = MakeCrs(p.ctx, e);
    if (!crs)
        return 0;
    const char* const options[] = {"MULTILINE=NO", nullptr};
    const char* text = proj_get_type(crs) == PJ_TYPE_PROJECTED_CRS ? proj_as_wkt(p.ctx, crs, PJ_WKT1_ESRI, options)
                                                                   : nullptr;
    if (text)
        *wkt = text;
    proj_destroy(crs);
    return text ? 1 : 0;
}

double Geodetic_SourceUnitToGrid(const Input_Trans_Params* params, double metresPerUnit)
{
    if (!(metresPerUnit > 0.0) || !std::isfinite(metresPerUnit))
        return 1.0;
    double grid = 0.0;
    if (Geodetic_GridUnit(params, &grid) != 1 || !(grid > 0.0))
        return metresPerUnit;
    // The unit tables give the feet to 12 or 15 digits: a source in the grid's own unit keeps its
    // coordinates exactly.
    if (std::fabs(metresPerUnit - grid) <= 1e-9 * grid)
        return 1.0;
    return metresPerUnit / grid;
}

int Geodetic_IsSameSystem(const Input_Trans_Params* params, const char* definition)
{
    if (!params || !definition || !*definition)
        return -1;
    const System* in = InputSystem(params->InMethod, params->InCoordSys);
    if (!in)
        return -1;
    Proj& p = P();
    std::lock_guard<std::mutex> guard(p.lock);
    End e;
    int zoneUsed = 0;
    if (!Describe(params->InMethod, in, params->InHDatum, params->InZone, params->InFile, true, 0.0, e,
                  zoneUsed))
        return -1;
    // The answer is kept: the projection notes ask it for every file each time the basemap
    // loads, and PROJ builds both systems from its database to answer.
    const std::string key = e.Key() + '\n' + definition;
    if (const auto known = p.sameSystems.find(key); known != p.sameSystems.end())
        return known->second;
    PJ* zone = MakeCrs(p.ctx, e);
    PJ* source = proj_create(p.ctx, definition);
    // A system bound to WGS 84 by its towgs84 terms is the system it is bound to.
    if (source && proj_get_type(source) == PJ_TYPE_BOUND_CRS)
    {
        PJ* base = proj_get_source_crs(p.ctx, source);
        proj_destroy(source);
        source = base;
    }
    int result = -1;
    if (zone && source)
        result =
            proj_is_equivalent_to_with_ctx(p.ctx, zone, source, PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS)
                ? 1
                : 0;
    for (PJ* crs : {zone, source})
        if (crs)
            proj_destroy(crs);
    if (p.sameSystems.size() > 1024)
        p.sameSystems.clear();
    p.sameSystems.emplace(key, result);
    return result;
}

int Geodetic_SystemUnit(const char* definition, double* metresPerUnit)
{
    if (!definition || !*definition || !metresPerUnit)
        return 0;
    Proj& p = P();
    std::lock_guard<std::mutex> guard(p.lock);
    const std::string key = std::string("system:") + definition;
    auto it = p.units.find(key);
    if (it == p.units.end())
    {
        double factor = 0.0;
        PJ* crs = proj_create(p.ctx, definition);
        if (crs && proj_get_type(crs) == PJ_TYPE_BOUND_CRS)
        {
            PJ* base = proj_get_source_crs(p.ctx, crs);
            proj_destroy(crs);
            crs = base;
        }
        if (crs && proj_get_type(crs) == PJ_TYPE_PROJECTED_CRS)
            if (PJ* cs = proj_crs_get_coordinate_system(p.ctx, crs))
            {
                double conv = 0.0;
                if (proj_cs_get_axis_info(p.ctx, cs, 0, nullptr, nullptr, nullptr, &conv, nullptr, nullptr,
                                          nullptr) &&
                    conv > 0.0 && std::isfinite(conv))
                    factor = conv;
                proj_destroy(cs);
            }
        if (crs)
            proj_destroy(crs);
        it = p.units.emplace(key, factor).first;
    }
    if (it->second <= 0.0)
        return 0;
    *metresPerUnit = it->second;
    return 1;
}

void Geodetic_ForgetDefinitions()
{
    Proj& p = P();
    std::lock_guard<std::mutex> guard(p.lock);
    p.definitions.clear();
    p.sameSystems.clear();
}

CString Geodetic_TakeMissingGrids()
{
    Proj& p = P();
    std::lock_guard<std::mutex> guard(p.lock);
    CString names;
    for (const std::string& name : p.missingPending)
    {
        if (!names.IsEmpty())
            names += L", ";
        names += CString(std::wstring(name.begin(), name.end()).c_str());
    }
    p.missingPending.clear();
    return names;
}

int GetMethodCount()
{
    return 2;
}

int GetCoordSystemCount(int method)
{
    int count = 0;
    Systems(method, count);
    return count;
}

int GetHDatumCount(int method, int coordSys)
{
    const System* s = OutputSystem(method, coordSys);
    int count = 0;
    if (s)
        Datums(method, s->kind, count);
    return count;
}

int GetZoneCount(int method, int coordSys)
{
    const System* s = OutputSystem(method, coordSys);
    return s ? static_cast<int>(ZoneNames(s->kind).size()) : 0;
}

bool LoadCoordSystemList(CComboBox* combo, int method, bool, bool)
{
    int count = 0;
    const System* systems = Systems(method, count);
    if (!combo || !systems)
        return false;
    combo->ResetContent();
    for (int i = 0; i < count; ++i)
        if (systems[i].selectable)
            combo->AddString(systems[i].name);
    return true;
}

// The system at a position of the selectable list.
static const System* SystemAtPosition(int method, int position)
{
    int count = 0;
    const System* systems = Systems(method, count);
    for (int i = 0, pos = 0; systems && i < count; ++i)
        if (systems[i].selectable && pos++ == position)
            return &systems[i];
    return nullptr;
}

bool LoadHDatumList(CComboBox* combo, int method, int coordSys, bool, bool)
{
    const System* s = SystemAtPosition(method, coordSys);
    if (!combo || !s)
        return false;
    combo->ResetContent();
    int count = 0;
    const Datum* d = Datums(method, s->kind, count);
    for (int i = 0; i < count; ++i)
        combo->AddString(d[i].name);
    return true;
}

bool LoadZoneList(CComboBox* combo, int method, int coordSys, bool, bool, bool)
{
    const System* s = SystemAtPosition(method, coordSys);
    if (!combo || !s)
        return false;
    combo->ResetContent();
    for (const std::wstring& name : ZoneNames(s->kind))
        combo->AddString(name.c_str());
    return true;
}

CString GetMethodString(int method, bool custom)
{
    CString name;
    if (method == 0)
        name = L"NAD";
    else if (method == 1)
        name = L"3D";
    if (custom && !name.IsEmpty())
        name += L" (Custom)";
    return name;
}

CString GetCoordSystemString(int method, int coordSys, bool, bool)
{
    const System* s = OutputSystem(method, coordSys);
    return s ? CString(SystemSuffixFree(s->name).c_str()) : CString();
}

CString GetHDatumString(int method, int coordSys, int datum, bool, bool)
{
    const System* s = OutputSystem(method, coordSys);
    const Datum* d = s ? FindDatum(method, s->kind, datum) : nullptr;
    return d ? CString(d->name) : CString();
}

CString GetZoneString(int method, int coordSys, int zone, bool, bool, bool)
{
    const System* s = OutputSystem(method, coordSys);
    if (!s)
        return CString();
    if (s->kind == Kind::Utm && zone < 0 && zone >= -60)
        return CString((L"Zone " + std::to_wstring(-zone) + L" South").c_str());
    std::vector<std::wstring> names = ZoneNames(s->kind);
    return zone >= 0 && zone < static_cast<int>(names.size()) ? CString(names[zone].c_str()) : CString();
}

int GetGeodeticIndex(int method)
{
    return method == 0 || method == 1 ? 0 : -1;
}

static int IndexOf(int method, Kind kind)
{
    int count = 0;
    const System* systems = Systems(method, count);
    for (int i = 0; i < count; ++i)
        if (systems[i].kind == kind)
            return i;
    return -1;
}

int GetCustomIndex(int method, bool)
{
    return IndexOf(method, Kind::Custom);
}
int GetUTMIndex(int method, bool)
{
    return IndexOf(method, Kind::Utm);
}
int GetStatePlane1927Index(int method, bool)
{
    return IndexOf(method, Kind::StatePlane27);
}
int GetStatePlane1983Index(int method, bool)
{
    return IndexOf(method, Kind::StatePlane83);
}
int GetAlbersIndex(int method, bool)
{
    return IndexOf(method, Kind::Albers);
}

int GetStatePlaneZoneEpsg(int system, int zone)
{
    if (system == 0)
        return zone >= 0 && zone < static_cast<int>(std::size(kSp27Zones)) ? kSp27Zones[zone].epsg : 0;
    if (system == 1)
        return zone >= 0 && zone < static_cast<int>(std::size(kSp83Zones)) ? kSp83Zones[zone].epsg : 0;
    return 0;
}
