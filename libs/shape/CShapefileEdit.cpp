// Editing of a shapefile set: moving records and points, inserting and deleting points,
// splitting and merging, deleting and restoring records, and compaction.
//
// Every edit keeps the geometry records and the attribute records in step: an edit that changes
// several records does its appends first, and a record is marked deleted only once its replacement
// is in place. Each runs as one edit (RunEdit): when a step fails, the journal of the edit puts the
// three files back as they were before it.
#include "shape/CShapefileObject.h"

#include "core/DevicePath.h"
#include "core/DurableFile.h"
#include "core/FileApi.h"
#include "core/FileFaults.h"
#include "shape/ShapeUtil.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

using namespace ShapeUtil;

// ---- deleting and restoring ----------------------------------------------------------------------

ShapefileFeatureType CShapefileObject::RestoredType(DWORD dwRecord, DWORD dwOffset)
{
    if (auto it = m_DeletedTypes.find(dwRecord); it != m_DeletedTypes.end())
        return it->second;
    // A record deleted earlier: its content tells whether it was written as the plain type of the
    // set's family (an exact fit) or as the set's own type. Content too small for any record of
    // the family (such as a null record written by another program) is not restored.
    DWORD number = 0;
    ULONGLONG content = 0;
    if (!ReadRecordHeader(dwOffset, number, content))
        return SHAPE_NULL;
    const Layout layout = LayoutOf(m_nShapeType);
    ULONGLONG plainSize = 0;
    if (layout == Layout::Point)
        plainSize = 20;
    else if (layout == Layout::MultiPoint || layout == Layout::Parts)
    {
        UINT available = 0;
        const BYTE* fixed = m_MainCache.Map(m_MainFile, dwOffset + 8ull, 48, available);
        if (layout == Layout::MultiPoint)
        {
            if (available < 40)
                return SHAPE_NULL;
            plainSize = 40 + 16ull * GetLE32(fixed + 36);
        }
        else
        {
            if (available < 44)
                return SHAPE_NULL;
            plainSize = 44 + 4ull * GetLE32(fixed + 36) + 16ull * GetLE32(fixed + 40);
        }
    }
    else
        return SHAPE_NULL;
    if (content < plainSize)
        return SHAPE_NULL;
    return content == plainSize ? PlainType(m_nShapeType) : m_nShapeType;
}

bool CShapefileObject::MarkRecord(DWORD dwRecord, bool bDelete)
{
    if (!TryOpenForOutput())
        return false;
    const DWORD location = GetRecordLocation(dwRecord);
    if (location == 0)
        return false;
    BYTE typeBytes[4];
    if (m_MainCache.Read(m_MainFile, location + 8ull, typeBytes, 4) != 4)
        return false;
    const auto current = static_cast<ShapefileFeatureType>(static_cast<std::int32_t>(GetLE32(typeBytes)));
    if (bDelete)
    {
        if (current != SHAPE_NULL)
            m_DeletedTypes[dwRecord] = current;
        PutLE32(typeBytes, 0);
        WriteMain(location + 8ull, typeBytes, 4);
        m_bNeedsCompaction = true;
        // The attribute record is marked with it; should that fail, the edit fails and the
        // record stays live (a compaction would otherwise drop the geometry record alone and pair
        // every later record with the attributes of the one before it).
        if (HasDatabase() && dwRecord < m_Dbf.GetNumRecords())
            return m_Dbf.MarkRecordAsDeleted(dwRecord);
        return true;
    }
    // Restoring: the record takes back its own type, and its attribute record becomes live.
    if (current == SHAPE_NULL)
    {
        const ShapefileFeatureType type = RestoredType(dwRecord, location);
        if (type == SHAPE_NULL)
            return false;
        PutLE32(typeBytes, static_cast<DWORD>(type));
        WriteMain(location + 8ull, typeBytes, 4);
        m_DeletedTypes.erase(dwRecord);
    }
    if (HasDatabase() && dwRecord < m_Dbf.GetNumRecords())
        return m_Dbf.MarkRecordAsLive(dwRecord);
    return true;
}

bool CShapefileObject::EditAsOne(const std::function<bool()>& edits)
{
    return RunEdit(true, edits);
}

bool CShapefileObject::MarkAsDeleted(DWORD dwRecord)
{
    if (GetNumElements() == 0)
        return false;
    return RunEdit(true, [&] { return MarkRecord(dwRecord, true); });
}

bool CShapefileObject::Undelete(DWORD dwRecord)
{
    if (GetNumElements() == 0)
        return false;
    return RunEdit(true, [&] { return MarkRecord(dwRecord, false); });
}

bool CShapefileObject::TruncateLastShape()
{
    if (!TryOpenForOutput())
        return false;
    const DWORD count = GetNumElements();
    const ULONGLONG mainLength = m_MainFile.GetLength();
    const ULONGLONG indexLength = m_IndexFile.GetLength();
    if (count == 0 || mainLength <= 8 || indexLength <= 8)
        return false;
    DWORD offset = 0;
    const DWORD size = GetRecordSize(count - 1, offset);
    if (size == 0)
        return false;
    CutFile(m_IndexFile, m_IndexCache, indexLength - 8);
    // Records are appended at the end, so the last record ends the main file. Should the index
    // say otherwise, the main file keeps its bytes rather than losing another record.
    if (offset >= kHeaderSize && offset + static_cast<ULONGLONG>(size) >= mainLength && offset <= mainLength)
        CutFile(m_MainFile, m_MainCache, offset);
    m_DeletedTypes.erase(count - 1);
    return true;
}

bool CShapefileObject::DeleteLastRecord()
{
    const DWORD count = GetNumElements();
    if (!TruncateLastShape())
        return false;
    // The attribute record of the last geometry record goes with it.
    if (HasDatabase() && m_Dbf.GetNumRecords() == count)
        return m_Dbf.DeleteLastRecord(1);
    return true;
}

bool CShapefileObject::DeleteElement(DWORD dwRecord)
{
    return RunEdit(true, [&] { return DeleteElementStep(dwRecord); });
}

bool CShapefileObject::DeleteElementStep(DWORD dwRecord)
{
    const DWORD count = GetNumElements();
    if (count == 0 || dwRecord >= count)
        return false;
    if (!TryOpenForOutput())
        return false;
    const DWORD last = count - 1;
    if (dwRecord == last)
        return DeleteLastRecord();
    DWORD offset = 0, lastOffset = 0;
    const DWORD size = GetRecordSize(dwRecord, offset);
    const DWORD lastSize = GetRecordSize(last, lastOffset);
    if (size == 0 || lastSize == 0)
        return false;
    if (size < lastSize)
        return MarkRecord(dwRecord, true);

    // The last record moves into this record's room as it is stored (any type, deleted or not,
    // with all its Z and M data), and its attributes with it.
    const ULONGLONG mainLength = m_MainFile.GetLength();
    if (lastOffset < kHeaderSize || lastOffset + static_cast<ULONGLONG>(lastSize) > mainLength ||
        offset < kHeaderSize || offset + static_cast<ULONGLONG>(size) > mainLength)
        return false;
    std::vector<BYTE> moved(lastSize), old(size);
    if (m_MainCache.Read(m_MainFile, lastOffset, moved.data(), lastSize) != lastSize ||
        m_MainCache.Read(m_MainFile, offset, old.data(), size) != size)
        return false;
    CStringArray values;
    bool lastDeleted = false;
    if (HasDatabase() && last < m_Dbf.GetNumRecords())
    {
        if (!m_Dbf.ReadRecord(last, values))
            return false;
        lastDeleted = m_Dbf.IsRecordDeleted();
    }

    std::vector<BYTE> slot(size, 0);
    std::memcpy(slot.data(), moved.data(), lastSize);
    PutBE32(slot.data(), dwRecord + 1);
    PutBE32(slot.data() + 4, (size - 8) / 2);
    WriteMain(offset, slot.data(), size);
    if (!WriteRecordLocation(dwRecord, offset, (size - 8) / 2))
        return false;
    if (HasDatabase() && last < m_Dbf.GetNumRecords() && dwRecord < m_Dbf.GetNumRecords())
    {
        bool ok = m_Dbf.WriteRecord(dwRecord, values, false);
        if (ok && lastDeleted)
            ok = m_Dbf.MarkRecordAsDeleted(dwRecord);
        if (!ok)
            return false;
    }
    m_DeletedTypes.erase(dwRecord);
    if (auto it = m_DeletedTypes.find(last); it != m_DeletedTypes.end())
    {
        m_DeletedTypes[dwRecord] = it->second;
        m_DeletedTypes.erase(last);
    }
    return DeleteLastRecord();
}

// ---- edits of one record -------------------------------------------------------------------------

bool CShapefileObject::AppendAttributesFor(const CStringArray& values)
{
    // Runs inside an edit: should the append fail, the edit takes back the geometry record too.
    return m_Dbf.AppendRecord(values, true);
}

bool CShapefileObject::AppendReplacement(DWORD dwRecord, const CShapeCoordRecord& record)
{
    CStringArray values;
    const bool table = HasDatabase();
    if (table && !ReadDBRecord(dwRecord, values))
        return false;
    if (!AppendElement(record))
        return false;
    if (table && !AppendAttributesFor(values))
        return false;
    return MarkRecord(dwRecord, true);
}

bool CShapefileObject::ReplaceElement(DWORD dwRecord, const CShapeCoordRecord& record)
{
    switch (RewriteElement(dwRecord, record))
    {
    case Rewrite::Done:
        return true;
    case Rewrite::NoRoom:
        return AppendReplacement(dwRecord, record);
    default:
        return false;
    }
}

bool CShapefileObject::MoveElement(DWORD dwRecord, double dx, double dy)
{
    return RunEdit(true,
                   [&]
                   {
                       CShapeCoordRecord record;
                       if (!TryOpenForOutput() || !ReadElement(dwRecord, record))
                           return false;
                       record.Move(dx, dy);
                       return ReplaceElement(dwRecord, record);
                   });
}

bool CShapefileObject::MovePoint(DWORD dwRecord, DWORD dwPoint, double x, double y)
{
    return RunEdit(true,
                   [&]
                   {
                       CShapeCoordRecord record;
                       if (!TryOpenForOutput() || !ReadElement(dwRecord, record))
                           return false;
                       if (!record.MovePoint(dwPoint, x, y))
                           return false;
                       return ReplaceElement(dwRecord, record);
                   });
}

bool CShapefileObject::DeletePoint(DWORD dwRecord, DWORD dwPoint)
{
    return RunEdit(true,
                   [&]
                   {
                       CShapeCoordRecord record;
                       if (!TryOpenForOutput() || !ReadElement(dwRecord, record))
                           return false;
                       // The last point stays: a record without points cannot be written (delete
                       // the record).
                       if (dwPoint >= record.GetNumPoints() || record.GetNumPoints() < 2)
                           return false;
                       record.DeletePoint(dwPoint);
                       return ReplaceElement(dwRecord, record);
                   });
}

bool CShapefileObject::InsertPoint(DWORD dwRecord, DWORD dwIndex, double x, double y)
{
    return RunEdit(true,
                   [&]
                   {
                       CShapeCoordRecord record;
                       if (!TryOpenForOutput() || !ReadElement(dwRecord, record))
                           return false;
                       if (!record.InsertPoint(dwIndex, CPoint2D(x, y)))
                           return false;
                       // The grown record no longer fits its room: it is appended and the old one
                       // deleted.
                       return AppendReplacement(dwRecord, record);
                   });
}

bool CShapefileObject::SplitElement(DWORD dwRecord, DWORD dwPoint)
{
    return RunEdit(true, [&] { return SplitElementStep(dwRecord, dwPoint); });
}

bool CShapefileObject::SplitElementStep(DWORD dwRecord, DWORD dwPoint)
{
    CShapeCoordRecord first;
    if (!TryOpenForOutput() || !ReadElement(dwRecord, first))
        return false;
    const Layout layout = LayoutOf(first.GetType());
    if (layout == Layout::Point || layout == Layout::MultiPoint)
        return false;
    const DWORD points = first.GetNumPoints();
    if (!(dwPoint > 0 && dwPoint + 1 < points))
        return false;
    // A ring is cut along the chord from its start to point k into two rings, each closed again;
    // each must keep three vertices of its own.
    DWORD ringFirst = 0, ringLast = 0;
    const bool ring = first.GetNumParts() == 1 && first.GetClosedRing(0, ringFirst, ringLast);
    if (ring && (dwPoint < 2 || dwPoint + 3 > points))
        return false;

    // The first half keeps points 0 to k, the second takes points k to the end; point k belongs to
    // both. (The same as deleting the points one by one, without its quadratic time on long lines.)
    CShapeCoordRecord second;
    SliceRecord(first, dwPoint, points - 1, second);
    CShapeCoordRecord head;
    SliceRecord(first, 0, dwPoint, head);
    first = head;
    if (ring)
    {
        first.CloseRing();
        second.CloseRing();
    }

    CStringArray values;
    const bool table = HasDatabase();
    if (table && !ReadDBRecord(dwRecord, values))
        return false;
    if (!AppendElement(second))
        return false;
    if (table && !AppendAttributesFor(values))
        return false;
    return WriteElement(dwRecord, first);
}

void CShapefileObject::SliceRecord(const CShapeCoordRecord& record, DWORD dwFrom, DWORD dwTo,
                                   CShapeCoordRecord& slice)
{
    const DWORD points = record.GetNumPoints();
    const DWORD count = dwTo - dwFrom + 1;
    slice = CShapeCoordRecord(record.GetType());
    slice.SetPoints(count, record.m_Points.GetPoints() + dwFrom);
    // The part holding the first point starts the slice; later parts up to the last point follow.
    slice.m_PartStarts.Add(0);
    for (DWORD i = 0; i < record.GetNumParts(); ++i)
    {
        const DWORD start = record.m_PartStarts[static_cast<int>(i)];
        if (start > dwFrom && start <= dwTo)
            slice.m_PartStarts.Add(start - dwFrom);
    }
    if (static_cast<DWORD>(record.m_ZValues.GetSize()) == points)
        slice.SetZ(count, record.m_ZValues.GetData() + dwFrom, record.m_dZMin, record.m_dZMax);
    if (static_cast<DWORD>(record.m_MValues.GetSize()) == points)
        slice.SetMeasure(count, record.m_MValues.GetData() + dwFrom, record.m_dMMin, record.m_dMMax);
    else
        slice.SetMeasure(0, nullptr, record.m_dMMin, record.m_dMMax);
    if (static_cast<DWORD>(record.m_ZValues.GetSize()) != points)
        slice.SetZ(0, nullptr, record.m_dZMin, record.m_dZMax);
}

namespace
{
// Joins the values of b to those of a when both have one value per point; otherwise the merged
// record has none, rather than values that belong to other points.
void JoinValues(CArray<double, double>& merged, double& mergedMin, double& mergedMax,
                const CArray<double, double>& a, DWORD aPoints, double aMin, double aMax,
                const CArray<double, double>& b, DWORD bPoints, double bMin, double bMax)
{
    if (static_cast<DWORD>(a.GetSize()) == aPoints && static_cast<DWORD>(b.GetSize()) == bPoints &&
        aPoints > 0 && bPoints > 0)
    {
        merged.Copy(a);
        merged.Append(b);
        mergedMin = std::min(aMin, bMin);
        mergedMax = std::max(aMax, bMax);
    }
    else
    {
        merged.RemoveAll();
        mergedMin = mergedMax = 0.0;
    }
}
} // namespace

bool CShapefileObject::MergeElements(DWORD dwFirst, DWORD dwSecond)
{
    return RunEdit(true, [&] { return MergeElementsStep(dwFirst, dwSecond); });
}

bool CShapefileObject::MergeElementsStep(DWORD dwFirst, DWORD dwSecond)
{
    CShapeCoordRecord a, b;
    if (!TryOpenForOutput() || !ReadElement(dwFirst, a) || !ReadElement(dwSecond, b))
        return false;
    if (LayoutOf(a.GetType()) == Layout::Point || LayoutOf(b.GetType()) == Layout::Point)
        return false;

    CShapeCoordRecord merged(a);
    if (a.IsMultiPoint() && b.IsMultiPoint())
    {
        // Multipoints hold no parts: their points are joined.
        CPolyline points(a.GetPoints());
        points.AddPolyline(b.GetPoints());
        merged.m_Points = points;
    }
    else if (!merged.Append(b))
        return false;
    JoinValues(merged.m_ZValues, merged.m_dZMin, merged.m_dZMax, a.m_ZValues, a.GetNumPoints(), a.m_dZMin,
               a.m_dZMax, b.m_ZValues, b.GetNumPoints(), b.m_dZMin, b.m_dZMax);
    JoinValues(merged.m_MValues, merged.m_dMMin, merged.m_dMMax, a.m_MValues, a.GetNumPoints(), a.m_dMMin,
               a.m_dMMax, b.m_MValues, b.GetNumPoints(), b.m_dMMin, b.m_dMMax);

    CStringArray values;
    const bool table = HasDatabase();
    if (table && !ReadDBRecord(dwFirst, values))
        return false;
    if (!AppendElement(merged))
        return false;
    if (table && !AppendAttributesFor(values))
        return false;
    return true;
}

// ---- compaction ----------------------------------------------------------------------------------

namespace
{
// Puts new files in the place of old ones so that the set they form is wholly old or wholly new,
// whichever rename fails: the old files are first moved aside (to "<name>~old.<ext>"), then the new
// ones moved in; a failure on the way moves every old file back over whatever took its name. The
// aside copies are deleted only once all new files are in place. The names are looked up before
// anything moves, so the files keep the letter case of the names they replace. Each pair is
// (new file, old file), the main file first: it is moved aside first and its new file takes its
// name last, so that a power cut on the way never leaves a main file beside the index or table of
// another set (the next open finishes or takes back the swap: FinishInterruptedCompaction). New
// files left over after a failure are the caller's to remove.
bool SwapInFiles(const std::vector<std::pair<CString, CString>>& files)
{
    namespace fs = std::filesystem;
    struct Swap
    {
        fs::path fresh, target, aside;
    };
    std::vector<Swap> swaps;
    for (const auto& [from, to] : files)
    {
        Swap swap;
        if (!DevicePath::ToHost(from, swap.fresh) || !DevicePath::ToHost(to, swap.target))
            return false;
        swap.aside = swap.target;
        swap.aside.replace_filename(swap.target.stem().native() + "~old" + swap.target.extension().native());
        swaps.push_back(std::move(swap));
    }

    if (swaps.empty())
        return true;
    // The new files reach the disk before any name moves, so that no rename can land on the disk
    // ahead of the data it points at.
    for (const Swap& swap : swaps)
        if (!DurableFile::SyncFile(swap.fresh))
            return false;

    std::error_code ec;
    // The renames forward pass the file layer's point of failures for tests; the way back does not.
    auto renameForward = [&ec](const fs::path& from, const fs::path& to)
    {
        if (!FileFaults::Pass(FileFaults::Op::Rename, to))
        {
            ec = std::make_error_code(std::errc::io_error);
            return;
        }
        fs::rename(from, to, ec);
    };
    size_t asideCount = 0;
    while (asideCount < swaps.size())
    {
        renameForward(swaps[asideCount].target, swaps[asideCount].aside);
        if (ec)
            break;
        ++asideCount;
    }
    bool done = asideCount == swaps.size();
    if (done)
        // The old set is off its names on the disk before any new file takes one.
        DurableFile::SyncFolder(swaps.front().target.parent_path());
    for (size_t i = swaps.size(); done && i-- > 0;)
    {
        renameForward(swaps[i].fresh, swaps[i].target);
        done = !ec;
    }
    if (done)
    {
        // The renames are made durable before the old copies go, so that a power cut leaves the
        // new set in place or the old one beside it, never neither.
        DurableFile::SyncFolder(swaps.front().target.parent_path());
        for (const Swap& swap : swaps)
            fs::remove(swap.aside, ec);
        DurableFile::SyncFolder(swaps.front().target.parent_path());
        return true;
    }
    // A rename replaces the file at its target, so each old file returns over the new one that
    // may have taken its name.
    while (asideCount > 0)
    {
        --asideCount;
        fs::rename(swaps[asideCount].aside, swaps[asideCount].target, ec);
    }
    return false;
}

// Compactions running in this process: while one runs, its files may be on their way between
// names, and an open of a set does not take that for a stopped compaction.
std::atomic<int> g_compactionsRunning{0};

struct CompactionRunning
{
    CompactionRunning() { ++g_compactionsRunning; }
    ~CompactionRunning() { --g_compactionsRunning; }
    CompactionRunning(const CompactionRunning&) = delete;
    CompactionRunning& operator=(const CompactionRunning&) = delete;
};

void RemoveFile(const CString& path)
{
    if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES)
        DeleteFileW(path);
}
} // namespace

void CShapefileObject::FinishInterruptedCompaction(const CString& base)
{
    namespace fs = std::filesystem;
    if (base.GetLength() < 2 || base[base.GetLength() - 1] != L'.' || g_compactionsRunning.load() != 0)
        return;
    const CString stem = base.Left(base.GetLength() - 1);
    // The older files as SwapInFiles puts them aside, and the names they came from (the letter
    // case of the aside name is the old file's own).
    std::vector<std::pair<fs::path, fs::path>> aside;
    std::error_code ec;
    for (const wchar_t* ext : {L"SHP", L"SHX", L"DBF"})
    {
        fs::path host;
        if (!DevicePath::ToHost(stem + L"~old." + ext, host) || !fs::is_regular_file(host, ec))
            continue;
        const std::string name = host.stem().native();
        fs::path target = host;
        target.replace_filename(name.substr(0, name.size() - 4) + host.extension().native());
        aside.emplace_back(host, target);
    }
    fs::path main;
    const bool mainThere = DevicePath::ToHost(base + L"SHP", main) && fs::exists(main, ec);
    bool changed = false;
    for (const auto& [old, target] : aside)
    {
        if (mainThere)
            fs::remove(old, ec); // the new set took its place whole
        else
            fs::rename(old, target, ec); // the swap stopped on the way: the old set comes back
        changed = true;
    }
    for (const wchar_t* ext : {L"SHP", L"SHX", L"DBF"})
    {
        fs::path host;
        if (DevicePath::ToHost(stem + L"~compact." + ext, host) && fs::remove(host, ec))
            changed = true;
    }
    if (changed && DevicePath::ToHost(base + L"SHP", main))
        DurableFile::SyncFolder(main.parent_path());
}

bool CShapefileObject::Compact(const std::function<bool(DWORD done, DWORD count)>& goOn)
{
    m_strLastError.Empty();
    if (!IsOpen())
        return false;
    // A set whose table is there but could not be opened is not compacted: the geometry records
    // would be renumbered and the table not, and every record after a deleted one would show the
    // attributes of the one before it.
    if (!HasDatabase() && GetFileAttributesW(DbfPathFor(m_strBase + L"DBF")) != INVALID_FILE_ATTRIBUTES)
        return false;
    if (!TryOpenForOutput())
        return false;

    // The compacted set is written beside the old one and replaces it only once it is whole: a
    // failure on the way (an unreadable record, a full disk) leaves the old set as it was.
    const CString mainPath = m_MainFile.GetFilePath();
    const CString indexPath = m_IndexFile.GetFilePath();
    const CString tableBase = m_strBase;
    CString tempBase = m_strBase.Left(m_strBase.GetLength() - 1) + L"~compact.";
    const CString tempMain = tempBase + L"SHP";
    const CString tempIndex = tempBase + L"SHX";
    const CString tempTable = DbfPathFor(tempBase + L"DBF");
    const bool table = HasDatabase();
    const CString tablePath = DbfPathFor(tableBase + L"DBF");

    CFile newMain, newIndex;
    CDbf newTable;
    const bool measureMode = m_bMeasureReadingMode, zMode = m_b3DReadingMode;
    const CRect2D oldBox = m_BoundingBox;
    const bool oldBoxValid = m_bBoxValid;
    auto abandon = [&]()
    {
        if (m_strLastError.IsEmpty())
            m_strLastError = newTable.GetLastFileError();
        newMain.Abort();
        newIndex.Abort();
        // The temporary table is removed just below, whatever its close reports.
        if (newTable.IsOpen())
            static_cast<void>(newTable.Close());
        RemoveFile(tempMain);
        RemoveFile(tempIndex);
        RemoveFile(tempTable);
        m_bMeasureReadingMode = measureMode;
        m_b3DReadingMode = zMode;
        m_BoundingBox = oldBox;
        m_bBoxValid = oldBoxValid;
        m_bCompacting = false;
        return false;
    };

    const CompactionRunning running;
    m_bCompacting = true;
    // Every Z and M value is carried over, whatever the reading modes are.
    m_b3DReadingMode = m_bMeasureReadingMode = true;
    m_BoundingBox.SetRectEmpty();
    m_bBoxValid = false;
    try
    {
        const UINT createFlags = CFile::modeCreate | CFile::modeReadWrite;
        if (!newMain.Open(tempMain, createFlags) || !newIndex.Open(tempIndex, createFlags))
            return abandon();
        if (table && !newTable.Open(tempTable, RW_WRITE, &m_Dbf))
            return abandon();

        BYTE header[kHeaderSize] = {};
        newMain.Write(header, kHeaderSize);
        newIndex.Write(header, kHeaderSize);

        const DWORD count = GetNumElements();
        const DWORD tableRecords = table ? m_Dbf.GetNumRecords() : 0;
        const ULONGLONG mainLength = m_MainFile.GetLength();
        std::vector<BYTE> index;
        std::vector<BYTE> raw;
        CStringArray values;
        CShapeCoordRecord record;
        ULONGLONG written = kHeaderSize;
        DWORD kept = 0;
        for (DWORD j = 0; j < count; ++j)
        {
            if (goOn && !goOn(j, count))
                return abandon();
            const DWORD location = GetRecordLocation(j);
            DWORD number = 0;
            ULONGLONG content = 0;
            if (location == 0 || !ReadRecordHeader(location, number, content) || content < 4 ||
                content > 0x7FFFFFF0u || location + 8 + content > mainLength)
                return abandon();
            BYTE typeBytes[4];
            if (m_MainCache.Read(m_MainFile, location + 8ull, typeBytes, 4) != 4)
                return abandon();
            if (GetLE32(typeBytes) == SHAPE_NULL)
                continue; // deleted: its attribute record goes with it

            // A record that reads is written afresh with its exact length; one that does not (a
            // multipoint without points, say) is carried over as it is stored.
            if (ReadRecordAt(location, record) && BuildRecord(kept, record))
                UpdateExtents(record);
            else
            {
                m_Record.resize(static_cast<size_t>(8 + content));
                if (m_MainCache.Read(m_MainFile, location, m_Record.data(), static_cast<UINT>(8 + content)) !=
                    8 + content)
                    return abandon();
                PutBE32(m_Record.data(), kept + 1);
            }
            if (written + m_Record.size() > 0xFFFFFFFFull)
                return abandon();
            newMain.Write(m_Record.data(), static_cast<UINT>(m_Record.size()));
            BYTE entry[8];
            PutBE32(entry, static_cast<DWORD>(written / 2));
            PutBE32(entry + 4, static_cast<DWORD>((m_Record.size() - 8) / 2));
            index.insert(index.end(), entry, entry + 8);
            written += m_Record.size();

            if (table && j < tableRecords)
            {
                if (!m_Dbf.ReadRecord(j, values) || !newTable.AppendRecord(values, false))
                    return abandon();
            }
            ++kept;
        }
        // Attribute records beyond the geometry records stay as they are, as far as they exist.
        for (DWORD j = count; table && j < tableRecords && m_Dbf.ReadRecord(j, values); ++j)
        {
            if (!newTable.AppendRecord(values, false))
                return abandon();
            if (m_Dbf.IsRecordDeleted() && !newTable.MarkRecordAsDeleted(newTable.GetNumRecords() - 1))
                return abandon();
        }
        if (!index.empty())
            newIndex.Write(index.data(), static_cast<UINT>(index.size()));

        BuildFileHeader(header, newMain.GetLength());
        newMain.Seek(0, CFile::begin);
        newMain.Write(header, kHeaderSize);
        BuildFileHeader(header, newIndex.GetLength());
        newIndex.Seek(0, CFile::begin);
        newIndex.Write(header, kHeaderSize);
        newMain.Close();
        newIndex.Close();
        if (table && !newTable.Close())
            return abandon();
    }
    catch (CFileException* e)
    {
        NoteFileError(e);
        return abandon();
    }

    // The new files replace the old ones, which keep their names. The old table is closed first
    // (its header brought up to date): should that fail, the old set stays.
    const DWORD flags = CFile::modeReadWrite | CFile::shareDenyNone;
    const CRect2D newBox = m_BoundingBox;
    const bool newBoxValid = m_bBoxValid;
    if (table && !m_Dbf.Close())
    {
        m_strLastError = m_Dbf.GetLastFileError();
        abandon();
        if (!m_Dbf.Open(tablePath, RW_READ, nullptr))
            Close();
        return false;
    }
    m_MainFile.Abort();
    m_IndexFile.Abort();
    m_MainCache.Invalidate();
    m_IndexCache.Invalidate();
    std::vector<std::pair<CString, CString>> files = {{tempMain, mainPath}, {tempIndex, indexPath}};
    if (table)
        files.emplace_back(tempTable, tablePath);
    const bool replaced = SwapInFiles(files);
    m_bMeasureReadingMode = measureMode;
    m_b3DReadingMode = zMode;
    m_bCompacting = false;
    if (!m_MainFile.Open(mainPath, flags) || !m_IndexFile.Open(indexPath, flags))
    {
        Close();
        return false;
    }
    m_dwOpenFlags = flags;
    if ((table && !m_Dbf.Open(tablePath, RW_READ, nullptr)) || !ReadFileHeader())
    {
        Close();
        return false;
    }
    m_ullMainPos = kHeaderSize;
    if (!replaced)
    {
        if (m_strLastError.IsEmpty())
        {
            CFileException error(CFileException::genericException, -1, mainPath);
            TCHAR text[512];
            error.GetErrorMessage(text, 512);
            m_strLastError = text;
        }
        // The old set stays, and with it the box it had.
        m_BoundingBox = oldBox;
        m_bBoxValid = oldBoxValid;
        RemoveFile(tempMain);
        RemoveFile(tempIndex);
        RemoveFile(tempTable);
        return false;
    }
    m_BoundingBox = newBox;
    m_bBoxValid = newBoxValid;
    m_bNeedsCompaction = false;
    m_DeletedTypes.clear();
    return true;
}
