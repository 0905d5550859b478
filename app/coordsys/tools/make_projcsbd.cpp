// Writes the projected-systems file from PROJ's database: one 328-byte record per projected
// coordinate system that PROJ can express as ESRI well-known text on a geographic system of the
// catalogue, with its name, geographic system, projection, up to ten parameters (with the bits of
// the catalogue's parameter names) and its linear unit code. Usage: make_projcsbd <output file>
#include "coordsys/CatalogTables.h"

#include <proj.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// Names are matched exactly, case included, and a name missing here makes Scan drop the whole
// system, not just the one parameter. Each name has a single bit of its own, which main stores in
// the file to identify the parameter.
const std::map<std::string, uint32_t> kParameterBits = {{"Central_Meridian", 0x1},
                                                        {"Longitude_Of_1st_Point", 0x2},
                                                        {"Longitude_Of_2nd_Point", 0x4},
                                                        {"Longitude_Of_Center", 0x8},
                                                        {"Latitude_Of_Origin", 0x10},
                                                        {"Standard_Parallel_1", 0x20},
                                                        {"Standard_Parallel_2", 0x40},
                                                        {"Latitude_Of_Center", 0x80},
                                                        {"Scale_Factor", 0x100},
                                                        {"Pseudo_Standard_Parallel_1", 0x200},
                                                        {"X_Scale", 0x400},
                                                        {"Y_Scale", 0x800},
                                                        {"XY_Plane_Rotation", 0x1000},
                                                        {"Height", 0x2000},
                                                        {"Latitude_Of_1st_Point", 0x4000},
                                                        {"Latitude_Of_2nd_Point", 0x8000},
                                                        {"False_Easting", 0x10000},
                                                        {"False_Northing", 0x20000},
                                                        {"Longitude_Of_Origin", 0x40000},
                                                        {"Central_Parallel", 0x80000},
                                                        {"Azimuth", 0x100000},
                                                        {"Option", 0x200000}};

// The linear unit codes of the file with their lengths in metres; a unit is recognised by its
// length, since PROJ's ESRI text may name a unit in its own words ("US survey foot").
const std::pair<int, double> kUnitCodes[] = {{122, 1.0},
                                             {70, 0.30480060960121924},
                                             {110, 0.3048},
                                             {121, 1000.0},
                                             {65, 1852.0},
                                             {66, 20.116765121552632},
                                             {67, 0.3047994715386762},
                                             {68, 0.2011676512155263},
                                             {69, 20.11684023368047},
                                             {71, 0.2011684023368047},
                                             {72, 1609.3472186944375},
                                             {73, 0.9143984146160287},
                                             {74, 0.3047997101815088},
                                             {97, 20.116782494375872},
                                             {98, 0.3047997333333333},
                                             {99, 0.2011678249437587},
                                             {100, 0.9143992},
                                             {102, 0.30479973476327077},
                                             {104, 0.9143992042898124},
                                             {105, 20.11661949},
                                             {106, 0.304797265},
                                             {107, 0.2011661949},
                                             {108, 0.914391795},
                                             {109, 1.8288},
                                             {111, 0.30480083333333335},
                                             {112, 1.00000135965},
                                             {113, 0.30479951024814694},
                                             {114, 0.30479841},
                                             {115, 0.91439523},
                                             {116, 0.3047996},
                                             {117, 0.9143988},
                                             {118, 0.3047995},
                                             {119, 0.9143985},
                                             {120, 0.9143985307444408}};

int UnitCode(double meters)
{
    // The tolerance is relative to the listed length, so it suits kilometres and links alike.
    // Codes 119 and 120 differ by about 3e-8 m, while a length near 0.914 m is allowed to be off
    // by about 9e-13 m, so neighbouring entries are not confused.
    for (const auto& u : kUnitCodes)
        if (std::fabs(u.second - meters) <= 1e-12 * u.second)
            return u.first;
    // No entry of the table has the code 0, so it can stand for an unknown length; Scan rejects
    // the system on it.
    return 0;
}

// Reads the quoted text that starts at pos (at the quote); pos moves behind the closing quote.
bool Quoted(const std::string& s, size_t& pos, std::string& out)
{
    // On failure neither pos nor out is changed. A pos behind the end of the text is a plain
    // failure.
    if (pos >= s.size() || s[pos] != '"')
        return false;
    size_t end = s.find('"', pos + 1);
    if (end == std::string::npos)
        return false;
    // In PROJCS["A",GEOGCS[ the quote is at 7 and the closing one at 9: out becomes A and pos 10,
    // the comma.
    out = s.substr(pos + 1, end - pos - 1);
    pos = end + 1;
    return true;
}

// Scan fills the fields one after another, so a record is complete only when Scan returned true.
// The parameters keep the order of the text, each as its bit and its value; unit stays 0 until the
// length is recognised.
struct Record
{
    std::string name, geog, projection;
    std::vector<std::pair<uint32_t, double>> params;
    int unit = 0;
};

// Takes the fields of an ESRI PROJCS text. False for anything else.
bool Scan(const std::string& wkt, Record& r)
{
    size_t pos = 0;
    if (wkt.rfind("PROJCS[", 0) != 0)
        return false;
    // The length of the keyword with its bracket, which puts pos on the quote that Quoted expects;
    // 7, 11, 10 and 5 below serve the same purpose.
    pos = 7;
    if (!Quoted(wkt, pos, r.name))
        return false;
    // Each search starts where the last field ended, so the geographic system, the projection and
    // the parameters must follow in this order.
    size_t g = wkt.find("GEOGCS[", pos);
    if (g == std::string::npos)
        return false;
    pos = g + 7;
    if (!Quoted(wkt, pos, r.geog))
        return false;
    size_t p = wkt.find("PROJECTION[", pos);
    if (p == std::string::npos)
        return false;
    pos = p + 11;
    if (!Quoted(wkt, pos, r.projection))
        return false;
    while ((p = wkt.find("PARAMETER[", pos)) != std::string::npos)
    {
        pos = p + 10;
        std::string name;
        if (!Quoted(wkt, pos, name) || pos >= wkt.size() || wkt[pos] != ',')
            return false;
        // The conversion stops by itself at the first character that is not part of the number, so
        // the value need not be cut out first.
        double v = std::strtod(wkt.c_str() + pos + 1, nullptr);
        auto bit = kParameterBits.find(name);
        if (bit == kParameterBits.end())
            return false;
        r.params.push_back({bit->second, v});
    }
    // The geographic system has a unit of its own, an angle, earlier in the text. The linear unit
    // is therefore taken from the end, and one found before pos, which now stands behind the last
    // parameter's name, does not count.
    size_t u = wkt.rfind("UNIT[");
    if (u == std::string::npos || u < pos)
        return false;
    pos = u + 5;
    std::string unit;
    if (!Quoted(wkt, pos, unit) || pos >= wkt.size() || wkt[pos] != ',')
        return false;
    r.unit = UnitCode(std::strtod(wkt.c_str() + pos + 1, nullptr));
    if (r.unit == 0)
        return false;
    // These limits are those of the record main lays out: 64 bytes for the name, 42 for the
    // geographic system (64 to 105), 54 for the projection (106 to 159) and ten slots of 16 bytes.
    // The strict comparisons leave at least one zero byte behind each text.
    return r.params.size() <= 10 && r.name.size() < 64 && r.geog.size() < 42 && r.projection.size() < 54;
}

// Copies no terminator and checks no length: the caller supplies a zeroed record and a text that
// passed the limits of Scan.
void Put(unsigned char* rec, size_t offset, const std::string& text)
{
    std::memcpy(rec + offset, text.data(), text.size());
}

void PutLE32(unsigned char* p, uint32_t v)
{
    // Shifting the value puts the low byte first whatever the byte order of the machine: 0x10000
    // becomes 00 00 01 00.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void PutLE64(unsigned char* p, double d)
{
    uint64_t v;
    // Copies the bits of the double unchanged, where a cast would convert the number to an
    // integer.
    std::memcpy(&v, &d, 8);
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: make_projcsbd <output file>\n");
        return 2;
    }
    PJ_CONTEXT* ctx = proj_context_create();
    proj_log_level(ctx, PJ_LOG_NONE);
    // Everything goes to a temporary file beside the target, so a run that fails leaves an earlier
    // output file as it was.
    std::string tmp = std::string(argv[1]) + ".tmp";
    FILE* out = std::fopen(tmp.c_str(), "wb");
    if (!out)
        return 1;
    // Only systems whose geographic system the catalogue describes can be written out again.
    std::set<std::string> geographic;
    for (size_t i = 0; i < CatalogTables::kGeogCsCount; ++i)
    {
        std::string name;
        // The cast suits names in plain ASCII, which must equal the narrow text from PROJ byte for
        // byte.
        for (const wchar_t* p = CatalogTables::kGeogCs[i].name; *p; ++p)
            name.push_back(static_cast<char>(*p));
        geographic.insert(name);
    }
    // Shared by both passes: a name written from the ESRI list is not written again from the EPSG
    // list.
    std::set<std::string> seen;
    size_t written = 0;
    // ESRI's own systems first: the name searches list the file's last records first, so the
    // EPSG systems come before ESRI variants of the same zone (such as "Complex" UTM zones).
    for (const char* authority : {"ESRI", "EPSG"})
    {
        PROJ_CRS_LIST_PARAMETERS* params = proj_get_crs_list_parameters_create();
        // The list parameters only point to this array, so it has to live until the query has run.
        PJ_TYPE types[] = {PJ_TYPE_PROJECTED_CRS};
        params->types = types;
        params->typesCount = 1;
        int count = 0;
        PROJ_CRS_INFO** list = proj_get_crs_info_list_from_database(ctx, authority, params, &count);
        proj_get_crs_list_parameters_destroy(params);
        for (int i = 0; list && i < count; ++i)
        {
            if (list[i]->deprecated)
                continue;
            PJ* crs = proj_create_from_database(ctx, authority, list[i]->code, PJ_CATEGORY_CRS, 0, nullptr);
            if (!crs)
                continue;
            const char* options[] = {"MULTILINE=NO", nullptr};
            // The text belongs to crs and ends with it, so Scan copies what it needs before
            // proj_destroy.
            const char* wkt = proj_as_wkt(ctx, crs, PJ_WKT1_ESRI, options);
            Record r;
            // The insertion comes last on purpose: a name is marked as seen only when its record
            // is written, so a rejected ESRI system does not block an EPSG system of the same
            // name.
            if (wkt && Scan(wkt, r) && geographic.count(r.geog) && seen.insert(r.name).second)
            {
                // The zeros end the texts, fill the unused parameter slots with bit 0 and pad the
                // record behind the unit code.
                unsigned char rec[328] = {};
                Put(rec, 0, r.name);
                Put(rec, 64, r.geog);
                Put(rec, 106, r.projection);
                for (size_t k = 0; k < r.params.size(); ++k)
                {
                    // A slot holds the bit in its first 4 bytes and the value in its last 8, with
                    // 4 zero bytes between. The tenth slot starts at 304 and ends just before the
                    // unit code at 320.
                    PutLE32(rec + 160 + 16 * k, r.params[k].first);
                    PutLE64(rec + 160 + 16 * k + 8, r.params[k].second);
                }
                // One byte is enough, since the largest code of kUnitCodes is 122.
                rec[320] = static_cast<unsigned char>(r.unit);
                std::fwrite(rec, 1, sizeof rec, out);
                ++written;
            }
            proj_destroy(crs);
        }
        proj_crs_info_list_destroy(list);
    }
    // Closing comes first in the condition so that it happens in either case; it can report an
    // error of the last buffered bytes. A file without any record counts as a failure too.
    bool ok = std::fclose(out) == 0 && written > 0;
    proj_context_destroy(ctx);
    if (!ok || std::rename(tmp.c_str(), argv[1]) != 0)
    {
        std::remove(tmp.c_str());
        return 1;
    }
    std::printf("%zu projected systems\n", written);
    return 0;
}
