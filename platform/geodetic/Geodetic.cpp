// The geodetic library on PROJ: the index lists and the transformation between them.
#include "geodetic/Geodetic.h"

#include "core/DevicePath.h"
#include "ui/Controls.h"

#include <proj.h>
#include <proj_experimental.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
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
    std::wstring name;
    int epsg;
};

const Zone kAlbersZones[] = {{L"CONUS", 5070}, {L"Alaska", 3338}};

struct Proj
{
    PJ_CONTEXT* ctx = nullptr;
    std::mutex lock;
    std::map<std::string, PJ*> operations;
    std::vector<Zone> sp27, sp83;
    bool zonesLoaded = false;

    Proj()
    {
        ctx = proj_context_create();
        proj_log_level(ctx, PJ_LOG_NONE);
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

// The zone name of a State Plane system from its ESRI name ("NAD_1983_StatePlane_Texas_North_FIPS_4201"):
// "Texas North FIPS 4201", "California III" (California zones without their FIPS number) and
// "Alaska Zone 1". Projection-file reading finds a zone by looking for its name, with "_" for the
// blanks, inside the projected system's name, so the names keep the ESRI words.
bool StatePlaneZoneName(const std::string& esri, const char* prefix, std::wstring& zone)
{
    if (esri.rfind(prefix, 0) != 0)
        return false;
    std::string rest = esri.substr(std::strlen(prefix));
    for (const char* suffix : {"_Feet_Intl", "_Feet"})
    {
        size_t n = std::strlen(suffix);
        if (rest.size() > n && rest.compare(rest.size() - n, n, suffix) == 0)
            return false; // the same zone in feet: listed once, in metres
    }
    size_t fips = rest.find("_FIPS_");
    if (fips == std::string::npos)
        return false;
    if (rest.rfind("California_", 0) == 0)
        rest = rest.substr(0, fips);
    else if (rest.rfind("Alaska_", 0) == 0)
        rest = "Alaska_Zone_" + rest.substr(7, fips - 7);
    zone.clear();
    for (char c : rest)
        zone.push_back(c == '_' ? L' ' : static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return true;
}

// The State Plane zones of PROJ's database: the EPSG projected systems on NAD27 and NAD83 whose
// map projection is a State Plane (CS27 / SPCS83) conversion, one per zone, in the order of their
// names.
void LoadStatePlaneZones(Proj& p)
{
    if (p.zonesLoaded)
        return;
    p.zonesLoaded = true;
    PROJ_CRS_LIST_PARAMETERS* params = proj_get_crs_list_parameters_create();
    PJ_TYPE types[] = {PJ_TYPE_PROJECTED_CRS};
    params->types = types;
    params->typesCount = 1;
    int count = 0;
    PROJ_CRS_INFO** list = proj_get_crs_info_list_from_database(p.ctx, "EPSG", params, &count);
    proj_get_crs_list_parameters_destroy(params);
    std::map<std::wstring, int> sp27, sp83;
    const char* options[] = {"MULTILINE=NO", nullptr};
    for (int i = 0; list && i < count; ++i)
    {
        const PROJ_CRS_INFO* info = list[i];
        if (info->deprecated || !info->name)
            continue;
        std::string name = info->name;
        bool is27 = name.rfind("NAD27 / ", 0) == 0;
        bool is83 = name.rfind("NAD83 / ", 0) == 0;
        if ((!is27 && !is83) || name.find("UTM") != std::string::npos)
            continue;
        PJ* crs = proj_create_from_database(p.ctx, "EPSG", info->code, PJ_CATEGORY_CRS, 0, nullptr);
        if (!crs)
            continue;
        const char* wkt = proj_as_wkt(p.ctx, crs, PJ_WKT1_ESRI, options);
        std::string esri;
        if (wkt && std::strncmp(wkt, "PROJCS[\"", 8) == 0)
        {
            const char* end = std::strchr(wkt + 8, '"');
            if (end)
                esri.assign(wkt + 8, end);
        }
        proj_destroy(crs);
        std::wstring zone;
        if (StatePlaneZoneName(esri, is27 ? "NAD_1927_StatePlane_" : "NAD_1983_StatePlane_", zone))
            (is27 ? sp27 : sp83).emplace(zone, std::atoi(info->code));
    }
    proj_crs_info_list_destroy(list);
    for (auto& e : sp27)
        p.sp27.push_back({e.first, e.second});
    for (auto& e : sp83)
        p.sp83.push_back({e.first, e.second});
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
    case Kind::StatePlane83:
    {
        Proj& p = P();
        std::lock_guard<std::mutex> guard(p.lock);
        LoadStatePlaneZones(p);
        for (const Zone& z : kind == Kind::StatePlane27 ? p.sp27 : p.sp83)
            names.push_back(z.name);
        break;
    }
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
bool ReadCustomDefinition(const char16_t* file, std::string& text)
{
    std::wstring w;
    for (size_t i = 0; i < 260 && file[i]; ++i)
        w.push_back(static_cast<wchar_t>(file[i]));
    std::filesystem::path host;
    if (w.empty() || !DevicePath::ToHost(w.c_str(), host))
        return false;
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
        Proj& p = P();
        LoadStatePlaneZones(p);
        const std::vector<Zone>& zones = sys->kind == Kind::StatePlane27 ? p.sp27 : p.sp83;
        if (zone < 0 || zone >= static_cast<int>(zones.size()))
            return false;
        e.baseEpsg = zones[zone].epsg;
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
