/*
 * Reads, writes and edits a shapefile set: a main file of geometry records, an index file with one
 * 8-byte entry per record and, where present, a DBF attribute table. To read, a record number
 * becomes a file offset through the index, the content comes through a read cache, and a reader
 * chosen by the set's shape type unpacks it into a CShapeCoordRecord; writing goes the other way
 * through the buffer m_Record. Edits run inside RunEdit, whose journal keeps the bytes about to be
 * overwritten so that a failed edit can be taken back. Open takes the files for reading, and the
 * first geometry edit reopens them for writing. Reading and writing share the position
 * m_ullMainPos, and a cache must be invalidated wherever its file changes.
 */
#include "shape/CShapefileObject.h"

#include "core/FileApi.h"
#include "shape/ShapeUtil.h"
#include "ui/WinApp.h"

#include <algorithm>
#include <cstring>

using namespace ShapeUtil;

CArray<void*, void*> CShapefileObject::m_ShapeFileLoaders;

// Starts closed and without permission to write. m_bSaveHeaderOnExit starts true, so Close and
// Flush renew the headers of a set that is open for writing unless it is turned off.
CShapefileObject::CShapefileObject()
    : m_nShapeType(SHAPE_NULL), m_dwOpenFlags(0), m_bCompacting(false), m_bNeedsCompaction(false),
      m_bMeasureReadingMode(true), m_b3DReadingMode(true), m_bSaveHeaderOnExit(true),
      m_dwLastContentLength(0), m_bMayWrite(false)
{
}

CShapefileObject::~CShapefileObject()
{
    // No file error may leave a destructor: it is swallowed here and both handles are dropped with
    // Abort, which closes a file without throwing.
    try
    {
        Close();
    }
    catch (CFileException* e)
    {
        e->Delete();
        m_MainFile.Abort();
        m_IndexFile.Abort();
    }
}

// The main file's handle alone decides this; while Open is at work the index may still be closed.
bool CShapefileObject::IsOpen() const
{
    return m_MainFile.m_hFile != CFile::hFileNull;
}

// Looks at the flags the files were opened with, not at whether writing is permitted.
// CFile::modeRead has the value 0, so a set opened for reading has none of these bits.
bool CShapefileObject::IsOpenForWriting() const
{
    return (m_dwOpenFlags & (CFile::modeWrite | CFile::modeReadWrite | CFile::modeCreate)) != 0;
}

// True also for a set whose handles still only read, as long as Open or Create found that it may
// be written; TryOpenForOutput then does the switch.
bool CShapefileObject::IsOpenForOutput()
{
    return IsOpen() && m_bMayWrite;
}

bool CShapefileObject::TryOpenForOutput()
{
    if (!IsOpen())
        return false;
    // The table is opened for writing before the geometry is touched: an edit that could not
    // write the attributes of its records must not begin.
    if (HasDatabase() && !m_Dbf.OpenForWriting())
    {
        m_strLastError = m_Dbf.GetLastFileError();
        return false;
    }
    // Once the flags hold a write bit the geometry files are not reopened, so each step of an edit
    // can call this function again.
    if (IsOpenForWriting())
        return true;
    return SwitchToWriteMode();
}

// Takes over the exception: its text is copied into m_strLastError and the object is deleted, so a
// caller must not use e afterwards.
void CShapefileObject::NoteFileError(CFileException* e)
{
    TCHAR text[512];
    e->GetErrorMessage(text, 512);
    m_strLastError = text;
    e->Delete();
}

// Runs step as one edit that either succeeds as a whole or is taken back. The outermost call owns
// the journal and the restoring; a call made while m_pJournal is set only runs its step, and its
// finish argument has no effect. AppendElementWithRecord relies on this: the AppendElement inside
// it joins the outer edit, so when the table refuses the row the new geometry is taken back with
// it.
bool CShapefileObject::RunEdit(bool finish, const std::function<bool()>& step)
{
    if (m_pJournal)
    {
        // Inside an edit: the edit around this step finishes it or takes it back.
        try
        {
            return step();
        }
        catch (CFileException* e)
        {
            NoteFileError(e);
            return false;
        }
    }
    // Emptied so that a text found after a failure belongs to this edit; the emptiness test on the
    // failure path depends on it.
    m_strLastError.Empty();
    // The way back of an earlier edit that did not reach the disk is written first, or nothing is.
    for (CFile* file : {&m_MainFile, &m_IndexFile, &m_Dbf.m_File})
        if (file->m_hFile != CFile::hFileNull && CFileJournal::IsMarked(file->GetFilePath()))
        {
            if (!CFileJournal::RepairIfMarked(file->GetFilePath()))
            {
                m_strLastError = CFileJournal::PutBackFailedText(file->GetFilePath());
                return false;
            }
            // The repair changed bytes without going through the caches, so what they hold may be
            // out of date.
            m_MainCache.Invalidate();
            m_IndexCache.Invalidate();
            m_Dbf.m_Cache.Invalidate();
        }
    // The journal is given ranges of file bytes only. These members change in memory during an
    // edit, so copies of them are needed to go back to the state before it.
    const CRect2D box = m_BoundingBox;
    const bool boxValid = m_bBoxValid;
    const bool needsCompaction = m_bNeedsCompaction;
    const std::map<DWORD, ShapefileFeatureType> deletedTypes = m_DeletedTypes;
    const DWORD tableRecords = m_Dbf.m_dwNumRecords;
    // The journal lives in this stack frame, so both pointers to it must be cleared before the
    // function returns. The catch below keeps a CFileException from skipping that.
    CFileJournal journal;
    m_pJournal = &journal;
    m_Dbf.m_pJournal = &journal;
    bool ok = false;
    try
    {
        // FinishEdit runs while the journal is still attached: the header bytes it overwrites are
        // kept too, and a failure there takes back the whole edit.
        ok = step() && (!finish || FinishEdit());
    }
    catch (CFileException* e)
    {
        NoteFileError(e);
        ok = false;
    }
    m_pJournal = nullptr;
    m_Dbf.m_pJournal = nullptr;
    if (ok)
        return true;
    // The table keeps its own error text; it is fetched only when the geometry side noted none.
    if (m_strLastError.IsEmpty())
        m_strLastError = m_Dbf.GetLastFileError();
    // With an empty journal there are no bytes to put back, but the members below are reset all
    // the same.
    if (!journal.IsEmpty())
    {
        // The way back is put on the disk too, as the edit would have been; a file it does not
        // reach is said with the failure, and marked for repair at its next open.
        std::vector<CString> failed;
        if (!journal.Restore(&failed))
            for (const CString& path : failed)
                m_strLastError +=
                    (m_strLastError.IsEmpty() ? L"" : L"\n") + CFileJournal::PutBackFailedText(path);
    }
    // The caches may hold bytes written by the failed edit, and the restoring did not go through
    // them.
    m_MainCache.Invalidate();
    m_IndexCache.Invalidate();
    m_Dbf.m_Cache.Invalidate();
    m_BoundingBox = box;
    m_bBoxValid = boxValid;
    m_bNeedsCompaction = needsCompaction;
    m_DeletedTypes = deletedTypes;
    m_Dbf.m_dwNumRecords = tableRecords;
    return false;
}

// Geometry that is still open for reading is skipped, as when WriteDBRecord changes attributes in
// a set whose shapes were not edited. The headers must be written before the flush so that they
// reach the disk with the records.
bool CShapefileObject::FinishEdit()
{
    // The headers name the files' lengths, the box and the record count: written with the
    // records, so that the set on disk is whole once the edit returns.
    if (IsOpenForWriting())
    {
        WriteFileHeader();
        m_MainFile.Flush();
        m_IndexFile.Flush();
    }
    return !HasDatabase() || m_Dbf.Flush();
}

void CShapefileObject::WriteIndex(ULONGLONG pos, const void* data, UINT count)
{
    // The order matters: the old bytes have to be kept before Write replaces them, and the cache
    // must give up the range or a later lookup would return the old entry.
    if (m_pJournal)
        m_pJournal->Keep(m_IndexFile, pos, count);
    m_IndexCache.Invalidate(pos, count);
    m_IndexFile.Seek(static_cast<LONGLONG>(pos), CFile::begin);
    m_IndexFile.Write(data, count);
}

// Sets a file's length and keeps the tail that a cut would lose: cutting 1000 bytes to 900 keeps
// the 100 bytes from position 900 on. When the length does not shrink there is no tail to keep.
void CShapefileObject::CutFile(CFile& file, CFileReadCache& cache, ULONGLONG length)
{
    const ULONGLONG current = file.GetLength();
    if (m_pJournal && current > length)
        m_pJournal->Keep(file, length, current - length);
    cache.Invalidate();
    file.SetLength(length);
}

void CShapefileObject::ShowMessage(LPCTSTR text)
{
    ShapeMessageBox(text);
}

bool CShapefileObject::FormFileNames(const CString& strPath)
{
    // The base is stored in a form to which an extension is appended directly, as in m_strBase +
    // L"SHP".
    m_strBase = ShapeBasePath(strPath);
    return !m_strBase.IsEmpty();
}

// ---- opening, creating, closing ------------------------------------------------------------------

bool CShapefileObject::Open(LPCTSTR lpszPath, UINT nOpenFlags, ShapefileFeatureType /*type*/)
{
    if (lpszPath == nullptr || *lpszPath == 0)
        return false;
    if (IsOpen())
        Close();
    m_bDbfDamaged = false;
    FormFileNames(CString(lpszPath));
    const CString mainPath = m_strBase + L"SHP";
    const CString indexPath = m_strBase + L"SHX";
    // This and the repair below run while this object holds no handle on the files, and before
    // anything of them is read.
    FinishInterruptedCompaction(m_strBase);
    // Files whose way back failed in an earlier edit are repaired before they are read; those that
    // still cannot be stay marked.
    for (const CString& path : {mainPath, indexPath})
        static_cast<void>(CFileJournal::RepairIfMarked(path));

    // Permission is only tested here; the files are opened for reading in either case. Both must
    // be writable because an edit changes a record and its index entry together. The answer goes
    // to m_bMayWrite, which SwitchToWriteMode consults.
    bool mayWrite = false;
    if (nOpenFlags & (CFile::modeWrite | CFile::modeReadWrite))
        mayWrite = IsWritableFile(mainPath) && IsWritableFile(indexPath);

    // shareDenyNone lets others use the files meanwhile, and it lets SwitchToWriteMode open the
    // same files a second time beside these handles.
    const UINT readFlags = CFile::modeRead | CFile::shareDenyNone;
    if (!m_MainFile.Open(mainPath, readFlags))
    {
        Close();
        return false;
    }
    m_dwOpenFlags = readFlags;
    if (!m_IndexFile.Open(indexPath, readFlags))
    {
        // The index holds only offsets and lengths that can be worked out from the main file, so
        // one that cannot be opened is built again. On success the rebuilt index is left open in
        // m_IndexFile.
        if (!RebuildSHXFile(indexPath))
        {
            ShowMessage(CString(L"SHX file is missing. Can't open basemap.\n") + mainPath);
            Close();
            return false;
        }
    }
    if (!ReadFileHeader())
    {
        Close();
        return false;
    }
    m_bMayWrite = mayWrite;
    // Sequential reading starts at the first record, directly behind the header.
    m_ullMainPos = kHeaderSize;

    const CString tablePath = m_strBase + L"DBF";
    // The table is optional: without it the set still opens with its geometry. A record count that
    // differs from the number of shapes is reported, but it does not make the opening fail.
    if (m_Dbf.Open(tablePath, RW_READ, nullptr))
    {
        if (m_Dbf.GetNumRecords() != GetNumElements())
            ShowMessage(
                CString(L"Number of database records does not match number of graphical elements.\n") +
                tablePath);
    }
    else if (CFileStatus dbfStatus; CFile::GetStatus(tablePath, dbfStatus))
        m_bDbfDamaged = true; // there, but not readable as a table: the caller reports it
    return true;
}

// Creates an empty set of the given type. Both headers are written at once, so the geometry files
// are complete with zero records before the table is made from the field descriptions; the
// returned value is then that of the table's creation.
bool CShapefileObject::Create(LPCTSTR lpszPath, ShapefileFeatureType type,
                              CDbfFieldDescriptorEx* const* ppFields, DWORD dwCount)
{
    if (ppFields == nullptr || lpszPath == nullptr || *lpszPath == 0)
        return false;
    if (IsOpen())
        Close();
    FormFileNames(CString(lpszPath));
    m_nShapeType = type;
    // modeCreate empties files that already exist under these names.
    const UINT createFlags = CFile::modeCreate | CFile::modeReadWrite;
    if (!m_MainFile.Open(m_strBase + L"SHP", createFlags) ||
        !m_IndexFile.Open(m_strBase + L"SHX", createFlags))
    {
        Close();
        return false;
    }
    m_dwOpenFlags = createFlags;
    m_bMayWrite = true;
    // With m_bBoxValid false the first record's box is taken over as it is. Joining it with this
    // empty box instead would stretch the extent to the origin.
    m_BoundingBox.SetRectEmpty();
    m_bBoxValid = false;
    m_ullMainPos = kHeaderSize;
    WriteFileHeader();
    return m_Dbf.Create(m_strBase + L"DBF", ppFields, dwCount);
}

// Creates an empty set with the shape type of an open template and a table made from the
// template's fields. The template needs a table with at least one field. pbFields holds one flag
// per template field; null takes them all.
bool CShapefileObject::Create(LPCTSTR lpszPath, CShapefileObject* pTemplate, const bool* pbFields)
{
    if (pTemplate == nullptr || !pTemplate->IsOpen() || !pTemplate->HasDatabase() ||
        pTemplate->GetNumDBFields() == 0 || lpszPath == nullptr || *lpszPath == 0)
        return false;
    if (IsOpen())
        Close();
    FormFileNames(CString(lpszPath));
    m_nShapeType = pTemplate->GetFeatureType();
    const UINT createFlags = CFile::modeCreate | CFile::modeReadWrite;
    if (!m_MainFile.Open(m_strBase + L"SHP", createFlags) ||
        !m_IndexFile.Open(m_strBase + L"SHX", createFlags))
    {
        Close();
        return false;
    }
    m_dwOpenFlags = createFlags;
    m_bMayWrite = true;
    m_BoundingBox.SetRectEmpty();
    m_bBoxValid = false;
    m_ullMainPos = kHeaderSize;
    WriteFileHeader();

    // The table takes the template's fields through its filter, keeping their widths.
    const int fields = static_cast<int>(pTemplate->GetNumDBFields());
    CDbfFieldFilter filter;
    filter.SetSize(fields);
    // With three fields and the flags true, false, true, the first and the third are chosen. The
    // filter must be set before Open below, the call that is given the template's table.
    for (int i = 0; i < fields; ++i)
        filter[i] = pbFields == nullptr || pbFields[i];
    m_Dbf.SetAttributeFilter(filter);
    return m_Dbf.Open(m_strBase + L"DBF", RW_WRITE, &pTemplate->m_Dbf);
}

// Also serves to clean up after an opening that failed halfway, so it makes no assumption about
// which files are open. The headers go first, while the handles still exist; an error there is
// noted and the closing goes on, so that the handles are released in either case.
void CShapefileObject::Close()
{
    if (IsOpen() && m_bSaveHeaderOnExit && IsOpenForWriting())
    {
        try
        {
            WriteFileHeader();
        }
        catch (CFileException* e)
        {
            NoteFileError(e);
        }
    }
    // Abort does nothing to a file that is not open, so it fits a set of which only one file was
    // opened.
    m_MainFile.Abort();
    m_IndexFile.Abort();
    m_BoundingBox.SetRectEmpty();
    m_bBoxValid = false;
    m_nShapeType = SHAPE_NULL;
    m_dwOpenFlags = 0;
    m_MainCache.Invalidate();
    m_IndexCache.Invalidate();
    m_ullMainPos = 0;
    m_DeletedTypes.clear();
    if (m_Dbf.IsOpen() && !m_Dbf.Close())
        m_strLastError = m_Dbf.GetLastFileError();
}

// Exchanges the reading handles for writing ones in stages: a trial opening of both files, the
// real reopening and, if that fails, a return to reading. m_dwOpenFlags changes only after the
// reopening succeeded, so IsOpenForWriting does not report a switch that did not happen.
bool CShapefileObject::SwitchToWriteMode()
{
    if (m_MainFile.m_hFile == CFile::hFileNull || m_IndexFile.m_hFile == CFile::hFileNull)
        return false;
    if (IsOpenForWriting())
        return true;
    if (!m_bMayWrite)
        return false;
    const CString mainPath = m_MainFile.GetFilePath();
    const CString indexPath = m_IndexFile.GetFilePath();
    // Both files are opened for writing beside the reading handles first: when one cannot be,
    // the set stays open for reading as it was.
    const UINT flags = m_dwOpenFlags | CFile::modeReadWrite;
    // These trial handles stay open until the function returns. The flags carry shareDenyNone over
    // from the reading flags; without it the openings further down would be refused while these
    // two exist.
    CFile mainWritable, indexWritable;
    CFileException error;
    if (!mainWritable.Open(mainPath, flags, &error) || !indexWritable.Open(indexPath, flags, &error))
    {
        TCHAR text[512];
        error.GetErrorMessage(text, 512);
        m_strLastError = text;
        return false;
    }
    m_MainFile.Abort();
    m_IndexFile.Abort();
    m_MainCache.Invalidate();
    m_IndexCache.Invalidate();
    if (!m_MainFile.Open(mainPath, flags, &error) || !m_IndexFile.Open(indexPath, flags, &error))
    {
        TCHAR text[512];
        error.GetErrorMessage(text, 512);
        m_strLastError = text;
        // One of the two may have been opened in the attempt above, so both are closed before they
        // are opened for reading again. If that fails too, no usable set is left and everything is
        // closed.
        m_MainFile.Abort();
        m_IndexFile.Abort();
        const UINT readFlags = CFile::modeRead | CFile::shareDenyNone;
        if (!m_MainFile.Open(mainPath, readFlags) || !m_IndexFile.Open(indexPath, readFlags))
            Close();
        return false;
    }
    m_dwOpenFlags = flags;
    // Reading the header again checks that the reopened file is still a shapefile and renews the
    // type and the box from it.
    return ReadFileHeader();
}

// ---- headers -------------------------------------------------------------------------------------

bool CShapefileObject::ReadFileHeader()
{
    if (!IsOpen())
        return false;
    BYTE header[kHeaderSize];
    try
    {
        // A file shorter than the header yields fewer bytes and is refused here.
        if (m_MainCache.Read(m_MainFile, 0, header, kHeaderSize) != kHeaderSize)
            return false;
    }
    catch (CFileException* e)
    {
        e->Delete();
        return false;
    }
    if (GetBE32(header) != kFileCode || GetLE32(header + 28) != kVersion)
        return false;
    m_nShapeType = static_cast<ShapefileFeatureType>(static_cast<std::int32_t>(GetLE32(header + 32)));
    // The file stores min x, min y, max x, max y, while Set takes min x, max x, min y, max y;
    // hence the offsets 36, 52, 44, 60.
    m_BoundingBox.Set(GetDouble(header + 36), GetDouble(header + 52), GetDouble(header + 44),
                      GetDouble(header + 60));
    // The header's box counts once the set holds records (a box of a single point at the
    // origin is all zeros, as an empty box is).
    m_bBoxValid = !m_BoundingBox.IsRectNull() || GetNumElements() > 0;
    return true;
}

// Fills in the header for either file: the two differ only in the length passed in. The buffer is
// cleared first, so fields not set here are zero.
void CShapefileObject::BuildFileHeader(BYTE* header, ULONGLONG fileLength) const
{
    std::memset(header, 0, kHeaderSize);
    PutBE32(header, kFileCode);
    // The length is stored in 16-bit words: 180 bytes become 90. A length too large for 32 bits is
    // capped at the highest value instead of wrapping round to a small one.
    PutBE32(header + 24, static_cast<DWORD>(std::min<ULONGLONG>(fileLength / 2, 0xFFFFFFFFu)));
    PutLE32(header + 28, kVersion);
    PutLE32(header + 32, static_cast<DWORD>(m_nShapeType));
    // Without a valid box the four doubles stay zero, which ReadFileHeader takes for no box as
    // long as the index holds no records.
    if (m_bBoxValid)
    {
        PutDouble(header + 36, m_BoundingBox.m_dMinX);
        PutDouble(header + 44, m_BoundingBox.m_dMinY);
        PutDouble(header + 52, m_BoundingBox.m_dMaxX);
        PutDouble(header + 60, m_BoundingBox.m_dMaxY);
    }
}

// Renews both headers from the files' present lengths, so it has to run after the records are
// written. File errors leave it as exceptions; false only means that nothing is open.
bool CShapefileObject::WriteFileHeader()
{
    if (!IsOpen())
        return false;
    BYTE header[kHeaderSize];
    // A new file is still empty, so the length is raised to the size it will have once the header
    // itself is written.
    BuildFileHeader(header, std::max<ULONGLONG>(m_MainFile.GetLength(), kHeaderSize));
    WriteMain(0, header, kHeaderSize);
    BuildFileHeader(header, std::max<ULONGLONG>(m_IndexFile.GetLength(), kHeaderSize));
    WriteIndex(0, header, kHeaderSize);
    return true;
}

// Puts together the kind of shape, a Z or M mark and the word Shapefile. Polylines are named Arc;
// a type that is not listed adds no name.
CString CShapefileObject::GetFeatureTypeString()
{
    if (!IsOpen())
        return CString();
    CString text;
    switch (m_nShapeType)
    {
    case SHAPE_NULL:
        text = L"Null";
        break;
    case SHAPE_POINT:
    case SHAPE_POINTZ:
    case SHAPE_POINTM:
        text = L"Point";
        break;
    case SHAPE_POLYLINE:
    case SHAPE_POLYLINEZ:
    case SHAPE_POLYLINEM:
        text = L"Arc";
        break;
    case SHAPE_POLYGON:
    case SHAPE_POLYGONZ:
    case SHAPE_POLYGONM:
        text = L"Polygon";
        break;
    case SHAPE_MULTIPOINT:
    case SHAPE_MULTIPOINTZ:
    case SHAPE_MULTIPOINTM:
        text = L"MultiPoint";
        break;
    case SHAPE_MULTIPATCH:
        text = L"MultiPatch";
        break;
    default:
        break;
    }
    if (HasZ(m_nShapeType))
        text += L" Z ";
    else if (HasOnlyM(m_nShapeType))
        text += L" M ";
    text += L" Shapefile";
    return text;
}

// The rectangle is filled in either case; after Close it is the empty one. True only says that a
// set is open, not that it holds records.
bool CShapefileObject::GetBoundingBox(CRect2D& rect) const
{
    rect = m_BoundingBox;
    return IsOpen();
}

// The count follows from the index file's length and not from a stored counter, so an appended
// record counts as soon as its entry is written. An incomplete last entry is dropped: 87 bytes
// behind the header give 10 records.
DWORD CShapefileObject::GetNumElements()
{
    if (!IsOpen() || m_IndexFile.m_hFile == CFile::hFileNull)
        return 0;
    const ULONGLONG length = m_IndexFile.GetLength();
    if (length < kHeaderSize)
        return 0;
    return static_cast<DWORD>(std::min<ULONGLONG>((length - kHeaderSize) / 8, 0xFFFFFFFFu));
}

CString CShapefileObject::GetFileTitle()
{
    return IsOpen() ? m_MainFile.GetFileTitle() : CString();
}

CString CShapefileObject::GetFilePath()
{
    return IsOpen() ? m_MainFile.GetFilePath() : CString();
}

// ---- the index -----------------------------------------------------------------------------------

DWORD CShapefileObject::GetRecordLocation(DWORD dwRecord)
{
    // 0 can serve as the failure value because no record starts inside the header.
    if (!IsOpen())
        return 0;
    try
    {
        UINT available = 0;
        // The multiplication is done in 64 bits, so a high record number cannot wrap round to a
        // lower entry. An entry past the end of the index yields fewer than 8 bytes.
        const BYTE* entry = m_IndexCache.Map(m_IndexFile, kHeaderSize + 8ull * dwRecord, 8, available);
        if (available < 8)
            return 0;
        // The index counts in 16-bit words: a stored 50 means byte 100.
        const ULONGLONG offset = 2ull * GetBE32(entry);
        // An entry that points into the header or beyond 32 bits names no record.
        if (offset < kHeaderSize || offset > 0xFFFFFFFFu)
            return 0;
        return static_cast<DWORD>(offset);
    }
    catch (CFileException* e)
    {
        e->Delete();
        return 0;
    }
}

// The offset comes in bytes and must be even, because it is halved for storing; the content length
// comes in words already. Writing the entry whose number equals the present count lengthens the
// index by one entry, and that is what makes an appended record count.
bool CShapefileObject::WriteRecordLocation(DWORD dwRecord, DWORD dwOffset, DWORD dwContentWords)
{
    BYTE entry[8];
    PutBE32(entry, dwOffset / 2);
    PutBE32(entry + 4, dwContentWords);
    const ULONGLONG pos = kHeaderSize + 8ull * dwRecord;
    try
    {
        WriteIndex(pos, entry, 8);
    }
    catch (CFileException* e)
    {
        NoteFileError(e);
        return false;
    }
    return true;
}

// Returns the size of the whole record as the index states it, or 0 on failure. dwOffset is passed
// on as the entry holds it and stays untouched when the entry cannot be read.
DWORD CShapefileObject::GetRecordSize(DWORD dwRecord, DWORD& dwOffset)
{
    if (!IsOpen())
        return 0;
    try
    {
        UINT available = 0;
        const BYTE* entry = m_IndexCache.Map(m_IndexFile, kHeaderSize + 8ull * dwRecord, 8, available);
        if (available < 8)
            return 0;
        dwOffset = static_cast<DWORD>(2ull * GetBE32(entry));
        // The stored length leaves out the record's own header of 8 bytes, or 4 words: a content
        // of 10 words gives (10 + 4) * 2 = 28 bytes.
        const ULONGLONG size = (static_cast<ULONGLONG>(GetBE32(entry + 4)) + 4) * 2;
        return size > 0xFFFFFFFFu ? 0 : static_cast<DWORD>(size);
    }
    catch (CFileException* e)
    {
        e->Delete();
        return 0;
    }
}

// Gives the stored record number and the content length in bytes, without the 8 header bytes. The
// doubling is done in 64 bits, so the highest stored length does not overflow. A file error leaves
// as an exception, for the caller or RunEdit to handle.
bool CShapefileObject::ReadRecordHeader(ULONGLONG pos, DWORD& dwNumber, ULONGLONG& contentBytes)
{
    UINT available = 0;
    const BYTE* header = m_MainCache.Map(m_MainFile, pos, 8, available);
    if (available < 8)
        return false;
    dwNumber = GetBE32(header);
    contentBytes = 2ull * GetBE32(header + 4);
    return true;
}

// Builds a new index from the main file, which must be open already. The main file's header serves
// as the index header: it is written once with length 0 to hold the place, and again with the true
// length when the entries are in the file.
bool CShapefileObject::RebuildSHXFile(const CString& strIndexPath)
{
    CWaitCursor wait;
    // Created for reading and writing, shared with other openers.
    if (!m_IndexFile.Open(strIndexPath, CFile::modeCreate | CFile::modeReadWrite | CFile::shareDenyNone))
        return false;
    m_IndexCache.Invalidate();
    try
    {
        BYTE header[kHeaderSize];
        if (m_MainCache.Read(m_MainFile, 0, header, kHeaderSize) != kHeaderSize ||
            GetBE32(header) != kFileCode || GetLE32(header + 28) != kVersion)
            return false;
        m_nShapeType = static_cast<ShapefileFeatureType>(static_cast<std::int32_t>(GetLE32(header + 32)));
        m_BoundingBox.Set(GetDouble(header + 36), GetDouble(header + 52), GetDouble(header + 44),
                          GetDouble(header + 60));
        PutBE32(header + 24, 0);
        m_IndexFile.Write(header, kHeaderSize);

        // One entry per record found walking the main file; the walk ends at the first record
        // header that cannot be read, that declares no content or whose content runs past the end.
        const ULONGLONG mainLength = m_MainFile.GetLength();
        std::vector<BYTE> entries;
        ULONGLONG pos = kHeaderSize;
        try
        {
            while (true)
            {
                DWORD number = 0;
                ULONGLONG content = 0;
                if (!ReadRecordHeader(pos, number, content) || content == 0 ||
                    pos + 8 + content > mainLength || pos / 2 > 0xFFFFFFFFu)
                    break;
                // A record at byte 100 with 40 bytes of content gives the entry 50, 20 and moves
                // the walk to byte 148.
                BYTE entry[8];
                PutBE32(entry, static_cast<DWORD>(pos / 2));
                PutBE32(entry + 4, static_cast<DWORD>(content / 2));
                entries.insert(entries.end(), entry, entry + 8);
                pos += 8 + content;
            }
        }
        catch (CFileException* e)
        {
            // A read error ends the walk in the same way as a bad record header: the entries found
            // so far are still written.
            e->Delete();
        }
        if (!entries.empty())
            m_IndexFile.Write(entries.data(), static_cast<UINT>(entries.size()));
        m_IndexFile.Flush();
        PutBE32(header + 24, static_cast<DWORD>(m_IndexFile.GetLength() / 2));
        m_IndexFile.Seek(0, CFile::begin);
        m_IndexFile.Write(header, kHeaderSize);
    }
    catch (CFileException* e)
    {
        e->Delete();
        return false;
    }
    return true;
}

// ---- reading -------------------------------------------------------------------------------------

bool CShapefileObject::ReadElement(DWORD dwRecord, CShapeCoordRecord& record)
{
    if (!IsOpen())
        return false;
    const DWORD location = GetRecordLocation(dwRecord);
    if (location == 0)
        return false;
    // Moves the shared position, so a following ReadElement without a number goes on behind this
    // record.
    m_ullMainPos = location;
    return ReadFeatureRecord(record);
}

bool CShapefileObject::ReadElement(CShapeCoordRecord& record)
{
    // Takes the record at the shared position, in the order in which records lie in the file and
    // without looking at the index.
    if (!IsOpen())
        return false;
    return ReadFeatureRecord(record);
}

// Turns file errors into a plain false. The position moves only after a successful read, so a
// failed one leaves it on the same record.
bool CShapefileObject::ReadFeatureRecord(CShapeCoordRecord& record)
{
    try
    {
        return ReadRecordAt(m_ullMainPos, record);
    }
    catch (CFileException* e)
    {
        e->Delete();
        return false;
    }
}

// Brings the whole content of a record into memory and hands it to the reader for the set's
// layout. Those readers work on memory only and rely on the content holding at least the 4 bytes
// of the shape type.
bool CShapefileObject::ReadRecordAt(ULONGLONG pos, CShapeCoordRecord& record)
{
    const Layout layout = LayoutOf(m_nShapeType);
    if (layout == Layout::None)
        return false;
    DWORD number = 0;
    ULONGLONG contentBytes = 0;
    if (!ReadRecordHeader(pos, number, contentBytes))
        return false;
    // Recorded before the checks, so it is set even when the record is then refused.
    m_dwLastContentLength = static_cast<DWORD>(std::min<ULONGLONG>(contentBytes, 0xFFFFFFFFu));
    // The content must hold the record's shape type and lie wholly within the file.
    if (contentBytes < 4)
        return false;
    const ULONGLONG end = pos + 8 + contentBytes;

    UINT available = 0;
    const BYTE* content = nullptr;
    // Content that fits into the cache is used where it lies, without a copy; larger content goes
    // into m_Content.
    if (contentBytes <= CFileReadCache::kCapacity)
    {
        content = m_MainCache.Map(m_MainFile, pos + 8, static_cast<UINT>(contentBytes), available);
        if (available < contentBytes)
            return false;
    }
    else
    {
        // A large record is checked against the file's length before any room is made for it.
        if (end > m_MainFile.GetLength() || contentBytes > 0x7FFFFFFFu)
            return false;
        m_Content.resize(static_cast<size_t>(contentBytes));
        if (m_MainCache.Read(m_MainFile, pos + 8, m_Content.data(), static_cast<UINT>(contentBytes)) !=
            contentBytes)
            return false;
        content = m_Content.data();
    }

    bool ok = false;
    switch (layout)
    {
    case Layout::Point:
        ok = ReadPointRecord(content, contentBytes, record);
        break;
    case Layout::MultiPoint:
        ok = ReadMultiPointRecord(content, contentBytes, record);
        break;
    case Layout::Parts:
        ok = ReadPolylineOrPolygonRecord(content, contentBytes, record);
        break;
    default:
        break;
    }
    // Sequential reading goes on after the record's whole content, whatever of it was read.
    if (ok)
        m_ullMainPos = end;
    return ok;
}

namespace
{
// Starts a record that is being read: its type, no points, no parts, and no M or Z values until
// the record's own are read.
void BeginRecord(CShapeCoordRecord& record, std::int32_t type)
{
    record.SetType(static_cast<ShapefileFeatureType>(type));
    record.RemoveAll();
    record.SetZ(0, nullptr, 0.0, 0.0);
    record.SetMeasure(0, nullptr, 0.0, 0.0);
}

// Reads a Z or M block of dwCount points: its range (two doubles, kept in ascending order) and
// then the values; moves past it. False, with nothing read, when the bytes left are too few.
bool ReadValueRange(const BYTE*& bytes, ULONGLONG& left, DWORD dwCount, CArray<double, double>& values,
                    double& lowest, double& highest)
{
    // Three points need 16 + 24 = 40 bytes. The sum is formed in 64 bits, so a huge count cannot
    // wrap round and pass the test.
    const ULONGLONG need = 16 + 8ull * dwCount;
    if (left < need)
        return false;
    values.SetSize(static_cast<int>(dwCount));
    if (dwCount)
        std::memcpy(values.GetData(), bytes + 16, 8ull * dwCount);
    const double a = GetDouble(bytes), b = GetDouble(bytes + 8);
    lowest = std::min(a, b);
    highest = std::max(a, b);
    bytes += need;
    left -= need;
    return true;
}
} // namespace

// The type comes from the record, not from the set, so a null record in a point set is read as one
// without points. A point has no box and no count: its values follow the type directly.
bool CShapefileObject::ReadPointRecord(const BYTE* content, ULONGLONG size, CShapeCoordRecord& record)
{
    const std::int32_t type = static_cast<std::int32_t>(GetLE32(content));
    BeginRecord(record, type);
    const BYTE* p = content + 4;
    const ULONGLONG left = size - 4;
    switch (type)
    {
    case SHAPE_POINT:
        if (left < 16)
            return false;
        record.AddPart(GetDouble(p), GetDouble(p + 8));
        return true;
    case SHAPE_POINTZ:
    {
        if (left < 24)
            return false;
        record.AddPart(GetDouble(p), GetDouble(p + 8));
        const double z = GetDouble(p + 16);
        record.SetZ(1, &z, z, z);
        // The measure is optional at the end of the content.
        if (left >= 32)
        {
            const double m = GetDouble(p + 24);
            record.SetMeasure(1, &m, m, m);
        }
        return true;
    }
    case SHAPE_POINTM:
    {
        if (left < 24)
            return false;
        record.AddPart(GetDouble(p), GetDouble(p + 8));
        const double m = GetDouble(p + 16);
        record.SetMeasure(1, &m, m, m);
        return true;
    }
    default:
        // A null record, or a record of another kind: no points.
        return true;
    }
}

// Copies the coordinate pairs in one go, which requires a point to be two adjacent doubles of 16
// bytes in the file's byte order. The caller must have checked that the bytes for dwCount points
// are there.
void CShapefileObject::ReadXYRecords(const BYTE* bytes, DWORD dwCount, CShapeCoordRecord& record)
{
    record.m_Points.SetSize(static_cast<int>(dwCount));
    if (dwCount)
        std::memcpy(static_cast<void*>(record.m_Points.GetPoints()), bytes, 16ull * dwCount);
}

bool CShapefileObject::ReadPartsRecords(const BYTE* bytes, DWORD dwParts, DWORD dwPoints,
                                        CShapeCoordRecord& record)
{
    record.m_PartStarts.SetSize(static_cast<int>(dwParts));
    DWORD* starts = record.m_PartStarts.GetData();
    std::memcpy(starts, bytes, 4ull * dwParts);
    // Each start must name a point, in ascending order: a lying start would index outside the
    // points when the parts are taken apart.
    for (DWORD i = 0; i < dwParts; ++i)
    {
        // Equal neighbours pass, so with 9 points the starts 0, 5, 5 are accepted and 0, 5, 3 are
        // not. With no points at all, no start can be valid and the record is refused.
        if (starts[i] >= dwPoints || (i > 0 && starts[i] < starts[i - 1]))
        {
            record.m_PartStarts.SetSize(0);
            return false;
        }
    }
    return true;
}

// On success bytes and left move past the block, so that the measure block can be read from the
// new place.
bool CShapefileObject::Read3DData(const BYTE*& bytes, ULONGLONG& left, DWORD dwCount,
                                  CShapeCoordRecord& record)
{
    return ReadValueRange(bytes, left, dwCount, record.m_ZValues, record.m_dZMin, record.m_dZMax);
}

// When the block is missing or too short, nothing is changed and the record keeps the empty
// measures it began with; callers can therefore ignore the result.
bool CShapefileObject::ReadMeasureData(const BYTE*& bytes, ULONGLONG& left, DWORD dwCount,
                                       CShapeCoordRecord& record)
{
    return ReadValueRange(bytes, left, dwCount, record.m_MValues, record.m_dMMin, record.m_dMMax);
}

// p and left move together, so left tells at each block how much of the content remains to be
// read.
bool CShapefileObject::ReadMultiPointRecord(const BYTE* content, ULONGLONG size, CShapeCoordRecord& record)
{
    const std::int32_t type = static_cast<std::int32_t>(GetLE32(content));
    BeginRecord(record, type);
    if (type == SHAPE_NULL)
        return true;
    const BYTE* p = content + 4;
    ULONGLONG left = size - 4;
    // Box (not kept) and point count.
    if (left < 36)
        return false;
    const DWORD count = GetLE32(p + 32);
    p += 36;
    left -= 36;
    // The count comes from the file, so it is compared with the bytes at hand before an array is
    // sized by it: 10 points need 160 bytes.
    if (count == 0 || left < 16ull * count)
        return false;
    ReadXYRecords(p, count, record);
    p += 16ull * count;
    left -= 16ull * count;
    // Z and M blocks are read when the content holds them; the M block is optional.
    if (type == SHAPE_MULTIPOINTZ && m_b3DReadingMode)
    {
        // The M block lies behind the Z block and can be found only after that was read. With
        // m_b3DReadingMode off, neither block of a Z record is read.
        if (Read3DData(p, left, count, record))
            ReadMeasureData(p, left, count, record);
    }
    else if (type == SHAPE_MULTIPOINTM && m_bMeasureReadingMode)
        ReadMeasureData(p, left, count, record);
    return true;
}

// Follows the pattern of the multipoint reader, with the part starts as an additional block
// between the counts and the points.
bool CShapefileObject::ReadPolylineOrPolygonRecord(const BYTE* content, ULONGLONG size,
                                                   CShapeCoordRecord& record)
{
    const std::int32_t type = static_cast<std::int32_t>(GetLE32(content));
    BeginRecord(record, type);
    if (type == SHAPE_NULL)
        return true;
    const BYTE* p = content + 4;
    ULONGLONG left = size - 4;
    // Box (not kept), part count and point count.
    if (left < 40)
        return false;
    const DWORD parts = GetLE32(p + 32);
    const DWORD points = GetLE32(p + 36);
    p += 40;
    left -= 40;
    // A record without parts counts as read and stays empty; a point count it may state is not
    // looked at.
    if (parts == 0)
        return true;
    // 2 parts and 10 points need 8 + 160 = 168 bytes. Both products are formed in 64 bits, so
    // large counts cannot wrap round.
    if (left < 4ull * parts + 16ull * points)
        return false;
    if (!ReadPartsRecords(p, parts, points, record))
        return false;
    p += 4ull * parts;
    left -= 4ull * parts;
    ReadXYRecords(p, points, record);
    p += 16ull * points;
    left -= 16ull * points;
    if ((type == SHAPE_POLYLINEZ || type == SHAPE_POLYGONZ) && m_b3DReadingMode)
    {
        if (Read3DData(p, left, points, record))
            ReadMeasureData(p, left, points, record);
    }
    else if ((type == SHAPE_POLYLINEM || type == SHAPE_POLYGONM) && m_bMeasureReadingMode)
        ReadMeasureData(p, left, points, record);
    return true;
}

// ---- writing -------------------------------------------------------------------------------------

void CShapefileObject::WriteMain(ULONGLONG pos, const void* data, UINT count)
{
    // A write that went past this function would be missing from the journal and could leave old
    // bytes in the cache.
    if (m_pJournal)
        m_pJournal->Keep(m_MainFile, pos, count);
    m_MainCache.Invalidate(pos, count);
    m_MainFile.Seek(static_cast<LONGLONG>(pos), CFile::begin);
    m_MainFile.Write(data, count);
}

// The box only ever grows here: rewriting a record with a smaller shape leaves it as wide as it
// was. A record without extents changes nothing.
void CShapefileObject::UpdateExtents(const CShapeCoordRecord& record)
{
    CRect2D box;
    if (!record.GetExtents(box))
        return;
    if (!m_bBoxValid)
    {
        m_BoundingBox = box;
        m_bBoxValid = true;
        return;
    }
    m_BoundingBox.Set(
        std::min(m_BoundingBox.m_dMinX, box.m_dMinX), std::max(m_BoundingBox.m_dMaxX, box.m_dMaxX),
        std::min(m_BoundingBox.m_dMinY, box.m_dMinY), std::max(m_BoundingBox.m_dMaxY, box.m_dMaxY));
}

// Like the other helpers that follow, this appends to m_Record and does not touch the file. The
// old size is remembered as an offset because resize may move the buffer.
void CShapefileObject::WriteXYRecords(const CShapeCoordRecord& record)
{
    const size_t bytes = 16ull * record.GetNumPoints();
    const size_t at = m_Record.size();
    m_Record.resize(at + bytes);
    if (bytes)
        std::memcpy(m_Record.data() + at, record.m_Points.GetPoints(), bytes);
}

// The number of starts must match the part count written just before: a record without parts
// declares 1 there and gets the single start 0 here.
void CShapefileObject::WritePartsRecords(const CShapeCoordRecord& record)
{
    const DWORD parts = record.GetNumParts();
    if (parts == 0)
    {
        // Points without part starts form one part.
        AppendLE32(m_Record, 0);
        return;
    }
    const size_t at = m_Record.size();
    m_Record.resize(at + 4ull * parts);
    std::memcpy(m_Record.data() + at, record.m_PartStarts.GetData(), 4ull * parts);
}

// Writes the range and then the values, the order in which ReadValueRange takes them. It writes as
// many values as the array holds, so the caller must first make sure that there is one per point.
void CShapefileObject::Write3DData(const CShapeCoordRecord& record)
{
    AppendDouble(m_Record, record.m_dZMin);
    AppendDouble(m_Record, record.m_dZMax);
    const size_t bytes = 8ull * record.m_ZValues.GetSize();
    const size_t at = m_Record.size();
    m_Record.resize(at + bytes);
    if (bytes)
        std::memcpy(m_Record.data() + at, record.m_ZValues.GetData(), bytes);
}

// In a Z record this must come after the Z block, because the readers look for the measures there.
void CShapefileObject::WriteMeasureData(const CShapeCoordRecord& record)
{
    AppendDouble(m_Record, record.m_dMMin);
    AppendDouble(m_Record, record.m_dMMax);
    const size_t bytes = 8ull * record.m_MValues.GetSize();
    const size_t at = m_Record.size();
    m_Record.resize(at + bytes);
    if (bytes)
        std::memcpy(m_Record.data() + at, record.m_MValues.GetData(), bytes);
}

namespace
{
// Writes the box in the order min x, min y, max x, max y. Both callers have already refused
// records without points.
void AppendBox(std::vector<BYTE>& out, const CShapeCoordRecord& record)
{
    CRect2D box;
    record.GetExtents(box);
    AppendDouble(out, box.m_dMinX);
    AppendDouble(out, box.m_dMinY);
    AppendDouble(out, box.m_dMaxX);
    AppendDouble(out, box.m_dMaxY);
}
} // namespace

// A null record consists of its type alone. Z and M are taken from the upper end of their ranges,
// which for a single point is the value itself, as ReadPointRecord sets both ends to it.
bool CShapefileObject::WritePointRecord(const CShapeCoordRecord& record)
{
    const std::int32_t type = record.GetType();
    AppendLE32(m_Record, static_cast<DWORD>(type));
    if (type == SHAPE_NULL)
        return true;
    if (record.GetNumPoints() == 0)
        return false;
    const CPoint2D p = record.m_Points[0];
    AppendDouble(m_Record, p.x);
    AppendDouble(m_Record, p.y);
    if (type == SHAPE_POINTZ)
    {
        // The measure of a Z point is optional: it is written when the record has one, so that a
        // point read without one keeps its size.
        AppendDouble(m_Record, record.m_dZMax);
        // A Z point takes 28 bytes of content without a measure and 36 with one.
        if (record.m_MValues.GetSize() > 0)
            AppendDouble(m_Record, record.m_dMMax);
    }
    else if (type == SHAPE_POINTM)
        AppendDouble(m_Record, record.m_dMMax);
    return true;
}

bool CShapefileObject::WriteMultiPointRecord(const CShapeCoordRecord& record)
{
    const std::int32_t type = record.GetType();
    const DWORD points = record.GetNumPoints();
    // A record without points is refused here because the reader does not accept a count of 0.
    if (points == 0)
        return false;
    AppendLE32(m_Record, static_cast<DWORD>(type));
    AppendBox(m_Record, record);
    AppendLE32(m_Record, points);
    WriteXYRecords(record);
    // A block is written only with one value per point; the content length then counts exactly
    // what was written. Without Z values the M block is left out too, so that it is never read
    // as the Z block.
    const bool z = type == SHAPE_MULTIPOINTZ && static_cast<DWORD>(record.m_ZValues.GetSize()) == points;
    if (z)
        Write3DData(record);
    if ((z || type == SHAPE_MULTIPOINTM) && static_cast<DWORD>(record.m_MValues.GetSize()) == points)
        WriteMeasureData(record);
    return true;
}

// All checks come before the first byte is appended. 2 parts and 10 points without Z or M make 4 +
// 32 + 8 + 8 + 160 = 212 bytes: type, box, both counts, part starts and points.
bool CShapefileObject::WritePolylineOrPolygonRecord(const CShapeCoordRecord& record)
{
    const std::int32_t type = record.GetType();
    const DWORD points = record.GetNumPoints();
    const DWORD parts = record.GetNumParts();
    if (points == 0)
        return false;
    // Part starts must begin at the first point and ascend within the points.
    for (DWORD i = 0; i < parts; ++i)
    {
        const DWORD s = record.m_PartStarts[static_cast<int>(i)];
        if (s >= points || (i == 0 && s != 0) || (i > 0 && s < record.m_PartStarts[static_cast<int>(i - 1)]))
            return false;
    }
    AppendLE32(m_Record, static_cast<DWORD>(type));
    AppendBox(m_Record, record);
    AppendLE32(m_Record, parts == 0 ? 1 : parts);
    AppendLE32(m_Record, points);
    WritePartsRecords(record);
    WriteXYRecords(record);
    const bool z = (type == SHAPE_POLYLINEZ || type == SHAPE_POLYGONZ) &&
                   static_cast<DWORD>(record.m_ZValues.GetSize()) == points;
    if (z)
        Write3DData(record);
    if ((z || type == SHAPE_POLYLINEM || type == SHAPE_POLYGONM) &&
        static_cast<DWORD>(record.m_MValues.GetSize()) == points)
        WriteMeasureData(record);
    return true;
}

// Lays out the complete record in m_Record without writing to the file, so a record that does not
// fit the set is refused before anything changes on disk.
bool CShapefileObject::BuildRecord(DWORD dwRecord, const CShapeCoordRecord& record)
{
    const Layout layout = LayoutOf(m_nShapeType);
    const std::int32_t type = record.GetType();
    // The record must have the layout of the set's records; a null record fits a point set only
    // (the other layouts need points).
    if (layout == Layout::None ||
        (LayoutOf(type) != layout && !(type == SHAPE_NULL && layout == Layout::Point)))
        return false;
    m_Record.clear();
    // Room for the record header, which is filled in last because the content length is known only
    // then.
    m_Record.resize(8);
    bool ok = false;
    switch (layout)
    {
    case Layout::Point:
        ok = WritePointRecord(record);
        break;
    case Layout::MultiPoint:
        ok = WriteMultiPointRecord(record);
        break;
    case Layout::Parts:
        ok = WritePolylineOrPolygonRecord(record);
        break;
    default:
        break;
    }
    // 0x1FFFFFFFE is twice 0xFFFFFFFF, the largest content in bytes whose length in words still
    // fits into 32 bits.
    if (!ok || m_Record.size() - 8 > 0x1FFFFFFFEull)
        return false;
    // Records are numbered from 0 in the calls and from 1 in the file, so record 0 is stored as
    // number 1.
    PutBE32(m_Record.data(), dwRecord + 1);
    PutBE32(m_Record.data() + 4, static_cast<DWORD>((m_Record.size() - 8) / 2));
    return true;
}

// Writes a record at m_ullMainPos, which the caller must have set, then its index entry, and only
// then widens the box. In an append the new record does not count until its entry exists.
// Afterwards the position stands behind the record.
bool CShapefileObject::WriteFeatureRecord(DWORD dwRecord, const CShapeCoordRecord& record, bool bRewrite)
{
    if (!BuildRecord(dwRecord, record))
        return false;
    const ULONGLONG pos = m_ullMainPos;
    if (bRewrite && !m_bCompacting)
    {
        // The record keeps its room in the file: a longer record is refused, a shorter one keeps
        // the old content length and the rest of the room is cleared.
        DWORD number = 0;
        ULONGLONG existing = 0;
        if (!ReadRecordHeader(pos, number, existing))
            return false;
        const ULONGLONG needed = m_Record.size() - 8;
        if (existing < needed)
            return false;
        // Content of 200 bytes in a room of 240 gets 40 zero bytes and still declares 120 words.
        // The next record is found by adding the declared length, so a shorter length would lead
        // sequential reading and RebuildSHXFile into the cleared rest.
        m_Record.resize(static_cast<size_t>(8 + existing), 0);
        PutBE32(m_Record.data() + 4, static_cast<DWORD>(existing / 2));
    }
    // The offset is passed on as a DWORD, and GetRecordLocation would not accept a higher one when
    // reading it back.
    if (pos > 0xFFFFFFFFu || pos + m_Record.size() > 0xFFFFFFFFull * 2)
        return false;
    try
    {
        WriteMain(pos, m_Record.data(), static_cast<UINT>(m_Record.size()));
    }
    catch (CFileException* e)
    {
        NoteFileError(e);
        return false;
    }
    if (!WriteRecordLocation(dwRecord, static_cast<DWORD>(pos),
                             static_cast<DWORD>((m_Record.size() - 8) / 2)))
        return false;
    UpdateExtents(record);
    m_ullMainPos = pos + m_Record.size();
    return true;
}

// Rewrites a record in place and tells a lack of room apart from other failures. NoRoom means that
// nothing was written and that the new content is longer than the old, so the caller can choose
// another way.
CShapefileObject::Rewrite CShapefileObject::RewriteElement(DWORD dwRecord, const CShapeCoordRecord& record)
{
    if (!TryOpenForOutput())
        return Rewrite::Failed;
    const DWORD location = GetRecordLocation(dwRecord);
    // The record is built here to learn its size; WriteFeatureRecord builds it once more for the
    // writing.
    if (location == 0 || !BuildRecord(dwRecord, record))
        return Rewrite::Failed;
    DWORD number = 0;
    ULONGLONG existing = 0;
    if (!ReadRecordHeader(location, number, existing))
        return Rewrite::Failed;
    if (existing < m_Record.size() - 8)
        return Rewrite::NoRoom;
    m_ullMainPos = location;
    return WriteFeatureRecord(dwRecord, record, true) ? Rewrite::Done : Rewrite::Failed;
}

// Lack of room counts as a failure here. The headers are not renewed by this edit; that is left to
// Flush, Close or an edit around it.
bool CShapefileObject::WriteElement(DWORD dwRecord, const CShapeCoordRecord& record)
{
    return RunEdit(false, [&] { return RewriteElement(dwRecord, record) == Rewrite::Done; });
}

bool CShapefileObject::WriteElement(DWORD dwRecord, const CPoint2D& point)
{
    return WriteElement(dwRecord, CShapeCoordRecord(point));
}

bool CShapefileObject::WriteElement(DWORD dwRecord, const CPolyline& polyline, bool bPolygon)
{
    return WriteElement(dwRecord, CShapeCoordRecord(polyline, bPolygon));
}

// Runs without finishing, so a series of appends does not rewrite the headers each time; a later
// Flush, Close or the surrounding edit does it.
bool CShapefileObject::AppendElement(const CShapeCoordRecord& record)
{
    return RunEdit(false,
                   [&]
                   {
                       if (!TryOpenForOutput())
                           return false;
                       // Records count from 0, so the count before the write is the new record's
                       // number.
                       const DWORD number = GetNumElements();
                       // Offsets are stored in 16-bit words: a main file of odd length (a damaged
                       // end) gets one byte of room before the new record.
                       const ULONGLONG length = m_MainFile.GetLength();
                       // A length of 1001 puts the record at 1002, and a file shorter than the
                       // header gets it directly behind the header's place.
                       m_ullMainPos = std::max<ULONGLONG>(length + (length & 1), kHeaderSize);
                       return WriteFeatureRecord(number, record, false);
                   });
}

// Adds a shape and its table row as one edit, so that the two counts stay in step. Without a table
// the shape alone is enough.
bool CShapefileObject::AppendElementWithRecord(const CShapeCoordRecord& record, const CStringArray* values)
{
    return RunEdit(true,
                   [&]
                   {
                       if (!AppendElement(record))
                           return false;
                       if (!HasDatabase())
                           return true;
                       CStringArray fields;
                       if (values)
                           fields.Copy(*values);
                       // Values that were not given become empty strings, so the row has one for
                       // each field of the table; null for values gives an empty row.
                       while (static_cast<DWORD>(fields.GetSize()) < m_Dbf.GetNumFields())
                           fields.Add(CString());
                       return m_Dbf.AppendRecord(fields, true);
                   });
}

bool CShapefileObject::AppendElement(const CPoint2D& point)
{
    return AppendElement(CShapeCoordRecord(point));
}

bool CShapefileObject::AppendElement(const CPolyline& polyline, bool bPolygon)
{
    return AppendElement(CShapeCoordRecord(polyline, bPolygon));
}

// ---- attribute table -----------------------------------------------------------------------------

bool CShapefileObject::GetDBFieldNames(CStringArray& names)
{
    if (!HasDatabase())
        return false;
    m_Dbf.GetAttributes(names);
    return true;
}

bool CShapefileObject::ReadDBRecord(DWORD dwRecord, CStringArray& values)
{
    if (!HasDatabase() || !m_Dbf.IsValidRecord(dwRecord))
        return false;
    return m_Dbf.ReadRecord(dwRecord, values);
}

// Finishes the edit, so the table is flushed before success is reported. The geometry does not
// have to be open for writing.
bool CShapefileObject::WriteDBRecord(DWORD dwRecord, const CStringArray& values)
{
    if (!HasDatabase())
        return false;
    return RunEdit(true, [&] { return m_Dbf.WriteRecord(dwRecord, values, true); });
}

// Adds a row and no shape, and leaves flushing to a later call; the caller has to keep the number
// of rows equal to the number of shapes.
bool CShapefileObject::AppendDBRecord(const CStringArray& values)
{
    if (!HasDatabase())
        return false;
    return RunEdit(false, [&] { return m_Dbf.AppendRecord(values, true); });
}

// Covers the two geometry files only; the table has FlushDB. A closed set has nothing to write and
// counts as success.
bool CShapefileObject::Flush()
{
    if (!IsOpen())
        return true;
    // The headers name the files' lengths: written with the records, so that after a flush the
    // set on disk is whole (another reader, or this one after a crash, sees every record).
    try
    {
        if (m_bSaveHeaderOnExit && IsOpenForWriting())
            WriteFileHeader();
        m_MainFile.Flush();
        m_IndexFile.Flush();
    }
    catch (CFileException* e)
    {
        NoteFileError(e);
        return false;
    }
    return true;
}

// Without an open table there is nothing to do, which counts as success. On failure the table's
// own text is copied, so that callers find each error in m_strLastError.
bool CShapefileObject::FlushDB()
{
    if (!m_Dbf.IsOpen() || m_Dbf.Flush())
        return true;
    m_strLastError = m_Dbf.GetLastFileError();
    return false;
}
