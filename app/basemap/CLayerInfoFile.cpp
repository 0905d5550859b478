/*
 * Stores what is known about a basemap layer (name, size, units, coordinate system, extents,
 * display settings, preview) in a compound file beside the program's storage, one numbered stream
 * per field. Field methods go through ReadBlock and WriteBlock, which open, import or create the
 * file on demand, so callers need no explicit open. An open file stays exclusively held, under a
 * process-wide claim on its path, until Close writes it back and gives up the claim. Where units
 * or a coordinate system are not stored, they are worked out from the layer's .PRJ text, .shp.xml
 * metadata or MIF header.
 */
#include "basemap/CLayerInfoFile.h"

#include "basemap/BasemapServices.h"
#include "basemap/CVectorLayer.h"

#include "coordsys/CCoordSysCatalog.h"
#include "coordsys/CCoordSysInfo.h"
#include "coordsys/CWktBase.h"
#include "coordsys/MifCoordSys.h"
#include "coordsys/PrjText.h"
#include "coordsys/WktNodes.h"
#include "foundation/CDistanceUnits.h"
#include "foundation/FileHelpers.h"
#include "foundation/MessageDialogs.h"
#include "res/BasemapRes.h"
#include "res/OrvaResources.h"

#include "core/CodePage.h"
#include "core/DevicePath.h"
#include "core/FileApi.h"
#include "ui/ModalLoops.h"
#include "geometry/CTextFile.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

#include <sys/stat.h>

namespace
{
// The stream's presence alone marks a valid information file: Create makes it empty and
// CheckHeader only tests that it opens.
const wchar_t kHeaderStream[] = L"QNV_BLI_FILE";
const DWORD kStreamMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
const uint32_t kMaxStringChars = 1023;
const uint32_t kReadStringBytes = 520;
const int kReadStringChars = 260;

// Each flag limits its warning to one per run, since the checks repeat at every opening;
// ResetWarningsForTests clears both.
bool g_headerWarned = false;
bool g_versionWarned = false;

// The checks of a file's header and version run wherever a layer's information is read, the
// preview's paint among them: each warning is posted, opens once that has finished, and one of
// each is up or waiting at a time.
CBoxSource g_headerWarnings, g_versionWarnings;

void PostLayerInfoWarning(CBoxSource& source, const CString& text)
{
    // The text is captured by value because the box opens later, when the caller's string may be
    // gone.
    source.Post([text] { ShowMessage(text, 0); });
}

// The information files held open, by upper-cased path: the compound file is opened exclusively,
// so a second object on the same file cannot open it while the first holds it.
std::mutex g_claimLock;
// Built on first use, so it does not depend on the initialisation order of other globals. Callers
// hold g_claimLock while they use the reference.
std::set<std::wstring>& Claims()
{
    static std::set<std::wstring> claims;
    return claims;
}

// Upper-casing makes paths that differ only in case, such as roads_shp.bli and ROADS_SHP.BLI,
// count as one file.
std::wstring ClaimKey(const CString& path)
{
    CString upper = path;
    upper.MakeUpper();
    return upper.GetString();
}

// Returns false when the path is already claimed, even by the same object. Claims are not counted,
// so one is taken only while the object holds none, and a single Release ends it.
bool Claim(const CString& path)
{
    std::lock_guard<std::mutex> lock(g_claimLock);
    return Claims().insert(ClaimKey(path)).second;
}

void Release(const CString& path)
{
    std::lock_guard<std::mutex> lock(g_claimLock);
    Claims().erase(ClaimKey(path));
}

// Strings are stored as UTF-16LE characters and one zero character, whatever the host's wchar_t.
std::vector<unsigned char> EncodeUtf16(const CString& text)
{
    std::vector<unsigned char> bytes;
    bytes.reserve(static_cast<size_t>(text.GetLength() + 1) * 2);
    auto put = [&bytes](unsigned v)
    {
        bytes.push_back(static_cast<unsigned char>(v & 0xFF));
        bytes.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
    };
    for (int i = 0; i < text.GetLength(); ++i)
    {
        unsigned c = static_cast<unsigned>(text[i]);
        // Characters above 0xFFFF become a surrogate pair. For U+1F600, subtracting 0x10000 leaves
        // 0xF600; its upper bits 0x3D give 0xD83D and its lower ten bits 0x200 give 0xDE00. Where
        // wchar_t has 16 bits the pairs are already in the text and pass through the other branch
        // unchanged.
        if (c >= 0x10000 && c <= 0x10FFFF)
        {
            c -= 0x10000;
            put(0xD800 + (c >> 10));
            put(0xDC00 + (c & 0x3FF));
        }
        else
        {
            put(c > 0xFFFF ? 0xFFFD : c);
        }
    }
    put(0);
    return bytes;
}

// Decodes UTF-16LE up to the first zero character, the end of the bytes or maxChars characters.
CString DecodeUtf16(const unsigned char* bytes, size_t size, int maxChars)
{
    std::wstring out;
    // Testing i + 1 ignores an odd byte at the end. maxChars counts decoded characters, so a
    // joined surrogate pair uses up one where wchar_t is 32 bits wide.
    for (size_t i = 0; i + 1 < size && static_cast<int>(out.size()) < maxChars; i += 2)
    {
        unsigned c = bytes[i] | (bytes[i + 1] << 8);
        if (c == 0)
            break;
        // A high surrogate is joined only when a whole second unit follows and that unit is a low
        // surrogate: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. An unpaired one is
        // kept as it stands, and the unit after it is decoded on its own.
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < size)
        {
            unsigned low = bytes[i + 2] | (bytes[i + 3] << 8);
            if (low >= 0xDC00 && low < 0xE000)
            {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        out.push_back(static_cast<wchar_t>(c));
    }
    return CString(out.c_str());
}

// Integers are stored low byte first by shifting, so the file does not depend on the host's byte
// order. GetU32 is the inverse.
void PutU32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

uint32_t GetU32(const unsigned char* p)
{
    // The top byte is widened to unsigned before the shift, because shifting a value of 128 or
    // more by 24 would not fit a signed int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The basemap file's size and modification time (seconds since 1970), when it exists.
bool BasemapFileStatus(const CString& path, uint32_t& size, uint32_t& time)
{
    std::filesystem::path host;
    if (path.IsEmpty() || !DevicePath::ToHost(path, host))
        return false;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(host, ec))
        return false;
    const auto bytes = std::filesystem::file_size(host, ec);
    if (ec)
        return false;
    struct stat st
    {
    };
    if (::stat(host.c_str(), &st) != 0)
        return false;
    // The size keeps its low 32 bits: a file of 4294967301 bytes is recorded as 5. CheckFileStatus
    // compares a size cut in the same way, so both sides agree.
    size = static_cast<uint32_t>(bytes);
    time = static_cast<uint32_t>(st.st_mtime);
    return true;
}

// True only when datum name, degree unit, prime meridian and spheroid are all present and all
// match. The numbers are compared exactly, so the text must give the same double; any missing node
// makes the answer false and no null pointer is followed.
bool IsGeographicWgs84(const CWktGeographicCs& g)
{
    if (!g.m_pDatum || !g.m_pDatum->m_pName || g.m_pDatum->m_pName->m_strValue != L"D_WGS_1984")
        return false;
    if (!g.m_pUnit || !g.m_pUnit->m_pFactor || g.m_pUnit->m_pFactor->m_dValue != 0.0174532925199433)
        return false;
    if (!g.m_pPrimeMeridian || !g.m_pPrimeMeridian->m_pLongitude || !g.m_pPrimeMeridian->m_pName ||
        g.m_pPrimeMeridian->m_pLongitude->m_dValue != 0.0 ||
        g.m_pPrimeMeridian->m_pName->m_strValue != L"Greenwich")
        return false;
    const CWktSpheroid* s = g.m_pDatum->m_pSpheroid;
    return s && s->m_pInverseFlattening && s->m_pSemiMajorAxis &&
           s->m_pInverseFlattening->m_dValue == 298.257223563 && s->m_pSemiMajorAxis->m_dValue == 6378137.0;
}

// A way-point file is written in latitude and longitude (packed degrees-minutes-seconds).
bool IsWayPointFile(const CString& path)
{
    return GetFileExtension(path) == L"WAY";
}

uint32_t Flag(bool b)
{
    return b ? 1u : 0u;
}
} // namespace

// ---- paths ----

void CLayerInfo::Reset()
{
    m_strInfoPath.Empty();
    m_Extents.Reset();
    // 14 stands for no known unit here, as in ReadLayerInfo and ImportDatFile.
    m_nUnits = 14;
    m_CoordSys.Reset();
    m_strFileName.Empty();
    m_nFileSize = 0;
}

// Kinds 0 and 2 share the folder of the information files, while kind 1 is the folder of the older
// .dat records that ImportDatFile reads. Any other kind gives an empty string.
CString BuildLayerInfoFolder(int kind)
{
    switch (kind)
    {
    case 0:
    case 2:
        return BasemapServices().GetStorageFolder() + L"Bli\\";
    case 1:
        return BasemapServices().GetProgramFolder() + L"dat\\";
    default:
        return CString();
    }
}

CString GetLayerInfoExtension(int kind)
{
    switch (kind)
    {
    case 0:
    case 2:
        return L"bli";
    case 1:
        return L"dat";
    default:
        return CString();
    }
}

// The basemap's extension becomes part of the name, which keeps roads.shp and roads.mif apart: for
// kind 0 the first gives Bli\roads_shp.bli under the storage folder.
CString BuildLayerInfoPath(const CString& basemapPath, int kind)
{
    return BuildLayerInfoFolder(kind) + GetFileTitleFromPath(basemapPath) + L"_" +
           GetFileExtension(basemapPath) + L"." + GetLayerInfoExtension(kind);
}

bool LayerInfoFileExists(const CString& basemapPath)
{
    return FileExists(BuildLayerInfoPath(basemapPath, 0));
}

CString FormatStreamName(int field)
{
    CString name;
    name.Format(L"%d", field);
    return name;
}

// ---- object ----

CLayerInfoFile::CLayerInfoFile(const CString& path, bool noImport) : m_bNoImport(noImport)
{
    // The folder is made first because creating the information file later needs it to exist.
    const CString folder = BuildLayerInfoFolder(0);
    if (!FolderExists(folder))
        CreateFolder(folder);
    SetPath(path);
}

CLayerInfoFile::~CLayerInfoFile()
{
    Close();
}

void CLayerInfoFile::ResetWarningsForTests()
{
    g_headerWarned = false;
    g_versionWarned = false;
}

void CLayerInfoFile::SetPath(const CString& path)
{
    m_strBasemapPath.Empty();
    m_strInfoPath.Empty();
    if (path.IsEmpty())
        return;
    // When the information file itself is given, the basemap's name has to be read from it. That
    // read opens and claims the file, which then stays open until Close. If no name is stored the
    // basemap path stays empty, and OpenForWrite and Create refuse to work.
    if (GetFileExtension(path).CompareNoCase(L"BLI") == 0)
    {
        m_strInfoPath = path;
        CString name;
        if (ReadFileName(name))
            m_strBasemapPath = name;
        return;
    }
    m_strBasemapPath = path;
    m_strInfoPath = BuildLayerInfoPath(path, 0);
}

// Writes the pending fields back and gives up the claim; the result is false when the write-back
// failed. It can be called at any stage, including after a failed open or on an object that was
// never opened, which is how the error paths and the destructor use it.
bool CLayerInfoFile::Close()
{
    bool ok = true;
    if (m_File.IsOpen())
    {
        ok = m_File.Close();
        // A new file whose fields could not be written is an empty compound file on disk: it
        // would fail every later open, and its creation too. It goes; an older file that could
        // not be rewritten keeps its previous contents.
        if (!ok && m_bCreated)
            DeleteFile(m_strInfoPath);
    }
    m_bCreated = false;
    // The claim goes last, after the file is closed and a failed new one deleted, so another
    // object cannot take the path while this one still works on it. It is released by
    // m_strInfoPath, which therefore has to be the path that was claimed.
    if (m_bHeld)
    {
        Release(m_strInfoPath);
        m_bHeld = false;
    }
    return ok;
}

// True for a compound file that opens but holds no element at all, the state left by a creation
// that was never written back. A file that is missing or cannot be opened is not unfinished, so it
// is not offered for replacement.
bool CLayerInfoFile::IsUnfinished() const
{
    if (!FileExists(m_strInfoPath))
        return false;
    CStorageFile probe;
    std::vector<std::pair<CString, bool>> elements;
    const bool empty = probe.Open(m_strInfoPath, STGM_READ | STGM_SHARE_DENY_WRITE) &&
                       probe.EnumElements(elements) && elements.empty();
    probe.Close();
    return empty;
}

// Takes the claim before opening and ends every failure with Close, so a false result leaves the
// object closed and without a claim.
bool CLayerInfoFile::OpenExisting(bool check)
{
    if (!Claim(m_strInfoPath))
        return false;
    m_bHeld = true;
    if (!m_File.Open(m_strInfoPath, STGM_READWRITE | STGM_SHARE_EXCLUSIVE))
    {
        Close();
        return false;
    }
    // The checks read through ReadBlock, which calls OpenForRead again. That does not recurse,
    // because m_File is already open by now and OpenForRead returns at once.
    if (check && (!CheckHeader() || !CheckVersion()))
    {
        Close();
        return false;
    }
    return true;
}

// Makes the file available in this order: the one already open, the existing one after its checks,
// or one imported from the older .dat record. It does not create an empty file, so reading a layer
// without stored information just fails.
bool CLayerInfoFile::OpenForRead()
{
    if (m_strInfoPath.IsEmpty())
        return false;
    if (m_File.IsOpen())
    {
        m_File.CloseAllStorages();
        return true;
    }
    if (FileExists(m_strInfoPath))
        return OpenExisting(true);
    // The import writes through a second CLayerInfoFile on the same path. This works because the
    // object holds no claim at this point; the file is opened here once the importer has released
    // its own.
    if (m_bNoImport || !ImportDatFile(m_strBasemapPath))
        return false;
    return OpenExisting(false);
}

bool CLayerInfoFile::OpenForWrite()
{
    if (m_strInfoPath.IsEmpty() || m_strBasemapPath.IsEmpty())
        return false;
    // A file left empty by a creation that was never written back is made again.
    if (!m_File.IsOpen() && IsUnfinished())
        return Create();
    return OpenForRead() || Create();
}

// Makes a file with its header stream, version 2, the basemap's name and, if the basemap can be
// found, its size and time. On success the file is left open for the caller's own fields.
bool CLayerInfoFile::Create()
{
    if (m_strInfoPath.IsEmpty() || m_strBasemapPath.IsEmpty())
        return false;
    if (!Claim(m_strInfoPath))
        return false;
    m_bHeld = true;
    // Only an unfinished file (checked while holding the claim) is replaced; any other existing
    // file makes the creation fail.
    const DWORD replace = IsUnfinished() ? STGM_CREATE : 0;
    if (!m_File.Create(m_strInfoPath, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | replace))
    {
        Close();
        return false;
    }
    // From here until Close the file counts as new, so a failed write-back deletes it.
    m_bCreated = true;
    CStorageStreamFile header;
    if (!m_File.CreateStream(kHeaderStream, header, kStreamMode))
        return false;
    header.Close();
    // These writes call OpenForWrite, which finds the file open and does not come back to Create;
    // m_File must therefore be open before the first field is written.
    if (!WriteInt(BLI_VERSION, 2) || !WriteString(BLI_FILE_NAME, GetFileNameFromPath(m_strBasemapPath)))
        return false;
    // The result is ignored on purpose of order only: a basemap that cannot be found leaves the
    // two status fields out but does not stop the creation.
    WriteFileStatus();
    return true;
}

bool CLayerInfoFile::CheckHeader()
{
    CStorageStreamFile header;
    if (m_File.OpenStream(kHeaderStream, header, kStreamMode))
    {
        header.Close();
        return true;
    }
    if (!g_headerWarned)
    {
        g_headerWarned = true;
        EnsureBasemapResources();
        CString text;
        text.Format(LoadResString(IDS_BM_BLI_INVALID), GetFolderFromPath(m_strInfoPath).GetString(),
                    GetFileNameFromPath(m_strInfoPath).GetString());
        PostLayerInfoWarning(g_headerWarnings, text);
    }
    return false;
}

bool CLayerInfoFile::CheckVersion()
{
    int32_t version = -1;
    // The unsigned comparison rejects negative versions as well: -1 becomes 4294967295, which is
    // above 10.
    if (ReadInt(BLI_VERSION, version) && static_cast<uint32_t>(version) <= 10)
        return true;
    if (!g_versionWarned)
    {
        g_versionWarned = true;
        EnsureBasemapResources();
        PostLayerInfoWarning(g_versionWarnings, LoadResString(IDS_BM_BLI_VERSION));
    }
    return false;
}

// ---- field primitives ----

bool CLayerInfoFile::ReadBlock(int field, void* buffer, uint32_t& size)
{
    if (!OpenForRead())
        return false;
    CStorageStreamFile stream;
    if (!m_File.OpenStream(FormatStreamName(field), stream, kStreamMode))
        return false;
    size = stream.Read(buffer, size);
    stream.Close();
    return true;
}

// Replaces the field's whole stream, opening or creating the file if needed. The bytes are final
// on disk only after Close. WriteLinearUnits, WriteCoordSys, WritePreview and DeletePreview close
// by themselves when their fields succeed; the other writers leave the file open, so several
// fields can share one write-back.
bool CLayerInfoFile::WriteBlock(int field, const void* data, uint32_t size)
{
    if (!OpenForWrite())
        return false;
    CStorageStreamFile stream;
    if (!m_File.CreateStream(FormatStreamName(field), stream, kStreamMode))
        return false;
    stream.Write(data, size);
    stream.Close();
    return true;
}

bool CLayerInfoFile::ReadInt(int field, int32_t& value)
{
    unsigned char bytes[4];
    uint32_t size = 4;
    if (!ReadBlock(field, bytes, size) || size != 4)
        return false;
    value = static_cast<int32_t>(GetU32(bytes));
    return true;
}

bool CLayerInfoFile::WriteInt(int field, int32_t value)
{
    unsigned char bytes[4];
    PutU32(bytes, static_cast<uint32_t>(value));
    return WriteBlock(field, bytes, 4);
}

bool CLayerInfoFile::ReadString(int field, CString& text)
{
    unsigned char bytes[kReadStringBytes];
    uint32_t size = sizeof bytes;
    if (!ReadBlock(field, bytes, size))
        return false;
    text = DecodeUtf16(bytes, size, kReadStringChars);
    return true;
}

bool CLayerInfoFile::WriteString(int field, const CString& text)
{
    // The limit counts characters before encoding, without the closing zero. An empty text is
    // allowed and is stored as the two zero bytes alone.
    if (static_cast<uint32_t>(text.GetLength()) > kMaxStringChars)
        return false;
    const std::vector<unsigned char> bytes = EncodeUtf16(text);
    return WriteBlock(field, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

bool CLayerInfoFile::DeleteField(int field)
{
    // OpenForRead rather than OpenForWrite, so deleting a field does not create a file just for
    // that.
    return OpenForRead() && m_File.DeleteElement(FormatStreamName(field));
}

bool CLayerInfoFile::ReadWords(int field, uint32_t* words, uint32_t count)
{
    std::vector<unsigned char> bytes(count * 4);
    uint32_t size = static_cast<uint32_t>(bytes.size());
    if (!ReadBlock(field, bytes.data(), size) || size != count * 4)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        words[i] = GetU32(&bytes[i * 4]);
    return true;
}

bool CLayerInfoFile::WriteWords(int field, const uint32_t* words, uint32_t count)
{
    std::vector<unsigned char> bytes(count * 4);
    for (uint32_t i = 0; i < count; ++i)
        PutU32(&bytes[i * 4], words[i]);
    return WriteBlock(field, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// ---- fields ----

bool CLayerInfoFile::ReadFileName(CString& name)
{
    CString text;
    if (!ReadString(BLI_FILE_NAME, text) || text.IsEmpty())
        return false;
    name = GetFileNameFromPath(text);
    return true;
}

bool CLayerInfoFile::ReadFileSize(int32_t& size)
{
    return ReadInt(BLI_FILE_SIZE, size);
}

bool CLayerInfoFile::WriteFileStatus()
{
    uint32_t size = 0;
    uint32_t time = 0;
    if (!BasemapFileStatus(m_strBasemapPath, size, time))
        return false;
    return WriteInt(BLI_FILE_SIZE, static_cast<int32_t>(size)) &&
           WriteInt(BLI_FILE_TIME, static_cast<int32_t>(time));
}

// Returns 0 when the recorded size matches the basemap, 1 when it differs or was not recorded, and
// 2 when the basemap itself cannot be found.
int CLayerInfoFile::CheckFileStatus()
{
    uint32_t size = 0;
    uint32_t time = 0;
    if (!BasemapFileStatus(m_strBasemapPath, size, time))
        return 2;
    int32_t stored = 0;
    if (!ReadFileSize(stored) || static_cast<uint32_t>(stored) != size)
        return 1;
    return 0;
}

// A stored unit takes precedence, and a stored value outside the table fails without consulting
// the layer's own files. Otherwise the length of the file's unit is looked up in the table. On
// failure units is still set, to 7.
bool CLayerInfoFile::GetLinearUnits(int32_t& units)
{
    units = 7;
    int32_t value = 0;
    if (ReadInt(BLI_LINEAR_UNITS, value))
    {
        if (!IsValidDistanceUnit(value))
            return false;
        units = value;
        return true;
    }
    const double factor = FileUnitMetres();
    bool found = false;
    for (int i = 0; i <= 12 && !found && factor > 0.0; ++i)
        if (std::fabs(GetDistanceUnitFactor(i) - factor) < 1e-9)
        {
            units = i;
            found = true;
        }
    return found;
}

// Gives the length in metres of the unit the layer's coordinates are written in, from the
// projected system in the .PRJ or, without a factor there, from the MIF header. Geographic
// systems, missing files and factors that are not positive and finite give 0, which callers take
// as unknown.
double CLayerInfoFile::FileUnitMetres()
{
    CWktBase* root = ReadPrjFile();
    double factor = 0.0;
    if (root && root->m_nType == WKT_PROJCS)
    {
        const CWktProjCs* projCs = static_cast<const CWktProjCs*>(root);
        if (projCs->m_pUnit && projCs->m_pUnit->m_pFactor)
            factor = projCs->m_pUnit->m_pFactor->m_dValue;
    }
    delete root;
    MifCoordSys mif;
    if (factor == 0.0 && ReadMifCoordSys(mif) && !mif.latLon)
        factor = mif.unitMetres;
    return factor > 0.0 && std::isfinite(factor) ? factor : 0.0;
}

bool CLayerInfoFile::ReadMifCoordSys(MifCoordSys& coordSys) const
{
    CString drive, folder, title, extension;
    SplitPath(m_strBasemapPath, drive, folder, title, extension);
    if (extension.CompareNoCase(L".MIF") != 0)
        return false;
    CTextFile mif;
    if (!mif.Open(m_strBasemapPath, CFile::modeRead | CFile::shareDenyNone))
        return false;
    // The clause stands in the header, before the "Data" line that starts the objects.
    bool read = false;
    CString line;
    // The search ends after 1000 lines, so a file without a clause or a Data line is not read to
    // its end.
    for (int n = 0; n < 1000 && !read && mif.ReadString(line); ++n)
    {
        CString key = line;
        key.Trim();
        key.MakeUpper();
        if (key.Left(4) == L"DATA")
            break;
        // Only the trimmed, upper-cased copy is used to recognise the clause; the parser gets the
        // line as written.
        if (key.Left(8) == L"COORDSYS")
            read = ParseMifCoordSys(line, coordSys);
    }
    mif.Close();
    return read;
}

bool CLayerInfoFile::GetCoordSysDefinition(std::string& definition)
{
    definition.clear();
    const auto narrow = [&definition](const CString& text)
    {
        for (int i = 0; i < text.GetLength(); ++i)
            definition += text[i] < 128 ? static_cast<char>(text[i]) : '?';
    };
    // A system stored for the layer (chosen for it, or assigned when it was added) is the
    // layer's: a stored name is its definition when it is one (an interchange file's system kept
    // by Layer Properties), stored indices say what it is without one.
    CString name;
    if (ReadString(BLI_COORD_SYS_NAME, name) && !name.IsEmpty())
    {
        narrow(name);
        return true;
    }
    unsigned char bytes[20];
    uint32_t size = sizeof bytes;
    // Indices stored for the layer end the search with an empty definition, so the .PRJ cannot
    // contradict the chosen system.
    if (ReadBlock(BLI_COORD_SYS, bytes, size) && size == sizeof bytes)
        return false;
    CString drive, folder, title, extension;
    SplitPath(m_strBasemapPath, drive, folder, title, extension);
    CTextFile prj;
    if (!m_strBasemapPath.IsEmpty() &&
        prj.Open(drive + folder + title + L".PRJ", CFile::modeRead | CFile::shareDenyWrite))
    {
        CString line;
        if (prj.ReadString(line))
        {
            line.Trim();
            narrow(line);
        }
        prj.Close();
        return !definition.empty();
    }
    MifCoordSys mif;
    if (ReadMifCoordSys(mif))
        definition = mif.definition;
    return !definition.empty();
}

bool CLayerInfoFile::WriteLinearUnits(int32_t units)
{
    if (!WriteInt(BLI_LINEAR_UNITS, units))
        return false;
    return Close();
}

// Gives the metres in one unit of the layer. For a file in Clarke's feet, 0.3047972654 m,
// GetLinearUnits finds no entry and the factor becomes that length itself. When the result is
// false the factor is 1.0.
bool CLayerInfoFile::GetUnitsFactor(double& factor)
{
    factor = 1.0;
    int32_t units = 7;
    if (GetLinearUnits(units))
    {
        factor = GetDistanceUnitFactor(units);
        return true;
    }
    // A unit no entry of the distance-unit table matches (a Clarke's or an Indian foot, say) is
    // still the unit the file's coordinates are in: it converts by its own length, where the
    // table's Meters would put the layer off by that length.
    int32_t stored = 0;
    // A stored value that reaches this point was rejected by GetLinearUnits; the file's own unit
    // does not replace it.
    if (ReadInt(BLI_LINEAR_UNITS, stored))
        return false;
    const double own = FileUnitMetres();
    if (!(own > 0.0))
        return false;
    factor = own;
    return true;
}

bool CLayerInfoFile::HasOwnUnit()
{
    int32_t units = 7;
    if (GetLinearUnits(units))
        return true;
    int32_t stored = 0;
    return !ReadInt(BLI_LINEAR_UNITS, stored) && FileUnitMetres() > 0.0;
}

// Tries the sources from most to least specific: stored name, stored indices, .PRJ or metadata,
// MIF header, and last the basemap's latitude/longitude mark or a way-point file. The first that
// applies decides. False means the system is unknown, and the setting is then left reset unless a
// step filled it.
bool CLayerInfoFile::GetCoordSys(CCoordSysRef& setting)
{
    CString name;
    if (ReadString(BLI_COORD_SYS_NAME, name) && !name.IsEmpty())
    {
        setting.Reset();
        setting.SetName(name);
        setting.m_bLatLon = false;
        setting.m_bValid = true;
        return true;
    }
    unsigned char bytes[20];
    uint32_t size = sizeof bytes;
    // An exact length of 20 bytes, five 32-bit values, is required; anything else is treated as
    // not stored and the search goes on.
    if (ReadBlock(BLI_COORD_SYS, bytes, size) && size == sizeof bytes)
    {
        int32_t values[5];
        for (int i = 0; i < 5; ++i)
            values[i] = static_cast<int32_t>(GetU32(&bytes[i * 4]));
        setting.SetValues(5, values);
        return true;
    }
    setting.Reset();
    CWktBase* root = ReadPrjFile();
    bool ok = false;
    if (root && root->m_nType == WKT_PROJCS)
    {
        CCoordSysCatalog catalog;
        CCoordSysInfo info;
        char unitCode = 0;
        bool southern = false;
        if (ReadPrjText(catalog, static_cast<const CWktProjCs*>(root), info, unitCode, southern))
        {
            const int32_t values[5] = {0, info.m_nMethod, info.m_nCoordSys + 1, info.m_nHDatum, info.m_nZone};
            setting.SetValues(5, values);
            ok = true;
        }
        else
        {
            // A projected system outside the zone lists (a custom one) is named by its own text,
            // which compares by what it is.
            std::string text;
            if (GetCoordSysDefinition(text))
            {
                setting.SetName(CString(text.c_str()));
                ok = true;
            }
        }
    }
    else if (root && root->m_nType == WKT_GEOGCS)
    {
        // A way-point file holds latitudes and longitudes whatever names its geographic system
        // is written with (the datum "WGS_1984" of OGC text, say).
        if (IsGeographicWgs84(*static_cast<const CWktGeographicCs*>(root)) ||
            IsWayPointFile(m_strBasemapPath))
        {
            setting.m_bLatLon = true;
            setting.m_bValid = true;
            ok = true;
        }
    }
    else if (MifCoordSys mif; !root && ReadMifCoordSys(mif) && (mif.latLon || !mif.definition.empty()))
    {
        // An interchange file names its own system in its header: longitudes and latitudes, or a
        // projected system, which the layer is named by (its text compares by what it is).
        setting.m_bValid = true;
        setting.m_bLatLon = mif.latLon;
        if (!mif.latLon)
            setting.SetName(CString(mif.definition.c_str()));
        ok = true;
    }
    else
    {
        // A layer of the basemap marked latitude/longitude is taken as that, and so is a way-point
        // file. Another layer says nothing about its coordinate system: it has none (a valid
        // setting without any system would be reported as a different projection).
        bool latLon = false;
        // FindLayerLatLon must both find the layer and report the mark as set; a layer found
        // without the mark falls through to the way-point test.
        if ((BasemapServices().FindLayerLatLon(m_strBasemapPath, latLon) && latLon) ||
            IsWayPointFile(m_strBasemapPath))
        {
            setting.m_bLatLon = true;
            setting.m_bValid = true;
            ok = true;
        }
    }
    delete root;
    return ok;
}

// Stores either a name or five indices. A latitude/longitude system goes into the indices even if
// it has a name.
bool CLayerInfoFile::WriteCoordSys(const CCoordSysRef& setting)
{
    if (!setting.m_bValid)
        return false;
    bool ok;
    if (!setting.m_bLatLon && !setting.m_strName.IsEmpty())
    {
        ok = WriteString(BLI_COORD_SYS_NAME, setting.m_strName);
    }
    else
    {
        int32_t values[5] = {};
        setting.GetValues(5, values);
        unsigned char bytes[20];
        for (int i = 0; i < 5; ++i)
            PutU32(&bytes[i * 4], static_cast<uint32_t>(values[i]));
        ok = WriteBlock(BLI_COORD_SYS, bytes, sizeof bytes);
        // Readers try the name first, so an earlier one would hide the indices just written.
        // Storing an empty text makes them pass over it. The other branch needs no such step,
        // because a name already wins over old indices.
        if (ok)
            WriteString(BLI_COORD_SYS_NAME, CString());
    }
    // The fields reach the file when it is closed: a failure there is the write's failure.
    return Close() && ok;
}

// Returns a new tree that the caller must delete, or null when there is no text or it does not
// parse. The metadata is consulted only if the .PRJ cannot be opened; an empty .PRJ gives null.
CWktBase* CLayerInfoFile::ReadPrjFile()
{
    if (m_strBasemapPath.IsEmpty())
        return nullptr;
    CString drive, folder, title, extension;
    SplitPath(m_strBasemapPath, drive, folder, title, extension);
    const CString base = drive + folder + title;
    std::vector<CString> lines;
    bool xml = false;
    {
        CTextFile prj;
        if (prj.Open(base + L".PRJ", CFile::modeRead | CFile::shareDenyWrite))
        {
            CString line;
            // One line is enough for a .PRJ, since ExtractPrjText uses just the first.
            if (prj.ReadString(line))
                lines.push_back(line);
            prj.Close();
        }
        else
        {
            CTextFile meta;
            if (meta.Open(base + L".shp.xml", CFile::modeRead | CFile::shareDenyWrite))
            {
                xml = true;
                CString line;
                while (lines.size() < 100000 && meta.ReadString(line))
                    lines.push_back(line);
                meta.Close();
            }
        }
    }
    const CString text = ExtractPrjText(lines, xml);
    return text.IsEmpty() ? nullptr : ParsePrjText(text);
}

CString ExtractPrjText(const std::vector<CString>& lines, bool xml)
{
    CString text;
    if (!xml)
    {
        if (!lines.empty())
            text = lines.front();
    }
    else
    {
        for (const CString& line : lines)
        {
            // Metadata holds the text inside markup, with apostrophes for quotes. A line such as
            // <a>PROJCS['UTM 11', gives PROJCS["UTM11", once the quotes are replaced and the
            // blanks removed below. Only projected systems are looked for, so metadata with a
            // geographic one alone yields an empty text.
            const int at = line.Find(L"PROJCS[");
            if (at >= 0)
            {
                text = line.Mid(at);
                text.Replace(L"'", L"\"");
                break;
            }
        }
    }
    text.Remove(L' ');
    return text;
}

CWktBase* ParsePrjText(const CString& text)
{
    CString clean = text;
    clean.Remove(L' ');
    const int kind = WktReadLeadKey(clean);
    // The range test relies on the WKT_ constants from WKT_PROJCS to WKT_PASSTHROUGH_MT being
    // consecutive; a lead key outside them is not a coordinate system text this parser starts
    // from.
    if (kind < WKT_PROJCS || kind > WKT_PASSTHROUGH_MT)
        return nullptr;
    CWktBase* root = WktParseText(clean, kind);
    // A tree with an error is freed here, so callers need to test for null only.
    if (root && !root->m_strError.IsEmpty())
    {
        delete root;
        return nullptr;
    }
    return root;
}

bool CLayerInfoFile::ReadPreview(uint32_t size, void* buffer)
{
    // Only a changed or unrecorded size makes the preview stale. Status 2 lets it through, so a
    // preview can still be read while its basemap is out of reach.
    if (CheckFileStatus() == 1)
        return false;
    uint32_t got = size;
    return ReadBlock(BLI_PREVIEW, buffer, got) && got == size;
}

bool CLayerInfoFile::WritePreview(uint32_t size, const void* data)
{
    // The basemap's status is recorded along with the preview, because ReadPreview later compares
    // it to decide whether the picture is still current.
    if (!WriteBlock(BLI_PREVIEW, data, size) || !WriteFileStatus())
        return false;
    return Close();
}

bool CLayerInfoFile::DeletePreview()
{
    if (!DeleteField(BLI_PREVIEW))
        return false;
    return Close();
}

bool CLayerInfoFile::ReadExtents(CBoundingBox& box)
{
    double v[4];
    uint32_t size = sizeof v;
    if (!ReadBlock(BLI_EXTENTS, v, size) || size != sizeof v)
        return false;
    box.Set(v[0], v[1], v[2], v[3]);
    return true;
}

bool CLayerInfoFile::WriteExtents(const CBoundingBox& box)
{
    // The order is MinX, MaxX, MinY, MaxY, the same in which ReadExtents passes the values to Set.
    const double v[4] = {box.MinX(), box.MaxX(), box.MinY(), box.MaxY()};
    return WriteBlock(BLI_EXTENTS, v, sizeof v);
}

// The thirteen words are read by position, so a change here needs the same change in WriteDisplay.
// The length is checked before the first setter runs, so a missing or short record leaves the
// layer untouched.
bool CLayerInfoFile::ReadDisplay(CVectorLayer& layer)
{
    uint32_t w[13];
    if (!ReadWords(BLI_DISPLAY, w, 13))
        return false;
    layer.SetLineWidth(static_cast<int32_t>(w[0] & 0xFFFF));
    layer.SetWidthOverride(w[1] != 0);
    layer.SetColor(w[2]);
    layer.SetColorOverride(w[3] != 0);
    layer.SetAllowFill(w[4] != 0);
    layer.SetForceFill(w[5] != 0);
    layer.SetLabelFontSize(static_cast<int32_t>(w[6]));
    layer.SetDefaultLabelFont(w[7] != 0);
    layer.SetFeatureFontSize(static_cast<int32_t>(w[8]));
    layer.SetDefaultFeatureFont(w[9] != 0);
    layer.SetSymbolStyle(static_cast<uint16_t>(w[10] & 0xFFFF));
    layer.SetSymbolSize(static_cast<uint16_t>(w[11] & 0xFFFF));
    layer.SetSymbolOverride(w[12] != 0);
    return true;
}

bool CLayerInfoFile::WriteDisplay(const CVectorLayer& layer)
{
    // Width is cut to its low 16 bits, matching the mask in ReadDisplay; flags are stored as 0 or
    // 1, while readers take any nonzero word as true.
    const uint32_t w[13] = {static_cast<uint32_t>(layer.m_LineWidth) & 0xFFFF,
                            Flag(layer.m_WidthOverride),
                            layer.m_Color,
                            Flag(layer.m_ColorOverride),
                            Flag(layer.m_AllowFill),
                            Flag(layer.m_ForceFill),
                            static_cast<uint32_t>(layer.m_LabelFontSize),
                            Flag(layer.m_DefaultLabelFont),
                            static_cast<uint32_t>(layer.m_FeatureFontSize),
                            Flag(layer.m_DefaultFeatureFont),
                            layer.m_SymbolStyle,
                            layer.m_SymbolSize,
                            Flag(layer.m_SymbolOverride)};
    return WriteWords(BLI_DISPLAY, w, 13);
}

bool CLayerInfoFile::ReadZoomLimits(CVectorLayer& layer)
{
    uint32_t w[8];
    if (!ReadWords(BLI_ZOOM_LIMITS, w, 8))
        return false;
    layer.SetUseMaxZoom(w[0] != 0);
    layer.SetUseMinZoom(w[1] != 0);
    layer.SetMaxZoom(w[2]);
    layer.SetMinZoom(w[3]);
    layer.SetUseMaxLabels(w[4] != 0);
    layer.SetUseMinLabels(w[5] != 0);
    layer.SetMaxLabels(w[6]);
    layer.SetMinLabels(w[7]);
    return true;
}

namespace
{
// A limit stored as an unsigned 32-bit integer, fraction dropped (negative and NaN limits as 0,
// limits beyond the range as its top).
uint32_t LimitWord(double v)
{
    // Written as a negated comparison so that NaN, for which every ordering test is false, takes
    // this branch too.
    if (!(v > 0.0))
        return 0;
    // Converting a double beyond the range of the target type is undefined, so the top is returned
    // before the cast. Within the range 2500.75 becomes 2500.
    if (v >= 4294967295.0)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(v);
}
} // namespace

bool CLayerInfoFile::WriteZoomLimits(const CVectorLayer& layer)
{
    const uint32_t w[8] = {Flag(layer.m_UseMaxZoom),     Flag(layer.m_UseMinZoom),
                           LimitWord(layer.m_MaxZoom),   LimitWord(layer.m_MinZoom),
                           Flag(layer.m_UseMaxLabels),   Flag(layer.m_UseMinLabels),
                           LimitWord(layer.m_MaxLabels), LimitWord(layer.m_MinLabels)};
    return WriteWords(BLI_ZOOM_LIMITS, w, 8);
}

bool CLayerInfoFile::ReadLabelSettings(CVectorLayer& layer)
{
    uint32_t w[8];
    if (!ReadWords(BLI_LABEL_SETTINGS, w, 8))
        return false;
    layer.SetLabelCenter(w[0] != 0);
    layer.m_ShowPopup = w[1] != 0;
    layer.m_ShowAttr = w[2] != 0;
    layer.SetShowLabel(w[3] != 0);
    // Starts from the layer's present field, so a missing stream leaves that field in place. The
    // flags above have been applied by then even if the result is false.
    CString field = layer.m_LabelField;
    const bool read = ReadString(BLI_LABEL_FIELD, field);
    layer.SetLabelField(field);
    return read;
}

bool CLayerInfoFile::WriteLabelSettings(const CVectorLayer& layer)
{
    const uint32_t w[8] = {Flag(layer.m_LabelCenter),
                           Flag(layer.m_ShowPopup),
                           Flag(layer.m_ShowAttr),
                           Flag(layer.m_ShowLabel),
                           0,
                           0,
                           0,
                           0};
    // Both writes are made before their results are combined, so a failure of the first does not
    // skip the label field.
    const bool words = WriteWords(BLI_LABEL_SETTINGS, w, 8);
    const bool name = WriteString(BLI_LABEL_FIELD, layer.m_LabelField);
    return words && name;
}

// Collects whatever can be found and returns true even if nothing was: parts that cannot be read
// keep the values from Reset, and an unknown unit is reported as 14.
bool CLayerInfoFile::ReadLayerInfo(CLayerInfo& info)
{
    info.Reset();
    ReadExtents(info.m_Extents);
    GetCoordSys(info.m_CoordSys);
    int32_t size = 0;
    if (ReadFileSize(size))
        info.m_nFileSize = size;
    int32_t units = 7;
    info.m_nUnits = GetLinearUnits(units) ? units : 14;
    info.m_strInfoPath = m_strInfoPath;
    CString name;
    if (ReadFileName(name))
        info.m_strFileName = name;
    return true;
}

// ---- the older record ----

bool ParseLayerDatRecord(const unsigned char* bytes, size_t size, bool unicode, CString& unitsName,
                         CString& coordSysDescription)
{
    // The record has a fixed layout of 216 bytes: byte 0 must be 1, the unit name takes 80 bytes
    // from offset 12 and the description 124 bytes from offset 92, where 92 + 124 = 216.
    if (!bytes || size < 216 || bytes[0] != 1)
        return false;
    // Single-byte texts are in the handheld's code page, Windows-1252.
    unitsName = unicode ? DecodeUtf16(bytes + 12, 80, 40) : CodePage::ReadAnsiField(bytes + 12, 80);
    coordSysDescription = CodePage::ReadAnsiField(bytes + 92, 124);
    return true;
}

bool ReadLayerDatFile(const CString& datPath, CString& unitsName, CString& coordSysDescription)
{
    CFile file;
    if (!file.Open(datPath, CFile::modeRead | CFile::shareDenyWrite))
        return false;
    unsigned char bytes[216] = {};
    UINT got = 0;
    try
    {
        got = file.Read(bytes, sizeof bytes);
    }
    catch (CFileException* e)
    {
        e->Delete();
        // A failed read counts as zero bytes, which ParseLayerDatRecord rejects as too short, just
        // as it does a truncated file.
        got = 0;
    }
    file.Close();
    return ParseLayerDatRecord(bytes, got, BasemapServices().GetFileEncoding() == 1, unitsName,
                               coordSysDescription);
}

bool CLayerInfoFile::ImportDatFile(const CString& basemapPath)
{
    if (basemapPath.IsEmpty())
        return false;
    CString unitsName;
    CString description;
    if (!ReadLayerDatFile(BuildLayerInfoPath(basemapPath, 1), unitsName, description))
        return false;
    {
        // The second argument turns importing off for this object; otherwise its first write would
        // find no file and start the import again. The enclosing block destroys it, and so frees
        // its claim, before the caller opens the new file.
        CLayerInfoFile target(basemapPath, true);
        const int units = GetDistanceUnitIndex(unitsName);
        if (units != 14)
            target.WriteLinearUnits(units);
        CBasemapServices& services = BasemapServices();
        // The old record holds only a display text, so the system is recognised by comparing it
        // with the program's current one. A description that matches neither test is not carried
        // over.
        if (description == services.GetCoordSysDescription())
        {
            CCoordSysRef current;
            services.GetCoordSysSetting(current);
            target.WriteCoordSys(current);
        }
        EnsureBasemapResources();
        // This comes second, so if both texts match, latitude/longitude is what remains stored.
        if (description == LoadResString(IDS_BM_DECIMAL_LATLON))
        {
            CCoordSysRef latLon;
            latLon.m_bLatLon = true;
            latLon.m_bValid = true;
            target.WriteCoordSys(latLon);
        }
    }
    // Success is judged by the file itself: with an unknown unit and an unrecognised description
    // nothing was written, no file exists and the import reports false.
    return FileExists(BuildLayerInfoPath(basemapPath, 0));
}
