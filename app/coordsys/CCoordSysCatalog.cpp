/*
 * Finds projected coordinate systems in a binary file of fixed-size records beside the program,
 * and answers lookups by code or name from small tables that the constructor copies to the heap. A
 * search rewinds the file, takes records one by one out of a block buffer and puts a heap copy of
 * each match into the caller's list. The filters then narrow one list into another that shares the
 * same record pointers, so the records must be freed through one list alone. File position and
 * block belong to the catalog, so two searches cannot run interleaved. Exceptions while opening,
 * seeking or reading are caught here and end as false or as fewer results.
 */
#include "coordsys/CCoordSysCatalog.h"

#include "coordsys/CatalogTables.h"
#include "core/FileApi.h"
#include "geometry/CTextFile.h"

#include <cmath>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>

namespace
{
// Fills a fixed name field; size counts characters, not bytes. The field is zeroed first and at
// most size - 1 characters are copied, so it always ends in a zero and a longer name is cut. A
// null name leaves it empty.
void CopyName(wchar_t* field, size_t size, LPCTSTR name)
{
    std::memset(field, 0, size * sizeof(wchar_t));
    if (!name)
        return;
    for (size_t i = 0; i + 1 < size && name[i]; ++i)
        field[i] = name[i];
}

// A name field of the file: 8-bit characters up to the zero byte or the end of the field.
CString FieldText(const unsigned char* p, size_t size)
{
    CString text;
    // The bytes are unsigned, so 0xE9 becomes the wide character 0xE9; a signed char would turn it
    // into a negative number first.
    for (size_t i = 0; i < size && p[i]; ++i)
        text += static_cast<wchar_t>(p[i]);
    return text;
}

// The text as the file's 8-bit characters. False when it holds a zero or a character above 0xFF:
// no byte of a field's name stands for one, so no field contains the text.
bool NarrowText(const CString& text, std::string& narrow)
{
    narrow.clear();
    const wchar_t* t = text.GetString();
    // Runs over the stated length and not up to the first zero, so that a zero inside the text is
    // noticed and refused.
    for (int i = 0; i < text.GetLength(); ++i)
    {
        const auto c = static_cast<unsigned long>(t[i]);
        if (c == 0 || c > 0xFF)
            return false;
        narrow.push_back(static_cast<char>(c));
    }
    return true;
}

// A field contains the 8-bit text when the text is found anywhere in it (an empty text always is).
bool ContainsNarrow(const unsigned char* p, size_t size, std::string_view text)
{
    const char* field = reinterpret_cast<const char*>(p);
    // A name that fills its field has no zero byte behind it, so the length is limited by size.
    // The search is case-sensitive.
    return std::string_view(field, strnlen(field, size)).find(text) != std::string_view::npos;
}

// The same for a wide text: the field's bytes are compared as the wide characters they stand for.
bool Contains(const unsigned char* p, size_t size, const CString& text)
{
    std::string narrow;
    return NarrowText(text, narrow) && ContainsNarrow(p, size, narrow);
}

// Puts together a number of n bytes, at most 8, stored lowest byte first. The loop starts at the
// highest byte: 34 12 gives 0x12 and then 0x1234. Working on single bytes makes it independent of
// alignment and of the machine's own byte order.
uint64_t LE(const unsigned char* p, int n)
{
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// A unit of length: its code, its name and the length of one unit in metres.
struct UnitRow
{
    int code;
    LPCTSTR name;
    double meters;
};
// The codes jump from 74 to 97, so a code cannot serve as an index. Rows are found by search, and
// their order does not matter as long as no code appears twice.
const UnitRow kUnits[] = {{65, L"International_nautical_mile", 1852.0},
                          {66, L"Sears_Chain", 20.116765121552632},
                          {67, L"Sears_Foot", 0.3047994715386762},
                          {68, L"Sears_Link", 0.2011676512155263},
                          {69, L"Chain_US", 20.11684023368047},
                          {70, L"US_Foot", 0.30480060960121924},
                          {71, L"Link_US", 0.2011684023368047},
                          {72, L"Mile_US", 1609.3472186944375},
                          {73, L"Sears_Yard", 0.9143984146160287},
                          {74, L"Foot_Gold_Coast", 0.3047997101815088},
                          {97, L"Benoit_1895_A_Chain", 20.116782494375872},
                          {98, L"Benoit_1895_A_Foot", 0.3047997333333333},
                          {99, L"Benoit_1895_A_Link", 0.2011678249437587},
                          {100, L"Benoit_1895_A_Yard", 0.9143992},
                          {101, L"Benoit_1895_B_Chain", 20.116782494375872},
                          {102, L"Benoit_1895_B_Foot", 0.30479973476327077},
                          {103, L"Benoit_1895_B_Link", 0.2011678249437587},
                          {104, L"Benoit_1895_B_Yard", 0.9143992042898124},
                          {105, L"Clarke's_Chain", 20.11661949},
                          {106, L"Clarke's_foot", 0.304797265},
                          {107, L"Clarke's_Link", 0.2011661949},
                          {108, L"Clarke's_Yard", 0.914391795},
                          {109, L"Fathom", 1.8288},
                          {110, L"Foot", 0.3048},
                          {111, L"1865 Foot", 0.30480083333333335},
                          {112, L"German_legal_meter", 1.00000135965},
                          {113, L"Indian_Foot", 0.30479951024814694},
                          {114, L"Indian_1937_Foot", 0.30479841},
                          {115, L"Indian_1937_Yard", 0.91439523},
                          {116, L"Indian_1962_Foot", 0.3047996},
                          {117, L"Indian_1962_Yard", 0.9143988},
                          {118, L"Indian_1975_Foot", 0.3047995},
                          {119, L"Indian_1975_Yard", 0.9143985},
                          {120, L"Indian_Yard", 0.9143985307444408},
                          {121, L"Kilometer", 1000.0},
                          {122, L"Meter", 1.0}};

const UnitRow* FindUnit(int code)
{
    for (const UnitRow& u : kUnits)
        if (u.code == code)
            return &u;
    return nullptr;
}

// The common loop of the filters. pass is a plain function pointer, so the lambdas given to it
// capture nothing and get the wanted value through arg. Matches are appended to whatever
// destination already holds, and true means that the filter ran, not that something matched. The
// same list on both sides is refused, because appending to the list being walked could go on
// without end.
bool FilterList(CPtrList* source, CPtrList* destination, bool (*pass)(const CProjCsRecord&, const void*),
                const void* arg)
{
    if (!source || !destination || source == destination)
        return false;
    for (POSITION pos = source->GetHeadPosition(); pos;)
    {
        // GetNext returns the current entry and moves pos on.
        void* p = source->GetNext(pos);
        // A null entry is skipped. The pointer itself is passed on, so both lists then refer to
        // the same record.
        if (p && pass(*static_cast<const CProjCsRecord*>(p), arg))
            destination->AddTail(p);
    }
    return true;
}
} // namespace

// The name for a unit code, or null for an unknown one. It points into the constant table and must
// not be freed.
LPCTSTR LinearUnitName(int code)
{
    const UnitRow* u = FindUnit(code);
    return u ? u->name : nullptr;
}

// Metres per unit, or 0.0 for an unknown code, so a caller has to check the result before dividing
// by it.
double LinearUnitMeters(int code)
{
    const UnitRow* u = FindUnit(code);
    return u ? u->meters : 0.0;
}

// This and the constructors below copy the name into the object's own array, so the text passed in
// need not live on.
CPrimeMeridianDef::CPrimeMeridianDef(LPCTSTR name, int32_t code, double longitude)
    : m_nCode(code), m_dLongitude(longitude)
{
    CopyName(m_szName, std::size(m_szName), name);
}

CSpheroidDef::CSpheroidDef(int32_t code, LPCTSTR name, double semiMajorAxis, double inverseFlattening)
    : m_nCode(code), m_dSemiMajorAxis(semiMajorAxis), m_dInverseFlattening(inverseFlattening)
{
    CopyName(m_szName, std::size(m_szName), name);
}

// The bit is what GetParameterName compares with its mask.
CProjParamDef::CProjParamDef(LPCTSTR name, uint32_t bit) : m_nBit(bit)
{
    CopyName(m_szName, std::size(m_szName), name);
}

// The spheroid code is the link to the spheroid table: FindGeogCs hands it out and GetSpheroid
// looks it up.
CGeogCsDef::CGeogCsDef(LPCTSTR name, int32_t spheroidCode) : m_nSpheroidCode(spheroidCode)
{
    CopyName(m_szName, std::size(m_szName), name);
}

// Ties a geographic system to its datum name, prime meridian and angular unit. FindGeogCsDatum
// searches by the first name, and the meridian code can be passed to GetPrimeMeridian.
CGeogCsDatumDef::CGeogCsDatumDef(LPCTSTR geogCsName, LPCTSTR datumName, int32_t primeMeridianCode,
                                 int16_t angularUnit)
    : m_nPrimeMeridianCode(primeMeridianCode), m_nAngularUnit(angularUnit)
{
    CopyName(m_szGeogCsName, std::size(m_szGeogCsName), geogCsName);
    CopyName(m_szDatumName, std::size(m_szDatumName), datumName);
}

// A record starts with three text fields, one directly after another: this name in bytes 0 to 63,
// the geographic system from 64 and the projection from 106 to 159. The numeric slots follow at
// 160.
CString CProjCsRecord::GetName() const
{
    return FieldText(m_bytes, 64);
}

CString CProjCsRecord::GetGeogCsName() const
{
    return FieldText(m_bytes + 64, 42);
}

CString CProjCsRecord::GetProjectionName() const
{
    return FieldText(m_bytes + 106, 54);
}

// Ten slots of 16 bytes start at byte 160, with the parameter's bit in the first 4 bytes and its
// value in the last 8. Slot 3 has its bit at 160 + 48 = 208 and its value at 216. A slot outside 0
// to 9 gives 0 and reads nothing.
uint32_t CProjCsRecord::GetParamBit(int slot) const
{
    return slot >= 0 && slot < 10 ? static_cast<uint32_t>(LE(m_bytes + 160 + 16 * slot, 4)) : 0;
}

double CProjCsRecord::GetParamValue(int slot) const
{
    if (slot < 0 || slot >= 10)
        return 0.0;
    // The eight bytes are gathered as an integer and then copied bit for bit into the double. The
    // value may lie at any address in the record, so reading it through a double pointer would not
    // be portable.
    uint64_t bits = LE(m_bytes + 160 + 16 * slot + 8, 8);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Both parts must be zero: a slot with a bit and the value 0.0 is a parameter in use. A slot
// number out of range counts as empty too, as both getters return zero for it.
bool CProjCsRecord::IsSlotEmpty(int slot) const
{
    return GetParamBit(slot) == 0 && GetParamValue(slot) == 0.0;
}

// Opens the file first and fills the tables afterwards. If opening just returns false, the tables
// are still filled and the lookups by code and name work without the file. An exception leaves
// early, with the tables empty.
CCoordSysCatalog::CCoordSysCatalog() : m_file(std::make_unique<CTextFile>())
{
    try
    {
        wchar_t path[260] = {};
        GetModuleFileName(nullptr, path, 260);
        CString folder(path);
        // Cuts the program's own file name off its path, so the data file is looked for beside the
        // program and not in the current folder.
        int cut = folder.ReverseFind(L'\\');
        if (cut >= 0)
            folder = folder.Left(cut);
        CString file = folder + L"\\ProjCsBD.BIN";
        if (m_file->Open(file, 0) && m_file->IsOpen())
            m_file->Seek(0, CFile::begin);
    }
    catch (CException* e)
    {
        // The file stays closed; every file search then finds nothing, and the tables stay empty.
        e->Delete();
        return;
    }
    using namespace CatalogTables;
    // Each table row becomes a heap object owned by the catalog, and FreeTables deletes them. The
    // arrays keep the order of the tables, which decides the winner where a lookup stops at the
    // first match.
    for (size_t i = 0; i < kPrimeMeridianCount; ++i)
        m_primeMeridians.Add(new CPrimeMeridianDef(kPrimeMeridians[i].name, kPrimeMeridians[i].code,
                                                   kPrimeMeridians[i].longitude));
    for (size_t i = 0; i < kSpheroidCount; ++i)
        m_spheroids.Add(new CSpheroidDef(kSpheroids[i].code, kSpheroids[i].name, kSpheroids[i].semiMajorAxis,
                                         kSpheroids[i].inverseFlattening));
    for (size_t i = 0; i < kParameterCount; ++i)
        m_parameters.Add(new CProjParamDef(kParameters[i].name, kParameters[i].bit));
    for (size_t i = 0; i < kGeogCsCount; ++i)
        m_geogCs.Add(new CGeogCsDef(kGeogCs[i].name, kGeogCs[i].spheroidCode));
    for (size_t i = 0; i < kGeogCsDatumCount; ++i)
        m_datums.Add(new CGeogCsDatumDef(kGeogCsDatums[i].geogCsName, kGeogCsDatums[i].datumName,
                                         kGeogCsDatums[i].primeMeridianCode, kGeogCsDatums[i].angularUnit));
}

CCoordSysCatalog::~CCoordSysCatalog()
{
    FreeTables();
    // An exception that leaves a destructor ends the program, so a failing Close is swallowed
    // here.
    try
    {
        if (m_file->IsOpen())
            m_file->Close();
    }
    catch (CException* e)
    {
        e->Delete();
    }
}

// The arrays hold untyped pointers, so each loop has to cast to the type that the constructor put
// in before deleting. RemoveAll drops the dead pointers, which makes a second call harmless.
void CCoordSysCatalog::FreeTables()
{
    for (int i = 0; i < m_primeMeridians.GetSize(); ++i)
        delete static_cast<CPrimeMeridianDef*>(m_primeMeridians[i]);
    m_primeMeridians.RemoveAll();
    for (int i = 0; i < m_spheroids.GetSize(); ++i)
        delete static_cast<CSpheroidDef*>(m_spheroids[i]);
    m_spheroids.RemoveAll();
    for (int i = 0; i < m_geogCs.GetSize(); ++i)
        delete static_cast<CGeogCsDef*>(m_geogCs[i]);
    m_geogCs.RemoveAll();
    for (int i = 0; i < m_parameters.GetSize(); ++i)
        delete static_cast<CProjParamDef*>(m_parameters[i]);
    m_parameters.RemoveAll();
    for (int i = 0; i < m_datums.GetSize(); ++i)
        delete static_cast<CGeogCsDatumDef*>(m_datums[i]);
    m_datums.RemoveAll();
}

bool CCoordSysCatalog::IsFileOpen() const
{
    return m_file && m_file->IsOpen();
}

// Gives a copy of the first entry with this code. When none has it, the result is false and def
// keeps what it held, which also goes for the other lookups.
bool CCoordSysCatalog::GetPrimeMeridian(int32_t code, CPrimeMeridianDef& def) const
{
    for (int i = 0; i < m_primeMeridians.GetSize(); ++i)
    {
        auto* p = static_cast<const CPrimeMeridianDef*>(m_primeMeridians[i]);
        if (p->m_nCode == code)
        {
            def = *p;
            return true;
        }
    }
    return false;
}

bool CCoordSysCatalog::GetSpheroid(int32_t code, CSpheroidDef& def) const
{
    for (int i = 0; i < m_spheroids.GetSize(); ++i)
    {
        auto* s = static_cast<const CSpheroidDef*>(m_spheroids[i]);
        if (s->m_nCode == code)
        {
            def.m_nCode = s->m_nCode;
            def.m_dSemiMajorAxis = s->m_dSemiMajorAxis;
            def.m_dInverseFlattening = s->m_dInverseFlattening;
            // The old name is cleared in full first, so that a shorter new name does not leave its
            // end behind. The copy stops at the zero that ends the stored name, or after 36
            // characters.
            std::memset(def.m_szName, 0, sizeof def.m_szName);
            for (int k = 0; k < 36 && s->m_szName[k]; ++k)
                def.m_szName[k] = s->m_szName[k];
            return true;
        }
    }
    return false;
}

bool CCoordSysCatalog::GetParameterName(uint32_t mask, CString& name) const
{
    for (int i = 0; i < m_parameters.GetSize(); ++i)
    {
        auto* p = static_cast<const CProjParamDef*>(m_parameters[i]);
        // A shared bit is enough, so a mask with several bits gets the name of the first table row
        // that has one of them: for mask 6 that may be the row of bit 2 or of bit 4. Mask 0
        // matches nothing.
        if (p->m_nBit & mask)
        {
            name = p->m_szName;
            return true;
        }
    }
    return false;
}

// The name has to be equal as a whole, upper and lower case included. The code it returns is the
// one to pass to GetSpheroid.
bool CCoordSysCatalog::FindGeogCs(CString name, int32_t& spheroidCode) const
{
    for (int i = 0; i < m_geogCs.GetSize(); ++i)
    {
        auto* g = static_cast<const CGeogCsDef*>(m_geogCs[i]);
        if (name == g->m_szName)
        {
            spheroidCode = g->m_nSpheroidCode;
            return true;
        }
    }
    return false;
}

// Looks for the name of the geographic system, not of the datum, and returns a copy of the whole
// entry.
bool CCoordSysCatalog::FindGeogCsDatum(CString name, CGeogCsDatumDef& def) const
{
    for (int i = 0; i < m_datums.GetSize(); ++i)
    {
        auto* d = static_cast<const CGeogCsDatumDef*>(m_datums[i]);
        if (name == d->m_szGeogCsName)
        {
            def = *d;
            return true;
        }
    }
    return false;
}

bool CCoordSysCatalog::ReadRecord(CProjCsRecord& record)
{
    // Records are taken from a block of the file read at once; the search loops call this after
    // positioning the file at its start, which empties the block.
    if (m_blockNext + CProjCsRecord::kSize > m_block.size())
    {
        // Space for 64 whole records, so a full block ends on a record boundary and the next read
        // starts at a record.
        m_block.resize(CProjCsRecord::kSize * 64);
        UINT n = 0;
        try
        {
            n = m_file->Read(m_block.data(), static_cast<UINT>(m_block.size()));
        }
        catch (CException* e)
        {
            e->Delete();
            // A read error is treated like the end of the file: the search stops, and the matches
            // found so far stay in the list.
            n = 0;
        }
        // Shrunk to the bytes that really came, so that the bounds check above never hands out
        // remains of an earlier block. A short tail in the last block fails that check, the next
        // read gives 0 bytes, and the search ends.
        m_block.resize(n);
        m_blockNext = 0;
        // A trailing piece shorter than a record is not one.
        if (n < CProjCsRecord::kSize)
            return false;
    }
    // The record is a copy, so it stays valid when the block is filled again.
    std::memcpy(record.m_bytes, m_block.data() + m_blockNext, CProjCsRecord::kSize);
    m_blockNext += CProjCsRecord::kSize;
    return true;
}

// Starts a search at the first record. The block has to be emptied along with the seek, or
// ReadRecord would first hand out records left over from the search before. Seek may throw, so the
// callers catch it.
void CCoordSysCatalog::Rewind()
{
    m_file->Seek(0, CFile::begin);
    m_block.clear();
    m_blockNext = 0;
}

// Adds a copy of each record whose name contains the text; an empty text loads the whole file. The
// caller frees the copies with FreeProjCsRecords. The result says whether the list has entries at
// the end, so entries from before the call make it true even when nothing was found.
bool CCoordSysCatalog::LoadProjCsRecords(CString text, CPtrList* list)
{
    if (!list)
        return false;
    if (IsFileOpen())
    {
        try
        {
            Rewind();
        }
        catch (CException* e)
        {
            e->Delete();
            return !list->IsEmpty();
        }
        // The text is turned into the file's characters once for the whole file.
        std::string narrow;
        // A text with a character that the file cannot hold matches no name, so the file is not
        // read at all.
        const bool searchable = NarrowText(text, narrow);
        CProjCsRecord record;
        while (searchable && ReadRecord(record))
            if (ContainsNarrow(record.m_bytes, 64, narrow))
                list->AddHead(new CProjCsRecord(record));
    }
    return !list->IsEmpty();
}

// Here true means that the search ran, even if no record matched; the list has to be checked for
// that. Matches are appended in file order as copies that the caller frees.
bool CCoordSysCatalog::FindProjCsByParams(const double values[10], CPtrList* list)
{
    if (!IsFileOpen() || !list || !values)
        return false;
    try
    {
        Rewind();
    }
    catch (CException* e)
    {
        e->Delete();
        return false;
    }
    CProjCsRecord record;
    while (ReadRecord(record))
    {
        bool match = true;
        // All ten values must agree to within 1e-8, an absolute limit whatever their size. The
        // parameter bits are not compared, so a wanted 0.0 matches an unused slot as well as a
        // parameter set to zero. The loop ends at the first slot that differs.
        for (int i = 0; i < 10 && match; ++i)
            match = std::fabs(values[i] - record.GetParamValue(i)) < 1e-8;
        if (match)
            list->AddTail(new CProjCsRecord(record));
    }
    return true;
}

// The same search for ten separate numbers, p0 standing for slot 0 and p9 for slot 9.
bool CCoordSysCatalog::FindProjCsByParams(double p0, double p1, double p2, double p3, double p4, double p5,
                                          double p6, double p7, double p8, double p9, CPtrList* list)
{
    const double values[10] = {p0, p1, p2, p3, p4, p5, p6, p7, p8, p9};
    return FindProjCsByParams(values, list);
}

// Keeps the records whose name contains the text, in their old order. The address of the parameter
// can be passed on because FilterList is done with it before this method returns.
bool CCoordSysCatalog::FilterByName(CString text, CPtrList* source, CPtrList* destination) const
{
    return FilterList(
        source, destination,
        [](const CProjCsRecord& r, const void* t)
        { return Contains(r.m_bytes, 64, *static_cast<const CString*>(t)); },
        &text);
}

// The same test on the 42 bytes of the geographic system's name, which start at byte 64.
bool CCoordSysCatalog::FilterByGeogCsName(CString text, CPtrList* source, CPtrList* destination) const
{
    return FilterList(
        source, destination,
        [](const CProjCsRecord& r, const void* t)
        { return Contains(r.m_bytes + 64, 42, *static_cast<const CString*>(t)); },
        &text);
}

// The exact opposite of FilterByName. An empty text is contained in all names and lets nothing
// through, while a text with a character above 0xFF is contained in none and lets everything
// through.
bool CCoordSysCatalog::FilterOutByName(CString text, CPtrList* source, CPtrList* destination) const
{
    return FilterList(
        source, destination,
        [](const CProjCsRecord& r, const void* t)
        { return !Contains(r.m_bytes, 64, *static_cast<const CString*>(t)); },
        &text);
}

// The projection name must be equal to the text and not just contain it. An empty text picks the
// records without a projection name.
bool CCoordSysCatalog::FilterByProjection(CString text, CPtrList* source, CPtrList* destination) const
{
    return FilterList(
        source, destination,
        [](const CProjCsRecord& r, const void* t)
        { return r.GetProjectionName() == *static_cast<const CString*>(t); },
        &text);
}

// arg is untyped, so the cast in the lambda has to name the very type of unitCode; reading it as
// an int would take in bytes beside it.
bool CCoordSysCatalog::FilterByKind(signed char unitCode, CPtrList* source, CPtrList* destination) const
{
    return FilterList(
        source, destination,
        [](const CProjCsRecord& r, const void* c)
        { return r.GetUnitCode() == *static_cast<const signed char*>(c); },
        &unitCode);
}

// Deletes the records themselves, so any list filtered from this one is left with dead pointers
// and must be emptied without deleting. GetNext has moved pos on before the delete, and the list's
// own nodes stay until RemoveAll.
void CCoordSysCatalog::FreeProjCsRecords(CPtrList& list)
{
    for (POSITION pos = list.GetHeadPosition(); pos;)
        delete static_cast<CProjCsRecord*>(list.GetNext(pos));
    list.RemoveAll();
}
