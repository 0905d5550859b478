// The geodetic library: lists of transformation methods, coordinate systems, horizontal datums and
// zones, addressed by integer indices, and the transformation between geographic and grid
// coordinates in that index space. The transformations themselves are PROJ's.
//
// Index space (the program stores only these numbers):
//   method 0 "NAD" (North American datums), method 1 "3D" (datums related through WGS 84).
//   Output systems, method 0: 0 Geographic, 1 State Plane 1927, 2 State Plane 1983, 3 UTM,
//     4 Albers, 5 Custom.  Method 1: 0 Geographic, 1 UTM, 2 Geocentric (not selectable),
//     3 Albers, 4 Custom.
//   Datums, method 0: Geographic and Custom NAD27, NAD83, WGS72, WGS84; State Plane 1927 NAD27;
//     State Plane 1983 NAD83, WGS72, WGS84; UTM and Albers NAD27, NAD83. Method 1, every system:
//     WGS72, WGS84, NAD27, NAD83, then ETRS89, ED50, OSGB36, GDA94, NZGD2000, SIRGAS 2000, Tokyo.
//   Input systems carry one extra entry, "Geocentric", inserted before Albers (method 0) or at
//     position 2 (method 1); so an output system s is input system s, or s + 1 from there on.
//   Zones: UTM zone n is index n (0 = automatic in an output record; a negative zone in an input
//     record is the southern hemisphere); State Plane and Albers zones are positions in their
//     lists (0-based; State Plane zones carry ESRI-style names such as "Texas North FIPS 4201",
//     "California III", "Alaska Zone 1"); -1 = no zone. The State Plane lists are fixed tables
//     of EPSG systems (GetStatePlaneZoneEpsg), so a stored index keeps its zone.
// Geographic coordinates travel as signed packed D.MMSS degrees; grid coordinates in the unit of
// the system (metres; US survey feet for State Plane 1927 and custom systems in feet).
#pragma once

#include "core/CString.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CComboBox;

#pragma pack(push, 2)
// The parameter record of one transformation; the layout is fixed (2,662 bytes).
struct Input_Trans_Params
{
    int16_t InMethod;
    int16_t InCoordSys;
    int16_t InReserved1;
    int16_t InHDatum;
    int16_t InReserved2;
    int16_t InZone;
    double InCoord1; // northing, or latitude (signed packed D.MMSS)
    double InCoord2; // easting, or longitude (signed packed D.MMSS)
    double InHeight;
    double ReservedDouble;
    int16_t InReserved3;
    int16_t InReserved4;
    char16_t InFile[260];
    int16_t OutCoordSys;
    int16_t OutReserved1;
    int16_t OutHDatum;
    int16_t OutReserved2;
    int16_t OutZone; // 0 = automatic UTM zone, -1 = none
    int16_t OutReserved3;
    int16_t OutReserved4;
    char16_t OutFile[260];
    char16_t DataDir[260];
    char16_t FurtherPath1[260];
    char16_t FurtherPath2[260];
};

// What a transformation reports besides its result; ZoneUsed is the zone the library used.
struct GeodeticStatus
{
    unsigned char Reserved[80];
    int16_t ZoneUsed;
};

// Result: first coordinate (northing or latitude), second (easting or longitude), height.
struct GeodeticResult
{
    double Coord1;
    double Coord2;
    double Height;
    unsigned char Reserved[2];
};

// The 82-byte zone block that Local_Height reads: a kind, then the ten projection values of the
// zone (a zone file's "P" line gives them, lengths in metres), numbered 1 to 10 in this order.
// Kind 1 holds a local vertical reference, a plane through a reference point (values 1 and 2):
// local height = height + Offset + SlopeNorth * (metres north of the reference) + SlopeEast *
// (metres east). Kind 0 = no local heights.
struct LocalHeightBlock
{
    int16_t Kind;
    double RefLatitude;   // value 1: signed packed D.MMSS
    double RefLongitude;  // value 2: signed packed D.MMSS
    double Values3To6[4]; // values 3 to 6: the zone's projection, not read here
    double Offset;        // value 7: metres
    double SlopeNorth;    // value 8: metres per metre
    double SlopeEast;     // value 9: metres per metre
    double Value10;       // value 10: not read here
};
#pragma pack(pop)

static_assert(offsetof(Input_Trans_Params, InFile) == 48);
static_assert(offsetof(Input_Trans_Params, OutCoordSys) == 568);
static_assert(offsetof(Input_Trans_Params, OutZone) == 576);
static_assert(offsetof(Input_Trans_Params, OutFile) == 582);
static_assert(offsetof(Input_Trans_Params, DataDir) == 1102);
static_assert(offsetof(Input_Trans_Params, FurtherPath2) == 2142);
static_assert(sizeof(Input_Trans_Params) == 2662);
static_assert(offsetof(GeodeticStatus, ZoneUsed) == 80 && sizeof(GeodeticStatus) == 82);
static_assert(sizeof(GeodeticResult) == 26);
static_assert(sizeof(LocalHeightBlock) == 82 && offsetof(LocalHeightBlock, Offset) == 50);

// Transforms the input coordinates of params into the output system. Returns 1 on success, 0 when
// the systems, datums, zones or the coordinates are refused.
int Geodetic_Transformation(const Input_Trans_Params* params, GeodeticStatus* status, GeodeticResult* result);

// The length in metres of one unit of the output system's grid coordinates (1 for metres, the US
// survey foot for State Plane 1927 and custom systems in feet); 1 when written, 0 for a record
// whose output system cannot be described or has no grid.
int Geodetic_GridUnit(const Input_Trans_Params* params, double* metresPerUnit);

// The output system of params as ESRI well-known text (as a projection file holds it), for a
// system the projection-file catalogue cannot name (a custom one). 1 when written, 0 for a system
// that cannot be described or has no grid.
int Geodetic_GridSystemEsriWkt(const Input_Trans_Params* params, std::string* wkt);

// Grid units of the output system per unit of a source (a basemap layer, an image) whose
// coordinates are in a unit metresPerUnit metres long: the one conversion of every source's unit
// into the map's space, which is the output system's own grid unit. Exactly 1 for a source in
// the grid's unit; the metre length itself (the map taken as metres) when the output system has
// no linear grid unit or cannot be described.
double Geodetic_SourceUnitToGrid(const Input_Trans_Params* params, double metresPerUnit);

// Whether a source's coordinate system (an "EPSG:n" code, a WKT text such as a projection file
// holds, or a PROJ string) is the grid of the params' input system (the record that converts
// grid coordinates to geographic ones, whose input zone carries the hemisphere): compared by
// what the two systems are, not by how they are written. 1 the same, 0 different, -1 when
// either cannot be described (the automatic UTM zone before its first position, say).
int Geodetic_IsSameSystem(const Input_Trans_Params* params, const char* definition);

// The length in metres of one unit of a projected system's coordinates (an "EPSG:n" code, a WKT
// text or a PROJ string), as PROJ's database gives it; 1 when written, 0 for a system that is
// not projected or cannot be read.
int Geodetic_SystemUnit(const char* definition, double* metresPerUnit);

// A custom system's definition is kept while its file stays as it was, and the answers of
// Geodetic_IsSameSystem are kept; this forgets both, for a zone set up again.
void Geodetic_ForgetDefinitions();

// PROJ looks for datum grids in the record's data folder before its own folders. When the most
// accurate transformation between two systems needs a grid that is in neither, PROJ uses a less
// accurate one (between NAD27 and NAD83 none at all). The names of such grids, separated by ", ",
// that were found since the last call; each grid is named once in the life of the process.
CString Geodetic_TakeMissingGrids();

// The local height of a position (signed packed D.MMSS, height in metres); 1 when written.
int Local_Height(LocalHeightBlock zone, double latitude, double longitude, double height,
                 double* localHeight);

// List filling: the combo box is emptied and filled with the selectable entries. The system of
// LoadHDatumList and LoadZoneList is a position in the list of LoadCoordSystemList (method 0:
// position i is system i + 1; method 1: positions 0, 1, 2 are systems 1, 3, 4); item i of a datum
// or zone list is datum or zone index i. The flags do not change the lists. False for an unknown
// method or position.
bool LoadCoordSystemList(CComboBox* combo, int method, bool flag1, bool flag2);
bool LoadHDatumList(CComboBox* combo, int method, int coordSys, bool flag1, bool flag2);
bool LoadZoneList(CComboBox* combo, int method, int coordSys, bool flag1, bool flag2, bool flag3);

// Names; empty for an index outside the lists.
CString GetMethodString(int method, bool custom);
CString GetCoordSystemString(int method, int coordSys, bool flag1, bool flag2);
CString GetHDatumString(int method, int coordSys, int datum, bool flag1, bool flag2);
CString GetZoneString(int method, int coordSys, int zone, bool flag1, bool flag2, bool flag3);

// Indices of the output systems of a method; -1 when the method has no such system.
int GetGeodeticIndex(int method);
int GetCustomIndex(int method, bool flag);
int GetUTMIndex(int method, bool flag);
int GetStatePlane1927Index(int method, bool flag);
int GetStatePlane1983Index(int method, bool flag);
int GetAlbersIndex(int method, bool flag);

// The EPSG code of a State Plane zone index (system: 0 = 1927, 1 = 1983); 0 outside the lists.
int GetStatePlaneZoneEpsg(int system, int zone);

// Counts, for callers that walk the lists (tests, the projection-file writer).
int GetMethodCount();
int GetCoordSystemCount(int method);
int GetHDatumCount(int method, int coordSys);
int GetZoneCount(int method, int coordSys);
