// The fixed catalogue of coordinate-system definitions under their well-known-text names and
// codes (prime meridians, spheroids, projection parameters, geographic systems and their datums),
// and the projected-systems file ProjCsBD.BIN of the program folder: a plain sequence of 328-byte
// records, searched from its start on every call. A catalogue is built for one conversion of a
// projected system to or from well-known text and destroyed afterwards.
#pragma once

#include "core/CString.h"
#include "core/Collections.h"

#include <cstdint>
#include <memory>
#include <vector>

class CTextFile;

struct CPrimeMeridianDef
{
    CPrimeMeridianDef() = default;
    CPrimeMeridianDef(LPCTSTR name, int32_t code, double longitude);
    wchar_t m_szName[10] = {};
    int32_t m_nCode = 8914;
    double m_dLongitude = 0.0;
};

struct CSpheroidDef
{
    CSpheroidDef() = default;
    CSpheroidDef(int32_t code, LPCTSTR name, double semiMajorAxis, double inverseFlattening);
    int32_t m_nCode = 107185;
    wchar_t m_szName[38] = {};
    double m_dSemiMajorAxis = 0.0;
    double m_dInverseFlattening = 0.0; // 0 for a sphere
};

struct CProjParamDef
{
    CProjParamDef() = default;
    CProjParamDef(LPCTSTR name, uint32_t bit);
    wchar_t m_szName[28] = {};
    uint32_t m_nBit = 0;
};

struct CGeogCsDef
{
    CGeogCsDef() = default;
    CGeogCsDef(LPCTSTR name, int32_t spheroidCode);
    wchar_t m_szName[42] = {};
    int32_t m_nSpheroidCode = 0;
};

struct CGeogCsDatumDef
{
    CGeogCsDatumDef() = default;
    CGeogCsDatumDef(LPCTSTR geogCsName, LPCTSTR datumName, int32_t primeMeridianCode, int16_t angularUnit);
    wchar_t m_szGeogCsName[42] = {};
    wchar_t m_szDatumName[50] = {};
    int32_t m_nPrimeMeridianCode = 0;
    int16_t m_nAngularUnit = 0; // 68 degree, 71 grad
};

// One record of ProjCsBD.BIN in its stored form.
struct CProjCsRecord
{
    static const size_t kSize = 328;
    unsigned char m_bytes[kSize];

    CString GetName() const;           // bytes 0-63
    CString GetGeogCsName() const;     // bytes 64-105
    CString GetProjectionName() const; // bytes 106-159
    uint32_t GetParamBit(int slot) const;
    double GetParamValue(int slot) const;
    bool IsSlotEmpty(int slot) const;
    signed char GetUnitCode() const { return static_cast<signed char>(m_bytes[320]); }
};
static_assert(sizeof(CProjCsRecord) == 328);

// Well-known-text name and length in metres of a linear unit code of the file (null for codes
// that name no unit).
LPCTSTR LinearUnitName(int code);
double LinearUnitMeters(int code);

class CCoordSysCatalog
{
public:
    CCoordSysCatalog();
    ~CCoordSysCatalog();
    CCoordSysCatalog(const CCoordSysCatalog&) = delete;
    CCoordSysCatalog& operator=(const CCoordSysCatalog&) = delete;

    bool GetPrimeMeridian(int32_t code, CPrimeMeridianDef& def) const;
    bool GetSpheroid(int32_t code, CSpheroidDef& def) const;
    bool GetParameterName(uint32_t mask, CString& name) const;
    bool FindGeogCs(CString name, int32_t& spheroidCode) const;
    bool FindGeogCsDatum(CString name, CGeogCsDatumDef& def) const;

    // Record lists hold pointers to CProjCsRecord copies; LoadProjCsRecords and
    // FindProjCsByParams add new heap records that the caller frees (FreeProjCsRecords).
    bool LoadProjCsRecords(CString text, CPtrList* list);
    bool FindProjCsByParams(double p0, double p1, double p2, double p3, double p4, double p5, double p6,
                            double p7, double p8, double p9, CPtrList* list);
    bool FindProjCsByParams(const double values[10], CPtrList* list);
    bool FilterByName(CString text, CPtrList* source, CPtrList* destination) const;
    bool FilterByGeogCsName(CString text, CPtrList* source, CPtrList* destination) const;
    bool FilterByGeogName(CString text, CPtrList* source, CPtrList* destination) const
    {
        return FilterByGeogCsName(text, source, destination);
    }
    bool FilterOutByName(CString text, CPtrList* source, CPtrList* destination) const;
    bool FilterByProjection(CString text, CPtrList* source, CPtrList* destination) const;
    bool FilterByKind(signed char unitCode, CPtrList* source, CPtrList* destination) const;
    // Deletes the records of a list filled by LoadProjCsRecords or FindProjCsByParams, and empties it.
    static void FreeProjCsRecords(CPtrList& list);

    bool IsFileOpen() const;
    int GetPrimeMeridianCount() const { return static_cast<int>(m_primeMeridians.GetSize()); }
    int GetSpheroidCount() const { return static_cast<int>(m_spheroids.GetSize()); }
    int GetParameterCount() const { return static_cast<int>(m_parameters.GetSize()); }
    int GetGeogCsCount() const { return static_cast<int>(m_geogCs.GetSize()); }
    int GetGeogCsDatumCount() const { return static_cast<int>(m_datums.GetSize()); }
    const CGeogCsDef* GetGeogCsAt(int i) const { return static_cast<const CGeogCsDef*>(m_geogCs.GetAt(i)); }
    const CGeogCsDatumDef* GetGeogCsDatumAt(int i) const
    {
        return static_cast<const CGeogCsDatumDef*>(m_datums.GetAt(i));
    }

private:
    bool ReadRecord(CProjCsRecord& record);
    void Rewind();
    void FreeTables();

    CPtrArray m_primeMeridians;
    CPtrArray m_spheroids;
    CPtrArray m_geogCs;
    CPtrArray m_parameters;
    CPtrArray m_datums;
    std::unique_ptr<CTextFile> m_file;
    std::vector<unsigned char> m_block; // records read ahead
    size_t m_blockNext = 0;
};
