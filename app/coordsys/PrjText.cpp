/*
 * Translates between a projected system in well-known text and the zone settings, in both
 * directions. Reading classifies the tree by its parameters, ellipsoid and names, then maps the
 * result to method, datum index and zone. Writing narrows the catalog's records by name,
 * geographic system and unit, and builds a new tree from the first one left. Both directions rely
 * on the datum order NAD 1927, NAD 1983, WGS 1972, WGS 1984, which must stay the same in the
 * arrays indexed by it, and on State Plane zone names taken from a hidden combo box.
 */
#include "coordsys/PrjText.h"

#include "coordsys/CCoordSysCatalog.h"
#include "coordsys/WktNodes.h"
#include "geodetic/Geodetic.h"
#include "ui/Controls.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
struct LinearUnit
{
    char code;
    const wchar_t* name;
    double meters;
};
// Codes are case-sensitive. Lookup by length returns the first row within 1e-8 m, so the order
// matters where lengths nearly coincide: 20.116782494375872 yields 'a', not 'e', and
// 0.9143992042898124 yields 'd', which is only 4.3e-9 away.
const LinearUnit kLinearUnits[] = {{'a', L"Benoit_1895_A_Chain", 20.116782494375872},
                                   {'b', L"Benoit_1895_A_Foot", 0.3047997333333333},
                                   {'c', L"Benoit_1895_A_Link", 0.2011678249437587},
                                   {'d', L"Benoit_1895_A_Yard", 0.9143992},
                                   {'e', L"Benoit_1895_B_Chain", 20.116782494375872},
                                   {'f', L"Benoit_1895_B_Foot", 0.30479973476327077},
                                   {'g', L"Benoit_1895_B_Link", 0.2011678249437587},
                                   {'h', L"Benoit_1895_B_Yard", 0.9143992042898124},
                                   {'i', L"Clarke's_Chain", 20.11661949},
                                   {'j', L"Clarke's_foot", 0.304797265},
                                   {'k', L"Clarke's_Link", 0.2011661949},
                                   {'l', L"Clarke's_Yard", 0.914391795},
                                   {'m', L"Fathom", 1.8288},
                                   {'n', L"Foot", 0.3048},
                                   {'o', L"1865 Foot", 0.30480083333333335},
                                   {'p', L"German_legal_meter", 1.00000135965},
                                   {'q', L"Indian_Foot", 0.30479951024814694},
                                   {'r', L"Indian_1937_Foot", 0.30479841},
                                   {'s', L"Indian_1937_Yard", 0.91439523},
                                   {'t', L"Indian_1962_Foot", 0.3047996},
                                   {'u', L"Indian_1962_Yard", 0.9143988},
                                   {'v', L"Indian_1975_Foot", 0.3047995},
                                   {'w', L"Indian_1975_Yard", 0.9143985},
                                   {'x', L"Indian_Yard", 0.9143985307444408},
                                   {'y', L"Kilometer", 1000.0},
                                   {'z', L"Meter", 1.0},
                                   {'A', L"International_nautical_mile", 1852.0},
                                   {'B', L"Sears_Chain", 20.116765121552632},
                                   {'C', L"Sears_Foot", 0.3047994715386762},
                                   {'D', L"Sears_Link", 0.2011676512155263},
                                   {'E', L"Chain_US", 20.11684023368047},
                                   {'F', L"US_Foot", 0.30480060960121924},
                                   {'G', L"Link_US", 0.2011684023368047},
                                   {'H', L"Mile_US", 1609.3472186944375},
                                   {'I', L"Sears_Yard", 0.9143984146160287},
                                   {'J', L"Foot_Gold_Coast", 0.3047997101815088}};

struct AngularUnit
{
    char id;
    const wchar_t* name;
    double radians;
};
// Ids are case-sensitive. WritePrjText takes the row at index 2, Degree, as its default, so that
// row must keep its place.
const AngularUnit kAngularUnits[] = {{'c', L"Centesimal_second", 1.5707963267948967e-06},
                                     {'C', L"Centesimal_minute", 0.00015707963267948965},
                                     {'D', L"Degree", 0.017453292519943295},
                                     {'G', L"Grad", 0.01570796326794897},
                                     {'M', L"Mil", 0.0009817477042468104},
                                     {'R', L"Radian", 1.0},
                                     {'g', L"Gon", 0.01570796326794897},
                                     {'m', L"Arc-minute", 0.0002908882086657216},
                                     {'r', L"Microradian", 1e-06},
                                     {'s', L"Arc-second", 4.84813681109536e-06}};

struct DatumRow
{
    double axis, inverseFlattening;
    const wchar_t* geogCs;
    const wchar_t* datum;
};
// The row number is the datum code that DetectPrjDatum returns and ReadPrjText uses as an index.
const DatumRow kDatums[] = {{6378206.4, 294.9786982, L"GCS_North_American_1927", L"D_North_American_1927"},
                            {6378137.0, 298.257222101, L"GCS_North_American_1983", L"D_North_American_1983"},
                            {6378135.0, 298.26, L"GCS_WGS_1972", L"D_WGS_1972"},
                            {6378137.0, 298.257223563, L"GCS_WGS_1984", L"D_WGS_1984"}};

// Ellipsoid values are compared by relative difference: programs write the same ellipsoid to
// different precision (GDAL writes the Clarke 1866 inverse flattening 294.9786982 as
// 294.978698213898, 5e-11 apart), while the ellipsoids of the table that share an axis differ by
// 5e-9 and more (GRS 1980 and WGS 84), and other ellipsoids by far more.
bool SameEllipsoidValue(double value, double reference)
{
    return std::fabs(value - reference) <= 5e-10 * std::fabs(reference);
}

// TextOf and NumberOf turn a node the tree lacks into an empty text or 0, so callers can read an
// incomplete tree.
CString TextOf(const CWktText* t)
{
    return t ? t->m_strValue : CString();
}

double NumberOf(const CWktNum* n)
{
    return n ? n->m_dValue : 0.0;
}

// Without a unit this gives 0. The false easting then becomes 0 too, so the UTM test fails, and no
// unit code matches.
double UnitFactor(const CWktProjCs& p)
{
    return p.m_pUnit && p.m_pUnit->m_pFactor ? p.m_pUnit->m_pFactor->m_dValue : 0.0;
}

// The record copies of a search, freed when the list goes.
class CRecordList
{
public:
    CRecordList() = default;
    ~CRecordList() { CCoordSysCatalog::FreeProjCsRecords(m_list); }
    // Lets &all be passed where the catalog wants a list to fill. CPtrList does not delete what
    // its pointers refer to, hence the call in the destructor.
    CPtrList* operator&() { return &m_list; }
    CPtrList& Get() { return m_list; }

private:
    CPtrList m_list;
};

// The records whose ten parameter values equal those of the text, in text order.
void RecordsWithSameParameters(CCoordSysCatalog& catalog, const CWktProjCs& p, CPtrList& out)
{
    // The values go in as written, without the conversion to metres made by GetPrjParameters.
    // Missing ones stay 0; parameters after the tenth are ignored.
    double slots[10] = {};
    int i = 0;
    if (p.m_pParameters)
        for (POSITION pos = p.m_pParameters->GetHeadPosition(); pos && i < 10; ++i)
        {
            auto* parameter = static_cast<const CWktParameter*>(p.m_pParameters->GetNext(pos));
            slots[i] = NumberOf(parameter->m_pValue);
        }
    catalog.FindProjCsByParams(slots, &out);
}

bool AnyNameContains(CPtrList& records, LPCTSTR a, LPCTSTR b)
{
    for (POSITION pos = records.GetHeadPosition(); pos;)
    {
        CString name = static_cast<CProjCsRecord*>(records.GetNext(pos))->GetName();
        if (name.Find(a) != -1 && name.Find(b) != -1)
            return true;
    }
    return false;
}

// A hidden combo box that the geodetic library fills with a zone list.
class CHiddenZoneList
{
public:
    CHiddenZoneList()
    {
        AfxRegisterControlClasses();
        // The combo box needs its parent first; if either creation fails, Load returns false.
        // Without CBS_SORT the box does not reorder its items, which matters because an item's
        // position serves as the State Plane zone number.
        m_ok = m_parent.CreateEx(0, nullptr, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr) &&
               m_combo.Create(WS_CHILD | CBS_DROPDOWNLIST, CRect(0, 0, 10, 10), &m_parent, 1);
    }
    ~CHiddenZoneList()
    {
        if (m_combo.GetSafeHwnd())
            m_combo.DestroyWindow();
        if (m_parent.GetSafeHwnd())
            m_parent.DestroyWindow();
    }
    bool Ok() const { return m_ok; }
    bool Load(int coordSys) { return m_ok && LoadZoneList(&m_combo, 0, coordSys, true, true, true); }
    int Count() const { return m_combo.GetCount(); }
    CString Item(int i) const
    {
        CString text;
        m_combo.GetLBText(i, text);
        return text;
    }

private:
    CWnd m_parent;
    CComboBox m_combo;
    bool m_ok = false;
};
} // namespace

char LinearUnitCodeFromFactor(double meters)
{
    for (const LinearUnit& u : kLinearUnits)
        if (std::fabs(u.meters - meters) < 1e-8)
            return u.code;
    return 0;
}

bool LinearUnitFromCode(char code, CString& name, double& meters)
{
    for (const LinearUnit& u : kLinearUnits)
        if (u.code == code)
        {
            name = u.name;
            meters = u.meters;
            return true;
        }
    return false;
}

CString StatePlaneMatchName(const CString& zoneName)
{
    CString name = zoneName;
    name.Replace(L" ", L"_");
    // "Alaska Zone 1" becomes "Alaska_Zone_1", then "Alaska_1", then "Alaska_1_". The closing "_"
    // is needed for the substring search: "Alaska_1" would also be found in "Alaska_10_".
    if (name.Find(L"Alaska") != -1)
    {
        int z = name.Find(L"Zone_");
        if (z != -1)
            name = name.Left(z) + name.Mid(z + 5);
        name += L"_";
    }
    if (name.Find(L"California_") != -1)
        name += L"_";
    return name;
}

// Fields without a matching parameter keep what they held, so callers pass a fresh PrjParameters
// and may ignore the result. A name given twice leaves its last value.
bool GetPrjParameters(CCoordSysCatalog&, const CWktProjCs& p, PrjParameters& out)
{
    if (!p.m_pParameters)
        return false;
    const double factor = UnitFactor(p);
    for (POSITION pos = p.m_pParameters->GetHeadPosition(); pos;)
    {
        auto* parameter = static_cast<const CWktParameter*>(p.m_pParameters->GetNext(pos));
        CString name = TextOf(parameter->m_pName);
        double v = NumberOf(parameter->m_pValue);
        // In US survey feet, 1640416.6666666667 * 0.30480060960121924 gives 500000, the false
        // easting the UTM test looks for. Angles and the scale factor are taken as written.
        if (name.CompareNoCase(L"False_Easting") == 0)
            out.falseEasting = v * factor;
        else if (name.CompareNoCase(L"False_Northing") == 0)
            out.falseNorthing = v * factor;
        else if (name.CompareNoCase(L"Central_Meridian") == 0)
            out.centralMeridian = v;
        else if (name.CompareNoCase(L"Scale_Factor") == 0)
            out.scaleFactor = v;
        else if (name.CompareNoCase(L"Latitude_Of_Origin") == 0)
            out.latitudeOfOrigin = v;
    }
    return true;
}

// UTM is decided by the parameters alone, before the catalog is searched. State Plane is decided
// by the name and then confirmed by a catalog record with the same parameter values, so changed
// parameters give -1 even under a valid name.
int DetectPrjCoordSysKind(CCoordSysCatalog& catalog, const CWktProjCs& p)
{
    PrjParameters prm;
    GetPrjParameters(catalog, p, prm);
    const double primeMeridian = p.m_pGeogCs && p.m_pGeogCs->m_pPrimeMeridian
                                     ? NumberOf(p.m_pGeogCs->m_pPrimeMeridian->m_pLongitude)
                                     : 0.0;
    const CString projection = p.m_pProjection ? TextOf(p.m_pProjection->m_pName) : CString();
    const double cm = std::trunc(prm.centralMeridian);
    // UTM central meridians are odd multiples of 3. The remainder takes the sign of the dividend:
    // -123 % 6 is -3 and 3 % 6 is 3, while -120 % 6 is 0 and fails. The range is tested first
    // because casting NaN or a huge double to an integer is undefined.
    const bool cmOk = std::isfinite(cm) && std::fabs(cm) < 2147483647.0 &&
                      (static_cast<long long>(cm) % 6 == 3 || static_cast<long long>(cm) % 6 == -3);
    // A missing prime meridian counts as 0 and passes; a missing scale factor is 0 and fails
    // against 0.9996.
    if (primeMeridian == 0.0 && projection.CompareNoCase(L"Transverse_Mercator") == 0 &&
        (prm.falseNorthing == 0.0 || std::fabs(prm.falseNorthing - 10000000.0) < 1e-9) &&
        std::fabs(prm.falseEasting - 500000.0) < 1e-9 && std::fabs(prm.scaleFactor - 0.9996) < 1e-9 && cmOk &&
        prm.latitudeOfOrigin == 0.0)
        return prm.falseNorthing == 0.0 ? 2 : 3;

    CRecordList records;
    RecordsWithSameParameters(catalog, p, records.Get());
    const CString name = TextOf(p.m_pName);
    if (name.Find(L"StatePlane") != -1 && name.Find(L"1983") != -1)
        return AnyNameContains(records.Get(), L"StatePlane", L"1983") ? 1 : -1;
    if (name.Find(L"StatePlane") != -1 && name.Find(L"1927") != -1)
        return AnyNameContains(records.Get(), L"StatePlane", L"1927") ? 0 : -1;
    return -1;
}

int DetectPrjDatum(CCoordSysCatalog&, const CWktProjCs& p)
{
    const CWktGeographicCs* g = p.m_pGeogCs;
    if (!g || !g->m_pDatum || !g->m_pDatum->m_pSpheroid)
        return -1;
    const double axis = NumberOf(g->m_pDatum->m_pSpheroid->m_pSemiMajorAxis);
    const double invf = NumberOf(g->m_pDatum->m_pSpheroid->m_pInverseFlattening);
    const CString geog = TextOf(g->m_pName), datum = TextOf(g->m_pDatum->m_pName);
    // Both ellipsoid values and both names must agree, so a known ellipsoid under another datum
    // name is not recognised.
    for (int code = 0; code < 4; ++code)
    {
        const DatumRow& r = kDatums[code];
        if (SameEllipsoidValue(axis, r.axis) && SameEllipsoidValue(invf, r.inverseFlattening) &&
            geog.CompareNoCase(r.geogCs) == 0 && datum.CompareNoCase(r.datum) == 0)
            return code;
    }
    return -1;
}

// The zone list proposes and the catalog confirms. The first entry whose match name occurs in the
// system's name is the only candidate, and it counts only if a record with the same parameters has
// that piece in its name too. If not, no later entry is tried.
int FindStatePlaneZone(CCoordSysCatalog& catalog, const CWktProjCs& p, int coordSys)
{
    CHiddenZoneList list;
    if (!list.Load(coordSys))
        return -1;
    const CString name = TextOf(p.m_pName);
    int candidate = -1;
    CString match;
    for (int i = 0; i < list.Count(); ++i)
    {
        CString m = StatePlaneMatchName(list.Item(i));
        if (!m.IsEmpty() && name.Find(m) != -1)
        {
            candidate = i;
            match = m;
            break;
        }
    }
    if (candidate < 0)
        return -1;
    CRecordList records;
    RecordsWithSameParameters(catalog, p, records.Get());
    for (POSITION pos = records.Get().GetHeadPosition(); pos;)
        if (static_cast<CProjCsRecord*>(records.Get().GetNext(pos))->GetName().Find(match) != -1)
            return candidate;
    return -1;
}

// A meridian of 3 gives 31 + 0 = 31 and 177 gives 31 + 29 = 60, while -123 becomes 126 and gives
// 31 - 21 = 10.
int UtmZoneFromCentralMeridian(double lambda)
{
    if (!std::isfinite(lambda) || std::fabs(lambda) > 1e9)
        return -1;
    // Longitudes counted eastward past 180 become western ones: 183 turns into 183 - 360 = -177,
    // which gives 31 - 180 / 6 = zone 1.
    if (lambda > 180)
        lambda = static_cast<double>(static_cast<long long>(lambda) % 360) - 360;
    if (lambda > 0 && lambda < 180)
        return static_cast<int>(31 + (lambda - 3) / 6);
    lambda = -lambda + 3;
    return static_cast<int>(31 - lambda / 6);
}

// The outputs are filled step by step: unitCode is set even when the reading fails, and info may
// be partly changed by then, so info is meaningful only after true. A unit code of 0 does not in
// itself fail the reading.
bool ReadPrjText(CCoordSysCatalog& catalog, const CWktProjCs* projCs, CCoordSysInfo& info, char& unitCode,
                 bool& southern)
{
    if (!projCs)
    {
        unitCode = 0;
        return false;
    }
    const CWktProjCs& p = *projCs;
    PrjParameters prm;
    GetPrjParameters(catalog, p, prm);
    unitCode = LinearUnitCodeFromFactor(UnitFactor(p));
    const int kind = DetectPrjCoordSysKind(catalog, p);
    if (kind < 0)
        return false;
    const int datum = DetectPrjDatum(catalog, p);
    if (datum < 0)
        return false;
    // Method 0 takes State Plane and the northern UTM zones 1 to 20 on the two NAD datums.
    // Meridian -123 on NAD 1983 gives method 0, system 2; on WGS 1984 it gives method 1, system 0.
    // The bound -57, zone 21, already belongs to method 1.
    int method = 1;
    if (kind == 0 || kind == 1 ||
        (kind == 2 && prm.centralMeridian > -180 && prm.centralMeridian < -57 && (datum == 0 || datum == 1)))
        method = 0;
    info.m_nMethod = method;
    info.m_nCoordSys = method == 0 ? kind : 0;
    southern = method == 1 && kind == 3;
    // The index counts within the datums of the chosen method and system: NAD 1983 is 0 for State
    // Plane 1983, 1 for UTM under method 0 and 3 under method 1. A pairing without a number stays
    // -1 and ends the reading.
    int index = -1;
    if (method == 0 && kind == 0)
        index = datum == 0 ? 0 : -1;
    else if (method == 0 && kind == 1)
        index = datum == 1 ? 0 : datum == 2 ? 1 : datum == 3 ? 2 : -1;
    else if (method == 0 && kind == 2)
        index = datum == 0 ? 0 : datum == 1 ? 1 : -1;
    else
    {
        // This map is its own inverse, so WritePrjText uses the same numbers in kMethod1 to get
        // the datum code back.
        const int map[4] = {2, 3, 0, 1};
        index = map[datum];
    }
    if (index < 0)
        return false;
    info.m_nHDatum = index;
    // A State Plane zone is a position in the zone list, counted from 0; a UTM zone is the zone
    // number itself.
    int zone = kind == 0   ? FindStatePlaneZone(catalog, p, 0)
               : kind == 1 ? FindStatePlaneZone(catalog, p, 1)
                           : UtmZoneFromCentralMeridian(prm.centralMeridian);
    if (zone == -1)
        return false;
    info.m_nZone = zone;
    return true;
}

bool WritePrjText(CCoordSysCatalog& catalog, CCoordSysInfo info, char unitCode, CWktProjCs*& tree,
                  const bool& southern)
{
    CHiddenZoneList zones;
    if (!zones.Ok())
        return false;
    CRecordList all;
    std::vector<std::unique_ptr<CPtrList>> lists;
    CPtrList* current = nullptr;
    // Runs one filter from the current list into a new one, which then becomes current. The lists
    // stay in the vector because current points into it. A search must come first, since current
    // is null until then.
    auto step = [&](auto filter) -> void
    {
        auto next = std::make_unique<CPtrList>(10);
        filter(current, next.get());
        current = next.get();
        lists.push_back(std::move(next));
    };
    auto name = [&](LPCTSTR t) { step([&](CPtrList* s, CPtrList* d) { catalog.FilterByName(t, s, d); }); };
    auto notName = [&](LPCTSTR t)
    { step([&](CPtrList* s, CPtrList* d) { catalog.FilterOutByName(t, s, d); }); };
    auto geog = [&](LPCTSTR t)
    { step([&](CPtrList* s, CPtrList* d) { catalog.FilterByGeogName(t, s, d); }); };
    auto unit = [&]() {
        step([&](CPtrList* s, CPtrList* d)
             { catalog.FilterByKind(static_cast<signed char>(unitCode), s, d); });
    };
    auto search = [&](const CString& t)
    {
        catalog.LoadProjCsRecords(t, &all);
        current = &all.Get();
    };
    CString suffix;
    // Zone 10 gives "_10N" or "_10S". With the leading "_", the suffix "_1N" does not occur in a
    // name ending in "_11N".
    suffix.Format(southern ? L"_%iS" : L"_%iN", info.m_nZone);

    const int m = info.m_nMethod, cs = info.m_nCoordSys, d = info.m_nHDatum;
    if (m == 0 && (cs == 0 || cs == 1) && d == 0)
    {
        if (!zones.Load(cs) || info.m_nZone < 0 || info.m_nZone >= zones.Count())
            return false;
        const CString zoneName = StatePlaneMatchName(zones.Item(info.m_nZone));
        search(zoneName);
        name(cs == 0 ? L"1927" : L"1983");
        name(L"NAD");
        name(L"StatePlane");
        unit();
        notName(L"HARN");
        if (cs == 0)
        {
            geog(L"GCS_North_American_1927");
            CPtrList* source = current;
            auto chosen = std::make_unique<CPtrList>(10);
            // Alaska zone 1 is looked for as an oblique Mercator, the other zones as either of two
            // projections. Those two calls read the same source and fill the same list, so a
            // record of either projection can remain.
            if (zoneName.CompareNoCase(L"Alaska_1_") == 0)
                catalog.FilterByProjection(L"Hotine_Oblique_Mercator_Azimuth_Natural_Origin", source,
                                           chosen.get());
            else
            {
                catalog.FilterByProjection(L"Transverse_Mercator", source, chosen.get());
                catalog.FilterByProjection(L"Lambert_Conformal_Conic", source, chosen.get());
            }
            current = chosen.get();
            lists.push_back(std::move(chosen));
        }
    }
    else if ((m == 0 && cs == 2 && (d == 0 || d == 1)) || (m == 1 && cs == 0 && d >= 0 && d <= 3))
    {
        // Datum of the record: NAD 1927, NAD 1983, WGS 1972 or WGS 1984.
        static const int kMethod0[2] = {0, 1};
        static const int kMethod1[4] = {2, 3, 0, 1};
        // Turns the datum index back into the datum code: index 1 means NAD 1983 under method 0
        // but WGS 1984 under method 1.
        const int datum = m == 0 ? kMethod0[d] : kMethod1[d];
        static const wchar_t* const years[4] = {L"1927", L"1983", L"1972", L"1984"};
        static const wchar_t* const geogs[4] = {L"GCS_North_American_1927", L"GCS_North_American_1983",
                                                L"GCS_WGS_1972", L"GCS_WGS_1984"};
        search(L"UTM");
        name(years[datum]);
        name(datum < 2 ? L"NAD" : L"WGS");
        name(suffix);
        if (datum >= 2)
            notName(L"_BE");
        geog(geogs[datum]);
        unit();
    }
    // A null current means that neither branch applied, as for State Plane with a datum index
    // other than 0. Of several remaining records the first is used.
    if (!current || current->IsEmpty())
        return false;
    const CProjCsRecord& record = *static_cast<const CProjCsRecord*>(current->GetHead());

    const CString geogName = record.GetGeogCsName();
    CGeogCsDatumDef datumDef;
    CSpheroidDef spheroid;
    CPrimeMeridianDef primeMeridian;
    int32_t spheroidCode = 0;
    // Must run before the prime meridian is fetched, because that lookup uses the code stored in
    // datumDef.
    catalog.FindGeogCsDatum(geogName, datumDef);
    if (catalog.FindGeogCs(geogName, spheroidCode))
        catalog.GetSpheroid(spheroidCode, spheroid);
    catalog.GetPrimeMeridian(datumDef.m_nPrimeMeridianCode, primeMeridian);

    // The angular unit; a missing or unknown id writes degrees.
    const AngularUnit* angular = &kAngularUnits[2];
    for (const AngularUnit& a : kAngularUnits)
        if (a.id == static_cast<char>(datumDef.m_nAngularUnit))
            angular = &a;
    CString linearName = L"Meter";
    double linearFactor = 1.0;
    // The unit comes from the chosen record, not from the unitCode argument, so that it has the
    // same source as the parameter values. An unknown code writes metres.
    const char code = static_cast<char>(record.GetUnitCode());
    if (!LinearUnitFromCode(code, linearName, linearFactor))
    {
        linearName = L"Meter";
        linearFactor = 1.0;
    }

    // There is no early return from here on: the new nodes have no owner until they hang in the
    // tree, and a return added before that would leak them.
    auto* parameters = new CPtrList(10);
    for (int slot = 0; slot < 10; ++slot)
    {
        if (record.IsSlotEmpty(slot))
            continue;
        CString parameterName;
        // A slot without a known parameter bit has no name to write and is left out.
        if (!catalog.GetParameterName(record.GetParamBit(slot), parameterName))
            continue;
        parameters->AddTail(
            new CWktParameter(new CWktText(parameterName), new CWktNum(record.GetParamValue(slot))));
    }
    auto* geogCs =
        new CWktGeographicCs(new CWktText(geogName),
                             new CWktDatum(new CWktText(datumDef.m_szDatumName),
                                           new CWktSpheroid(spheroid.m_szName, spheroid.m_dSemiMajorAxis,
                                                            spheroid.m_dInverseFlattening)),
                             new CWktPrimeMeridian(primeMeridian.m_szName, primeMeridian.m_dLongitude),
                             new CWktUnit(angular->name, angular->radians));
    // The only assignment to tree, so after a result of false the caller's pointer is unchanged.
    tree =
        new CWktProjCs(new CWktText(record.GetName()), geogCs, new CWktProjection(record.GetProjectionName()),
                       parameters, new CWktUnit(linearName, linearFactor));
    return true;
}
