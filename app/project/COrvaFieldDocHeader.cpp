// The document's update hints, the project header record, the geodetic parameter text, zone
// files, backups and the side files (feature library, waypoints) with the state that depends on
// the feature library.
#include "project/COrvaFieldDoc.h"

#include "core/DevicePath.h"
#include "core/DurableFile.h"
#include "core/FileApi.h"
#include "core/Time.h"
#include "foundation/CBroadcastListener.h"
#include "foundation/CGeoPosition.h"
#include "foundation/FileHelpers.h"
#include "foundation/Formatting.h"
#include "geometry/CTextFile.h"
#include "ui/ModalLoops.h"
#include "project/CFeatureFile.h"
#include "project/CFeatureType.h"
#include "project/CUdfProjectRecord.h"
#include "project/CUdfTextRecord.h"
#include "project/ProjectApp.h"
#include "project/ProjectServices.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <cwchar>
#include <filesystem>
#include <system_error>

namespace
{
CString FileNameOf(const CString& path)
{
    int slash = std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/'));
    return slash >= 0 ? path.Mid(slash + 1) : path;
}

CString TitleOf(const CString& path)
{
    CString name = FileNameOf(path);
    const int dot = name.ReverseFind(L'.');
    return dot >= 0 ? name.Left(dot) : name;
}

// Fields of a comma-separated text, empty ones kept.
std::vector<CString> SplitFields(const CString& text)
{
    std::vector<CString> fields;
    int start = 0;
    const int n = text.GetLength();
    if (n == 0)
        return fields;
    for (;;)
    {
        int comma = text.Find(L',', start);
        if (comma < 0)
        {
            fields.push_back(text.Mid(start));
            break;
        }
        fields.push_back(text.Mid(start, comma - start));
        start = comma + 1;
    }
    return fields;
}

bool ParseIntField(const CString& field, int& value)
{
    CString t = field;
    t.Trim();
    if (t.IsEmpty())
        return false;
    wchar_t* end = nullptr;
    const long v = std::wcstol(static_cast<LPCTSTR>(t), &end, 10);
    if (*end != 0)
        return false;
    value = static_cast<int>(v);
    return true;
}

bool ParseDoubleField(const CString& field, double& value)
{
    CString t = field;
    t.Trim();
    if (t.IsEmpty())
        return false;
    wchar_t* end = nullptr;
    const double v = std::wcstod(static_cast<LPCTSTR>(t), &end);
    if (*end != 0)
        return false;
    value = v;
    return true;
}

double SignedDmsToRad(double packed)
{
    return packed < 0 ? -PackedDmsToRadians(-packed) : PackedDmsToRadians(packed);
}

int ZoneIndex(int method, int which)
{
    CProjectApp& app = GetProjectApp();
    return app.zoneIndex ? app.zoneIndex(method, which) : -1;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Hints

void COrvaFieldDoc::UpdateAll(UINT hint, LPARAM data)
{
    if (hint == HINT_COORDSYS_CHANGED)
    {
        if (data > 0 && GetProjectApp().initGeodeticParams)
            GetProjectApp().initGeodeticParams();
        // A header that cannot be rewritten keeps the names it had (the file says why when a
        // write failed); the change applies all the same.
        [[maybe_unused]] const bool rewritten = UpdateProjectHeader(FALSE);
    }
    struct Delivery
    {
        COrvaFieldDoc& doc;
        explicit Delivery(COrvaFieldDoc& d) : doc(d) { ++doc.m_nUpdateDepth; }
        ~Delivery() { --doc.m_nUpdateDepth; }
    } delivery(*this);
    UpdateAllViews(nullptr, hint, reinterpret_cast<CObject*>(data));
    BroadcastUpdate(hint, data);
}

// ---------------------------------------------------------------------------------------------
// The project header

BOOL COrvaFieldDoc::CreateProjectFile()
{
    // The new project is written whole beside its name and then put in its place: a create that
    // fails leaves the file of that name (an older project the user chose to overwrite) as it was.
    const CString target = GetProjectApp().m_strProjectPath;
    const CString temp = DurableFile::TempPathFor(target);
    if (temp.IsEmpty() || !m_UdfFile.Create(temp))
        return FALSE;
    CUdfProjectRecord record;
    record.m_nVersion = 2;
    record.m_nLevel = 2;
    bool written = m_UdfFile.AppendRecord(&record, 2);
    if (written)
    {
        m_nFormatLevel = 2;
        written = UpdateProjectHeader(FALSE) != FALSE;
    }
    written = m_UdfFile.Close() && written;
    if (!written || !DurableFile::Commit(temp.GetString(), target.GetString()))
    {
        ::DeleteFile(temp);
        return FALSE;
    }
    return m_UdfFile.Open(target) ? TRUE : FALSE;
}

BOOL COrvaFieldDoc::UpdateProjectHeader(BOOL summary)
{
    if (!m_UdfFile.IsOpen() || !m_UdfFile.SeekFirstRecord())
        return FALSE;
    LONGLONG position = 0;
    const CUdfOwner<CUdfRecord> first = m_UdfFile.ReadRecord(position, true);
    if (!first || first->m_nType != UDF_RECORD_PROJECT)
        return FALSE;
    auto* record = static_cast<CUdfProjectRecord*>(first.get());
    CProjectApp& app = GetProjectApp();
    record->m_strFeatureFile = app.m_strFeatureFile;
    record->m_strWaypointFile = app.m_strWaypointFile;
    record->m_strZoneFile = app.m_bZoneFileInUse ? app.m_strZoneFile : CString();
    record->m_strUserName = app.m_strUserName;
    record->m_strBasemapConfig = app.m_strBasemapConfig;
    if (app.formatGeodeticParams)
        record->m_strGeodeticParams = app.formatGeodeticParams();
    if (summary && record->m_nVersion > 1)
    {
        WaitCursor(true);
        if (app.m_MapBox.IsValid())
        {
            record->m_dMapMinX = app.m_MapBox.MinX();
            record->m_dMapMaxX = app.m_MapBox.MaxX();
            record->m_dMapMinY = app.m_MapBox.MinY();
            record->m_dMapMaxY = app.m_MapBox.MaxY();
        }
        std::uint32_t points = 0, features = 0, firstTime = 0, lastTime = 0;
        CBoundingBox box;
        CString name;
        ComputeProjectSummary(points, features, box, firstTime, lastTime, name);
        record->m_nPointCount = points;
        record->m_nFeatureCount = features;
        record->m_tFirst = firstTime;
        record->m_tLast = lastTime;
        record->m_strLastPoint = name;
        if (box.IsValid())
        {
            record->m_dData1 = box.MinX();
            record->m_dData2 = box.MaxX();
            record->m_dData3 = box.MinY();
            record->m_dData4 = box.MaxY();
        }
        record->m_nLevel = m_nFormatLevel;
        WaitCursor(false);
    }
    record->SetClosedFlag(summary != FALSE);
    const bool version1 = record->m_nVersion == 1;
    const bool ok = m_UdfFile.Seek(position) && m_UdfFile.WriteRecordHere(record, 8) && m_UdfFile.Flush();
    if (!ok || (version1 && !WriteLegacyHeaderTexts()))
        return FALSE;
    return TRUE;
}

void COrvaFieldDoc::SetHeaderSummaryFlag(BOOL flag)
{
    if (!m_UdfFile.IsOpen() || !m_UdfFile.SeekFirstRecord())
        return;
    LONGLONG position = 0;
    const CUdfOwner<CUdfRecord> first = m_UdfFile.ReadRecord(position, true);
    if (first && first->m_nType == UDF_RECORD_PROJECT && first->m_nVersion >= 2)
    {
        static_cast<CUdfProjectRecord*>(first.get())->SetClosedFlag(flag != FALSE);
        // A flag that cannot be written (the file says why when a write failed) leaves the header
        // telling what it told before.
        [[maybe_unused]] const bool flagged =
            m_UdfFile.Seek(position) && m_UdfFile.WriteRecordHere(first.get(), 8) && m_UdfFile.Flush();
    }
}

void COrvaFieldDoc::ComputeProjectSummary(std::uint32_t& points, std::uint32_t& features, CBoundingBox& box,
                                          std::uint32_t& first, std::uint32_t& last, CString& name) const
{
    name.Empty();
    first = static_cast<std::uint32_t>(std::time(nullptr)) + 10000u * 86400u;
    last = 3661; // 1 January 1970 01:01:01 on the device clock
    points = 0;
    features = static_cast<std::uint32_t>(m_Features.size());
    box.Reset();
    const CUdfPointRecord* latest = nullptr;
    for (const auto& entry : m_Features)
    {
        const CUdfFeatureRecord* feature = entry.second;
        points += static_cast<std::uint32_t>(feature->m_Points.GetCount());
        for (POSITION p = feature->m_Points.GetHeadPosition(); p;)
        {
            const CUdfPointRecord* point = feature->m_Points.GetNext(p);
            if (point->m_tTime > last)
            {
                last = point->m_tTime;
                latest = point;
            }
            if (point->m_tTime < first)
                first = point->m_tTime;
            box.Include(point->m_dLongitude, point->m_dLatitude);
        }
    }
    if (latest)
        name = latest->m_strName;
}

BOOL COrvaFieldDoc::ReadLegacyHeaderTexts(CUdfOwner<CUdfRecord>& next)
{
    CProjectApp& app = GetProjectApp();
    m_Extents.Invalidate();
    next = m_UdfFile.ReadNextRecord(true);
    if (!next)
        return m_UdfFile.RecordsEnded();
    app.m_strBasemapConfig.Empty();
    if (next->m_nType == UDF_RECORD_TEXT &&
        static_cast<CUdfTextRecord*>(next.get())->m_strText.Left(4) == L"BMC:")
    {
        app.m_strBasemapConfig = static_cast<CUdfTextRecord*>(next.get())->m_strText.Mid(4);
        next = m_UdfFile.ReadNextRecord(true);
        if (!next)
            return m_UdfFile.RecordsEnded();
    }
    if (next->m_nType == UDF_RECORD_TEXT &&
        static_cast<CUdfTextRecord*>(next.get())->m_strText.Left(4) == L"ZOM:")
    {
        std::vector<CString> f = SplitFields(static_cast<CUdfTextRecord*>(next.get())->m_strText.Mid(4));
        double v[4];
        bool ok = f.size() >= 4;
        for (int i = 0; ok && i < 4; ++i)
            ok = ParseDoubleField(f[static_cast<size_t>(i)], v[i]);
        if (ok && std::fabs(v[1] - v[0]) > 1e-7 && std::fabs(v[3] - v[2]) > 1e-7)
            m_Extents.Set(v[0], v[1], v[2], v[3]);
        next = m_UdfFile.ReadNextRecord(true);
        if (!next)
            return m_UdfFile.RecordsEnded();
    }
    return TRUE;
}

BOOL COrvaFieldDoc::WriteLegacyHeaderTexts()
{
    CProjectApp& app = GetProjectApp();
    CUdfTextRecord text;
    text.m_nVersion = 2; // writes into a stored record of version 1 or 2
    text.m_strText = CString(L"BMC:") + app.m_strBasemapConfig;
    // Each text is rewritten where the file holds one; a file without it gets none (nothing is
    // appended to the header). Both as one group: a write that fails is said once by the file,
    // both texts stay as they were, and the result is FALSE.
    m_UdfFile.BeginGroup();
    // A text the file does not hold is no failure: the group tells a write that failed.
    [[maybe_unused]] const bool basemap = m_UdfFile.UpdateRecordStatus(&text, 8, false);
    if (app.m_MapBox.IsValid())
    {
        CUdfTextRecord zoom;
        zoom.m_nVersion = 2;
        zoom.m_strText.Format(L"ZOM:%.8f,%.8f,%.8f,%.8f", app.m_MapBox.MinX(), app.m_MapBox.MaxX(),
                              app.m_MapBox.MinY(), app.m_MapBox.MaxY());
        // As above: absent is no failure, and the group tells a write that failed.
        [[maybe_unused]] const bool extents = m_UdfFile.UpdateRecordStatus(&zoom, 8, false);
    }
    return m_UdfFile.EndGroup(true) ? TRUE : FALSE;
}

BOOL COrvaFieldDoc::ParseGeodeticParams(const CString& text, CZoneRecord& record, bool customAllowed)
{
    const std::vector<CString> f = SplitFields(text);
    auto field = [&](size_t n) -> const CString* { return n <= f.size() ? &f[n - 1] : nullptr; };
    int method = 0, second = 0;
    if (!field(2) || !ParseIntField(*field(1), method) || !ParseIntField(*field(2), second) || second != 0)
        return FALSE;
    double a1 = 0, a2 = 0;
    if (!field(8) || !ParseDoubleField(*field(7), a1) || !ParseDoubleField(*field(8), a2))
        return FALSE;
    int zone = 0;
    if (!field(13) || !ParseIntField(*field(13), zone))
        return FALSE;
    if ((!customAllowed && zone == ZoneIndex(method, ZONE_INDEX_CUSTOM)) ||
        zone == ZoneIndex(method, ZONE_INDEX_GEODETIC))
        return FALSE;
    int n1 = 0, n2 = 0;
    if (!field(17) || !ParseIntField(*field(15), n1) || !ParseIntField(*field(17), n2))
        return FALSE;
    CString zoneFile = field(21) ? *field(21) : CString();
    if (zone == ZoneIndex(method, ZONE_INDEX_CUSTOM))
    {
        zoneFile = FileNameOf(zoneFile);
        if (zoneFile.IsEmpty())
            return FALSE;
    }
    record.m_nMethod = method;
    record.m_dAngle1 = SignedDmsToRad(a1);
    record.m_dAngle2 = SignedDmsToRad(a2);
    record.m_nZone = zone;
    record.m_nNumber1 = n1;
    record.m_nNumber2 = n2;
    record.m_strZoneFile = zoneFile;
    return TRUE;
}

void COrvaFieldDoc::TakeZoneSettings(const CZoneRecord& zone)
{
    CProjectZoneSettings& settings = GetProjectApp().m_Zone;
    settings.m_nMethod = zone.m_nMethod;
    const int group = zone.m_nMethod == 0 ? 0 : 1;
    settings.m_nZone[group] = zone.m_nZone;
    settings.m_nNumber1[group] = zone.m_nNumber1;
    settings.m_nNumber2[group] = zone.m_nNumber2;
}

BOOL COrvaFieldDoc::ApplyZoneFile()
{
    CProjectApp& app = GetProjectApp();
    if (!ReadZoneFile(app.m_strZoneFile, app.m_ZoneRecord))
    {
        app.m_bZoneFileInUse = false;
        return FALSE;
    }
    if (app.m_bZoneFileInUse && app.m_ZoneRecord.m_bValid)
        TakeZoneSettings(app.m_ZoneRecord);
    return TRUE;
}

BOOL COrvaFieldDoc::ReadZoneFile(const CString& name, CZoneRecord& record)
{
    if (name.IsEmpty())
        return FALSE;
    const CString path = JoinFolderPath(GetProjectApp().m_strDataFolder, name);
    CTextFile file;
    CString message;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
    {
        message.Format(L"Could not open the zone file: '%s'.", static_cast<LPCTSTR>(path));
        ProjectMessage(message, MB_OK);
        return FALSE;
    }
    record.m_bValid = false;
    // The projection values belong to the file read now: a file without a usable "P" line leaves
    // none of another file's behind (the local heights are computed from them).
    std::fill(record.m_dProj, record.m_dProj + 10, 0.0);
    bool seenS = false;
    bool failed = false;
    CString line;
    while (!failed && file.ReadString(line))
    {
        const std::vector<CString> f = SplitFields(line);
        if (f.empty())
            continue;
        CString key = f[0];
        key.Trim();
        key.MakeUpper();
        if (key.Left(1) == L"S")
        {
            const int comma = line.Find(L',');
            CZoneRecord parsed = record;
            if (comma < 0 || !ParseGeodeticParams(line.Mid(comma + 1), parsed, true))
                break;
            parsed.m_bValid = record.m_bValid;
            record = parsed;
            seenS = true;
            if (record.m_nZone == ZoneIndex(record.m_nMethod, ZONE_INDEX_CUSTOM))
            {
                record.m_bValid = true;
                break;
            }
            if (record.m_nZone == ZoneIndex(record.m_nMethod, ZONE_INDEX_ALBERS))
                record.m_bValid = true;
        }
        else if (key.Left(1) == L"P")
        {
            if (!seenS)
            {
                failed = true;
                break;
            }
            CString zoneName = f.size() > 1 ? f[1] : CString();
            zoneName.Trim();
            zoneName.MakeUpper();
            if (zoneName.Find(L"NONE") >= 0)
                continue;
            const int z = record.m_nZone, m = record.m_nMethod;
            bool take = false;
            if (z == ZoneIndex(m, ZONE_INDEX_UTM))
                take = zoneName.Left(3) == L"UTM";
            else if (z == ZoneIndex(m, ZONE_INDEX_SP1927) || z == ZoneIndex(m, ZONE_INDEX_SP1983))
                take = zoneName.Left(2) == L"SP";
            else if (z == ZoneIndex(m, ZONE_INDEX_ALBERS))
                take = zoneName.Left(2) == L"AL";
            if (!take)
                continue;
            double v[10] = {};
            if (f.size() < 13 || !ParseDoubleField(f[2], v[2]) || !ParseDoubleField(f[3], v[3]))
            {
                failed = true;
                break;
            }
            CString unit = f[4];
            unit.Trim();
            unit.MakeUpper();
            if (unit != L"M" && unit != L"F" && unit != L"I")
                continue;
            static const int order[8] = {0, 1, 4, 5, 6, 7, 8, 9};
            for (int i = 0; i < 8 && !failed; ++i)
                failed = !ParseDoubleField(f[static_cast<size_t>(5 + i)], v[order[i]]);
            if (failed)
                break;
            const double factor = unit == L"F" ? 0.30480060960121924 : unit == L"I" ? 0.3048000000012 : 1.0;
            for (int i : {2, 3, 6, 9})
                v[i] *= factor;
            std::copy(v, v + 10, record.m_dProj);
            record.m_bValid = true;
        }
    }
    file.Close();
    if (failed)
    {
        message.Format(L"Error reading the zone file '%s'!\nPlease check your zone settings.",
                       static_cast<LPCTSTR>(path));
        ProjectMessage(message, MB_OK);
        return FALSE;
    }
    if (!record.m_bValid)
    {
        message.Format(
            L"The zone file '%s' is invalid or unsuitable for this version!\nNote that Custom zones "
            L"are not supported.\nPlease check your zone settings.",
            static_cast<LPCTSTR>(path));
        ProjectMessage(message, MB_OK);
        return FALSE;
    }
    return TRUE;
}

BOOL COrvaFieldDoc::BackupProject(CString& name)
{
    if (!m_UdfFile.IsOpen())
    {
        name.Empty();
        return FALSE;
    }
    CProjectApp& app = GetProjectApp();
    const CString busy = L"Backup In Progress...";
    if (app.popupMessage)
        app.popupMessage(busy, true);
    ProjectHooks::Sleep(500);
    CString temp;
    temp.Format(L"~orva%lu_%u.tmp", static_cast<unsigned long>(GetTickCount()),
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(this) & 0xFFFF));
    const CString tempPath = JoinFolderPath(app.m_strBackupFolder, temp);
    // What the file still holds in its buffer goes to the disk first, or the copy would miss it.
    const bool copied = m_UdfFile.Flush() && m_UdfFile.CopyRecordsTo(tempPath, 0);
    const int error = m_UdfFile.GetError();
    if (app.popupMessage)
        app.popupMessage(busy, false);
    const CString backup =
        JoinFolderPath(app.m_strBackupFolder, TitleOf(m_UdfFile.m_strPath) + L"_BACKUP.UDF");
    bool done = false;
    if (copied && (error == UDF_ERROR_NONE || error == UDF_ERROR_NORMAL_EOF))
    {
        // The new copy is synced to the disk and replaces the old backup in one rename, and the
        // folder is synced after it, so an interrupted backup or a power cut always leaves the
        // previous backup or the new one whole.
        done = DurableFile::Commit(tempPath, backup);
    }
    if (done)
    {
        name = backup;
        return TRUE;
    }
    DeleteFile(tempPath);
    SayBackupFailed(m_UdfFile.m_strPath);
    return FALSE;
}

std::unique_ptr<CProjectBackupJob> COrvaFieldDoc::StartBackup()
{
    return CProjectBackupJob::Start(m_UdfFile, GetProjectApp().m_strBackupFolder);
}

void COrvaFieldDoc::SayBackupFailed(const CString& projectPath)
{
    CString text;
    text.Format(L"WARNING: Error while attempting to backup current project %s.\nData may be lost.\nExit "
                L"application and save copies of your project file and the backup file.\nAttempt to open the "
                L"backup file to recover data.",
                static_cast<LPCTSTR>(FileNameOf(projectPath)));
    ProjectMessage(text, MB_OK | MB_ICONEXCLAMATION);
}

// ---------------------------------------------------------------------------------------------
// Side files

BOOL COrvaFieldDoc::LoadProjectSideFiles(bool featureLibrary, bool waypoints)
{
    BOOL result = FALSE;
    if (waypoints)
    {
        if (!LoadWaypointFile())
            ProjectMessage(
                CString(L"Unable to open the waypoint file:  ") + GetProjectApp().m_strWaypointFile, MB_OK);
        else
        {
            UpdateAll(HINT_SIDE_DATA_CHANGED, 0);
            result = TRUE;
        }
    }
    if (featureLibrary)
    {
        LoadFeatureLibrary();
        m_RecentFeatures.clear();
        UpdateNumericAttributeDefaults();
    }
    return result;
}

BOOL COrvaFieldDoc::LoadWaypointFile()
{
    CProjectApp& app = GetProjectApp();
    if (app.clearWaypoints)
        app.clearWaypoints();
    if (app.m_strWaypointFile.IsEmpty())
        return TRUE;
    const CString path = JoinFolderPath(app.m_strDataFolder, app.m_strWaypointFile);
    if (!app.loadWaypoints)
        return GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES ? TRUE : FALSE;
    return app.loadWaypoints(path) ? TRUE : FALSE;
}

BOOL COrvaFieldDoc::SetWaypointFile(const CString& name)
{
    GetProjectApp().m_strWaypointFile = name;
    return LoadWaypointFile();
}

void COrvaFieldDoc::LoadFeatureLibrary()
{
    CProjectApp& app = GetProjectApp();
    // While a modal loop or a hint delivery runs, a dialog may hold a definition of the library
    // being replaced (a resident script's handler opened another project): it is retired then.
    if (m_nUpdateDepth > 0 || AfxModalLoopDepth() > 0)
        app.RetireFeatureTypes();
    else
    {
        app.m_Features.DeleteAll();
        ++app.m_nLibrarySerial;
    }
    app.m_FeatureOrder.clear();
    app.m_Units.clear();
    CFeatureFile file;
    bool read = false;
    if (!app.m_strFeatureFile.IsEmpty())
    {
        const CString path = JoinFolderPath(app.m_strDataFolder, app.m_strFeatureFile);
        // A file that does not read says why itself. A missing one is said here, as a missing
        // way-point file is, and the project keeps its name: the file may come back (a card put
        // in again), and the next header write would otherwise store the project without it.
        if (GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES)
            read = file.Read(path, true);
        else
            ProjectMessage(CString(L"Unable to open the feature file:  ") + app.m_strFeatureFile, MB_OK);
    }
    if (!read)
        file.CreateDefaultFeatures();
    file.GetFeatureOrder(app.m_FeatureOrder);
    file.GetFeatures(app.m_Features);
    file.GetUnits(app.m_Units);
}

void COrvaFieldDoc::UpdateFeatureThemes()
{
    if (!AnyThematicDisplay())
        return;
    CProjectApp& app = GetProjectApp();
    for (auto& entry : m_Features)
    {
        CFeatureType* type = GetFeatureType(entry.second, false);
        if (!type)
            continue;
        CAttributeDef* attribute = type->FindAttribute(type->m_strThemeAttribute);
        if (attribute && attribute->m_pTheme && app.applyTheme)
            app.applyTheme(*attribute->m_pTheme, entry.second);
    }
}

void COrvaFieldDoc::UpdateFeatureLabels()
{
    // Only a feature of a known type has its label updated: without types there is nothing to do,
    // and the walk over every feature of a big project is spared.
    if (GetProjectApp().m_Features.IsEmpty())
        return;
    // Features of one type mostly follow each other: a name equal to the one before has the same
    // type, found without a second lookup (which builds an upper-cased key each time).
    CString lastName;
    CFeatureType* lastType = nullptr;
    bool looked = false;
    for (auto& entry : m_Features)
    {
        CUdfFeatureRecord* feature = entry.second;
        if (!feature)
            continue;
        if (!looked || feature->m_strName != lastName)
        {
            lastType = GetFeatureType(feature, false);
            lastName = feature->m_strName;
            looked = true;
        }
        if (lastType)
            lastType->UpdateFeatureLabel(feature);
    }
}

BOOL COrvaFieldDoc::AllFeaturesUseDefaultDisplay() const
{
    for (const auto& entry : GetProjectApp().m_Features)
        if (entry.second->m_nDisplayMode != 0)
            return FALSE;
    return TRUE;
}

BOOL COrvaFieldDoc::AnyLabelledFeatureType() const
{
    for (const auto& entry : GetProjectApp().m_Features)
        if (entry.second->m_bLabel)
            return TRUE;
    return FALSE;
}

BOOL COrvaFieldDoc::AnyThematicDisplay() const
{
    for (const auto& entry : GetProjectApp().m_Features)
        if (entry.second->m_nDisplayMode == 2 && entry.second->GetThematicAttributeTheme())
            return TRUE;
    return FALSE;
}

void COrvaFieldDoc::UpdateNumericAttributeDefaults()
{
    WaitCursor(true);
    for (const auto& entry : GetProjectApp().m_Features)
    {
        CFeatureType* type = entry.second;
        for (CAttributeDef* a : type->m_Attributes)
        {
            if (a->m_nKind != ATTR_KIND_NUMBER || a->m_dIncrement == 0.0)
                continue;
            const bool up = a->m_dIncrement > 0;
            double extreme = up ? -DBL_MAX : DBL_MAX;
            bool found = false;
            for (const auto& f : m_Features)
            {
                if (!type->IsCompatibleWith(f.second))
                    continue;
                for (POSITION p = f.second->m_Attributes.GetHeadPosition(); p;)
                {
                    const CUdfAttributeRecord* v = f.second->m_Attributes.GetNext(p);
                    if (v->m_strName.CompareNoCase(a->m_strName) != 0)
                        continue;
                    if (up ? v->m_dValue > extreme : v->m_dValue < extreme)
                    {
                        extreme = v->m_dValue;
                        found = true;
                    }
                }
            }
            if (found)
            {
                a->m_dLast = extreme;
                a->m_dCurrent = extreme + a->m_dIncrement;
            }
        }
    }
    WaitCursor(false);
}

BOOL COrvaFieldDoc::OpenFeatureHyperlink(const CUdfFeatureRecord* feature)
{
    CFeatureType* type = GetFeatureType(feature, false);
    if (!type)
        return FALSE;
    const CAttributeDef* link = nullptr;
    for (const CAttributeDef* a : type->m_Attributes)
        if (a->m_Hyperlink.GetOpenWhenSelected() &&
            a->m_Hyperlink.GetLinkState() == CHyperlinkSettings::StateOn)
        {
            link = a;
            break;
        }
    if (!link)
        return FALSE;
    const CUdfAttributeRecord* value = feature->FindAttribute(link->m_strName);
    if (!value)
        return FALSE;
    // The link settings resolve the name in the data folder, the link folder and the device root
    // and open it with their viewer, as the link button of the entry form does.
    CProjectApp& app = GetProjectApp();
    return app.openHyperlink && app.openHyperlink(link->m_Hyperlink, value->m_strValue) ? TRUE : FALSE;
}

BOOL COrvaFieldDoc::OpenPointHyperlink(const CUdfPointRecord* point)
{
    return OpenFeatureHyperlink(FindFeatureOfPoint(point));
}

BOOL COrvaFieldDoc::OpenPositionHyperlink(const CGeoPosition* position)
{
    if (!position || !position->m_pPointRecord)
        return FALSE;
    return OpenPointHyperlink(position->m_pPointRecord);
}
