// The project document: new and open, closing, reading the project into the model, the model's
// queries and the logging operations.
#include "project/COrvaFieldDoc.h"

#include "core/FileApi.h"
#include "core/Time.h"
#include "devices/LaserShot.h"
#include "foundation/AppHelpers.h"
#include "foundation/FileHelpers.h"
#include "foundation/CLongOperationProgress.h"
#include "geometry/CPolyline.h"
#include "project/CFeatureType.h"
#include "project/CUdfProjectRecord.h"
#include "project/CUdfTextRecord.h"
#include "project/ProjectApp.h"
#include "ui/ModalLoops.h"
#include "project/ProjectServices.h"
#include "project/UdfText.h"

#include <algorithm>
#include <cmath>
#include <ctime>

IMPLEMENT_DYNCREATE(COrvaFieldDoc, CDocument)

namespace
{
CString FolderOf(const CString& path)
{
    const int slash = path.ReverseFind(L'\\');
    return slash >= 0 ? path.Left(slash) : CString();
}

CString FileNameOf(const CString& path)
{
    const int slash = path.ReverseFind(L'\\');
    return slash >= 0 ? path.Mid(slash + 1) : path;
}

CString WithoutTrailingSlash(const CString& folder)
{
    CString f = folder;
    while (f.GetLength() > 1 && f.Right(1) == L"\\")
        f = f.Left(f.GetLength() - 1);
    return f;
}

CString JoinPath(const CString& folder, const CString& name)
{
    CString f = WithoutTrailingSlash(folder);
    if (f == L"\\")
        return f + name;
    return f + L"\\" + name;
}

bool SameFolder(const CString& a, const CString& b)
{
    return WithoutTrailingSlash(a).CompareNoCase(WithoutTrailingSlash(b)) == 0;
}

// The project was read whole: its file is opened for writing, and a torn last record that the read
// took as the end (a write a power cut stopped) is cut off, so that the records logged next follow
// the last whole one, and said once. False, the file as it was, when the file cannot be written.
bool FinishRead(CUdfFile& file)
{
    const ULONGLONG torn = file.TornTailAt();
    const LONGLONG length = file.GetLength();
    if (!file.ReopenForWriting())
        return false;
    if (torn == 0)
        return true;
    if (!file.CutAt(torn))
    {
        file.m_nError = UDF_ERROR_OPEN;
        return false;
    }
    CString text;
    text.Format(L"The last record of %s was incomplete (its write was cut off, as by a power cut) and was "
                L"removed (%lld bytes). Every whole record before it was kept.",
                static_cast<LPCTSTR>(FileNameOf(file.m_strPath)),
                static_cast<long long>(length) - static_cast<long long>(torn));
    ProjectMessage(text, MB_OK | MB_ICONEXCLAMATION);
    return true;
}
} // namespace

COrvaFieldDoc::COrvaFieldDoc()
{
    m_PointNameDef.m_nKind = ATTR_KIND_POINT_NAME;
    m_PointNameDef.m_strName = L"Point Name:";
    m_DepthOffsetDef.m_nKind = ATTR_KIND_DEPTH_OFFSET;
    m_DepthOffsetDef.m_strName = L"Depth Offset:";
    m_DepthOffsetDef.m_dMax = 10000.0;
    m_DepthOffsetDef.m_nDecimals = 2;
    m_ChangeIterPos = m_FeatureChanges.end();
    ResetProjectState();
}

COrvaFieldDoc::~COrvaFieldDoc()
{
    ClearUndo();
    FreeModel();
    for (CUdfFeatureRecord* feature : m_RetiredFeatures)
        delete feature;
    for (CUdfPointRecord* point : m_RetiredPoints)
        delete point;
    // The project closes with the document; a close that fails loses nothing written before it
    // (every append was flushed as it was made).
    static_cast<void>(m_UdfFile.Close());
}

CString COrvaFieldDoc::DefaultProjectName(const SYSTEMTIME& t)
{
    CString name;
    name.Format(L"%02d%02d%02d_%02d%02d", t.wYear % 100, t.wMonth, t.wDay, t.wHour, t.wMinute);
    return name;
}

void COrvaFieldDoc::ResetProjectState()
{
    m_pendingLaserShot.reset();
    m_nNextFeatureId = 0;
    m_nNextPointId = 0;
    m_nPointCount = 0;
    m_ChangeIterPos = m_FeatureChanges.end();
    m_pLastPoint = nullptr;
    m_FirstTime = static_cast<std::uint32_t>(std::time(nullptr));
    m_LastTime = 0;
    m_Extents.Invalidate();
    // The undo record refers to records of the project that was open.
    ClearUndo();
    m_LogTarget.Clear();
    m_OffsetPromptNames.clear();
    if (GetProjectApp().resetLoggingState)
        GetProjectApp().resetLoggingState();
    m_nFormatLevel = 0;
}

void COrvaFieldDoc::WaitCursor(bool on)
{
    ProjectHooks::WaitCursor(on);
}

void COrvaFieldDoc::DataFolderCheck()
{
    CProjectApp& app = GetProjectApp();
    CString folder = app.m_strDataFolder;
    while (IsOnStorageCard(folder))
    {
        if (ProjectMessage(L"The current data directory is on removable storage and presents a risk of file "
                           L"corruption during power suspend and resume. Would you please choose a different "
                           L"directory?",
                           MB_YESNO) != IDYES)
            break;
        if (ProjectMessage(
                L"The Data Folder is the location where user supplied support files are stored.  This "
                L"includes FEA, WAY, BMC, and ZON files. It is also the default location for collected "
                L"UDF data files and export files.\nYou may need to reselect some of your files after "
                L"changing this folder, or move them from the current to the new folder.\n\nDo you "
                L"want to change this folder?",
                MB_YESNO | MB_ICONQUESTION) != IDYES)
            break;
        if (!app.chooseFolder || !app.chooseFolder(folder))
            break;
    }
    app.m_strDataFolder = folder;
}

BOOL COrvaFieldDoc::OnNewDocument()
{
    CProjectApp& app = GetProjectApp();
    if (app.m_bOpening)
    {
        if (!CDocument::OnNewDocument())
            return FALSE;
        if (app.m_bZoneFileInUse)
            ApplyZoneFile();
        return TRUE;
    }
    SYSTEMTIME now;
    GetLocalTime(&now);
    const CString defaultName = DefaultProjectName(now);
    DataFolderCheck();
    CString chosen;
    if (!app.chooseNewProjectFile || !app.chooseNewProjectFile(defaultName, app.m_strDataFolder, chosen))
    {
        SetTitle(FileNameOf(app.m_strProjectPath));
        return FALSE;
    }
    CString path = chosen;
    if (!SameFolder(FolderOf(path), app.m_strDataFolder))
    {
        CString text = L"The file '%1' is not in the proper directory.\nMove it to '%2' now?";
        text.Replace(L"%1", path);
        text.Replace(L"%2", app.m_strDataFolder);
        if (ProjectMessage(text, MB_YESNO) == IDYES)
            path = JoinPath(app.m_strDataFolder, FileNameOf(path));
    }
    // The project file always has the extension "UDF".
    const int dot = path.ReverseFind(L'.');
    if (dot > path.ReverseFind(L'\\'))
        path = path.Left(dot);
    path += L".UDF";
    // The file dialog asked about the file chosen; a file at the name it became is asked about
    // the same way before anything replaces it, and a No keeps the project that is open.
    if (path.CompareNoCase(chosen) != 0 && GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES)
    {
        CString question;
        question.Format(L"%s\n\n already exists. Overwrite it?", static_cast<LPCTSTR>(path));
        if (ProjectMessage(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
        {
            SetTitle(FileNameOf(app.m_strProjectPath));
            return FALSE;
        }
    }
    if (!CDocument::OnNewDocument())
        return FALSE;
    ResetProjectState();
    app.m_strProjectPath = path;
    if (app.endRawDataLog)
        app.endRawDataLog();
    app.m_strWaypointFile.Empty();
    if (app.showSettingsDialog)
        app.showSettingsDialog();
    // A failed write of the create is said once: in this message, with the file's reason.
    CUdfOneMessage report(m_UdfFile);
    if (!CreateProjectFile())
    {
        ProjectMessage(CString(L"Unable to create the file:  ") + app.m_strProjectPath + report.Reason(),
                       MB_OK);
        app.m_strProjectPath.Empty();
        if (app.layoutViewPanel)
            app.layoutViewPanel();
        return FALSE;
    }
    SetPathName(app.m_strProjectPath, FALSE);
    SetTitle(FileNameOf(app.m_strProjectPath));
    if (app.addRecentProject)
        app.addRecentProject(app.m_strProjectPath);
    ApplyZoneFile();
    if (app.initGeodeticParams)
        app.initGeodeticParams();
    if (!app.m_strBasemapConfig.IsEmpty())
    {
        CString text;
        text.Format(L"Continue using currently loaded basemap configuration file %s ?",
                    static_cast<LPCTSTR>(app.m_strBasemapConfig));
        if (ProjectMessage(text, MB_YESNO | MB_ICONQUESTION) == IDYES)
        {
            if (app.reloadBasemap)
                app.reloadBasemap();
        }
        else
        {
            if (app.clearBasemap)
                app.clearBasemap();
            app.m_strBasemapConfig.Empty();
        }
    }
    if (!LoadProjectSideFiles(true, true))
        UpdateAll(HINT_SIDE_DATA_CHANGED, 0);
    if (app.clearLaserReferences)
        app.clearLaserReferences();
    if (app.clearManualPosition)
        app.clearManualPosition();
    UpdateAll(HINT_PROJECT_OPENED, 0);
    return TRUE;
}

BOOL COrvaFieldDoc::OnOpenDocument(LPCTSTR lpszPathName)
{
    CProjectApp& app = GetProjectApp();
    DataFolderCheck();
    CString path = lpszPathName ? lpszPathName : L"";
    if (!SameFolder(FolderOf(path), app.m_strDataFolder) && app.moveFileToStorageFolder)
    {
        CString moved;
        if (app.moveFileToStorageFolder(path, moved))
            path = JoinPath(app.m_strDataFolder, FileNameOf(path));
    }
    if (!CDocument::OnOpenDocument(path))
        return FALSE;
    SetModifiedFlag(TRUE);
    app.m_strProjectPath = path;
    if (app.endRawDataLog)
        app.endRawDataLog();
    if (app.addRecentProject)
        app.addRecentProject(path);
    ResetProjectState();
    m_bReadCancelled = false;
    if (ReadProject())
    {
        SetHeaderSummaryFlag(FALSE);
        ApplyZoneFile();
        if (app.initGeodeticParams)
            app.initGeodeticParams();
        IProjectMapControl* map = app.activeMapControl ? app.activeMapControl() : nullptr;
        if (map)
        {
            map->SetDisplayLimit(2);
            map->SetExtents(m_Extents);
        }
        if (app.reloadBasemap)
            app.reloadBasemap();
        if (!LoadProjectSideFiles(true, true))
            UpdateAll(HINT_SIDE_DATA_CHANGED, 0);
        UpdateFeatureThemes();
        // The features just read have no labels yet, and only a type that labels its features
        // gives them one: without such a type the walk over every feature would change nothing.
        if (AnyLabelledFeatureType())
            UpdateFeatureLabels();
        if (app.loadRedlining)
            app.loadRedlining(path);
        if (app.clearLaserReferences)
            app.clearLaserReferences();
        if (app.clearManualPosition)
            app.clearManualPosition();
        SetModifiedFlag(FALSE);
        SetPathName(path, FALSE);
        SetTitle(FileNameOf(path));
        UpdateAll(HINT_PROJECT_OPENED, 0);
        if (map)
        {
            // A map takes hint 9 as a new project to show whole: the view the project was closed
            // in is handed to it again, so that the next paint returns to it.
            if (m_Extents.IsValid())
                map->SetExtents(m_Extents);
            map->SetDisplayLimit(0);
        }
        return TRUE;
    }

    // A read the user cancelled is no error of the file: nothing is said and no repair offered.
    if (!m_bReadCancelled)
        ProjectMessage(CString(L"Unable to read the file:  ") + FileNameOf(path) + L"\n" +
                           L"\nUDF file error message is: " + m_UdfFile.GetErrorText(),
                       MB_OK);
    const int error = m_bReadCancelled ? UDF_ERROR_NONE : m_UdfFile.GetError();
    // The file that did not read was open for reading only; nothing of what follows writes to it
    // (the recovery reads it again for reading only and writes its copy).
    m_UdfFile.m_File.Abort();
    if (error == UDF_ERROR_EOF || error == UDF_ERROR_RECORD_TYPE || error == UDF_ERROR_BAD_RECORD ||
        error == UDF_ERROR_RECORD_HEADER)
    {
        if (ProjectMessage(
                L"Would you like to attempt recovery of the UDF file?  The original file will not be "
                L"changed.",
                MB_YESNO | MB_ICONQUESTION) == IDYES)
        {
            CString title = FileNameOf(path);
            const int dot = title.ReverseFind(L'.');
            if (dot >= 0)
                title = title.Left(dot);
            const CString folder = FolderOf(path);
            const CString fixName = title + L"_FIX.UDF";
            const CString fixPath = JoinPath(folder, fixName);
            CString text;
            if (GetFileAttributes(fixPath) != INVALID_FILE_ATTRIBUTES)
            {
                text.Format(L"File %s %s already exists.  Cannot attempt repair.",
                            static_cast<LPCTSTR>(folder), static_cast<LPCTSTR>(fixName));
                ProjectMessage(text, MB_OK);
            }
            else
            {
                // The copy ends at the damage; every whole record before it is in the repaired file.
                bool ok = m_UdfFile.RecoverTo(path, fixPath, 0);
                // What follows the damaged record could not be copied. A record cut short at the
                // end of the file (a write the power cut off) loses nothing else.
                const ULONGLONG lost = ok ? 0 : m_UdfFile.GetBytesAfterDamage();
                if (!ok && GetFileAttributes(fixPath) != INVALID_FILE_ATTRIBUTES)
                {
                    CUdfFile check;
                    ok = check.Open(fixPath, false) && check.Close();
                }
                if (!ok)
                    ProjectMessage(L"UDF file repair not successful.", MB_OK);
                else if (lost == 0)
                {
                    text.Format(L"Repair done.\nNew UDF file is:\n%s\n%s", static_cast<LPCTSTR>(folder),
                                static_cast<LPCTSTR>(fixName));
                    ProjectMessage(text, MB_OK);
                }
                else
                {
                    text.Format(L"Repair incomplete: the %llu bytes after the damaged record could not be "
                                L"read and are not in the new file.\nNew UDF file is:\n%s\n%s",
                                static_cast<unsigned long long>(lost), static_cast<LPCTSTR>(folder),
                                static_cast<LPCTSTR>(fixName));
                    ProjectMessage(text, MB_OK);
                }
            }
        }
    }
    m_UdfFile.m_File.Abort();
    app.m_strProjectPath.Empty();
    SetModifiedFlag(FALSE);
    if (app.layoutViewPanel)
        app.layoutViewPanel();
    app.m_bOpening = true;
    OnNewDocument();
    app.m_bOpening = false;
    SetTitle(L"");
    return FALSE;
}

void COrvaFieldDoc::FreeModel()
{
    // What was kept of this project (by id) names nothing in the next one.
    ++m_nProjectSerial;
    m_nLastLoggedId = CFeatureId();
    m_RecentFeatures.clear();
    m_OpenFeatures.clear();
    // The model is freed in the reverse of the order in which reading built it: the records' and
    // texts' memory is kept for the next project, and handed back last-freed first, so that one
    // freed in reverse comes back in the order the next open uses it, which the processor's
    // prefetching follows (freed in building order, it comes back backwards, about 1.6 times as
    // slow to fill at 100,000 points).
    // While a modal loop or a hint delivery runs, a dialog or a loop may hold a feature of this
    // model across the call that closed it (a resident script's handler opened another project):
    // the features are retired then, marked deleted, as a deletion retires them.
    const bool held = m_nUpdateDepth > 0 || AfxModalLoopDepth() > 0;
    for (auto it = m_Features.rbegin(); it != m_Features.rend(); ++it)
    {
        if (held)
        {
            MarkDeleted(it->second);
            m_RetiredFeatures.push_back(it->second);
        }
        else
            delete it->second;
    }
    m_Features.clear();
    ++m_nFeatureSetChanges;
    m_PointQuality.clear();
    m_Kind12Records.clear();
    m_RawDataMarks.clear();
    m_StoredFeatureFlags.clear();
    for (CFeatureChange* link : m_FeatureChanges)
        delete link;
    m_FeatureChanges.clear();
    m_ChangeIterPos = m_FeatureChanges.end();
    for (auto& entry : m_FeatureChangeTable)
        delete entry.second;
    m_FeatureChangeTable.clear();
    m_pLastPoint = nullptr;
}

void COrvaFieldDoc::DeleteContents()
{
    CProjectApp& app = GetProjectApp();
    if (app.saveRedlining)
        app.saveRedlining();
    // A closing summary that cannot be written (the file says why when a write failed) leaves the
    // header as it was; the project closes all the same.
    [[maybe_unused]] const bool summarised = UpdateProjectHeader(TRUE);
    // The undo record points into the model that is freed now.
    ClearUndo();
    m_LogTarget.Clear();
    FreeModel();
    // The way points belong to the project that named their file.
    if (app.clearWaypoints)
        app.clearWaypoints();
    // The maps forget what they drew of the freed model and way points at once: opening the next
    // project pumps messages (while its basemap loads) before its own data are drawn.
    if (app.forgetDrawnModel)
        app.forgetDrawnModel();
    // Every append was flushed as it was made: a close that fails loses nothing written.
    static_cast<void>(m_UdfFile.Close());
    // The raw-data log belongs to the project: it stops with it, without a question, so that it
    // never goes on writing for a closed project.
    if (app.stopRawDataLog)
        app.stopRawDataLog();
}

// ---------------------------------------------------------------------------------------------
// Reading the project

BOOL COrvaFieldDoc::ReadProject()
{
    CProjectApp& app = GetProjectApp();
    struct Wait
    {
        COrvaFieldDoc* d;
        explicit Wait(COrvaFieldDoc* doc) : d(doc) { d->WaitCursor(true); }
        ~Wait() { d->WaitCursor(false); }
    } wait(this);
    // However the read ends: points' quality values, taken in the order of the file, are put in
    // the order of their points, and the points added to the lists (uncounted) count as a change.
    struct ReadEnd
    {
        COrvaFieldDoc* d;
        ~ReadEnd()
        {
            d->m_PointQuality.Settle();
            d->m_Kind12Records.Settle();
            CUdfPointList::CountChange();
        }
    } readEnd{this};
    // The file is read without the right to write: a read that fails leaves it as it was. It is
    // opened for writing once the read succeeded (FinishRead).
    if (!m_UdfFile.Open(app.m_strProjectPath, false) || !m_UdfFile.SeekFirstRecord())
        return FALSE;
    CUdfOwner<CUdfRecord> first = m_UdfFile.ReadNextRecord(true);
    if (!first || first->m_nType != UDF_RECORD_PROJECT)
        return FALSE;
    const auto* project = static_cast<const CUdfProjectRecord*>(first.get());
    app.m_strFeatureFile = project->m_strFeatureFile;
    app.m_strWaypointFile = project->m_strWaypointFile;
    app.m_strZoneFile = project->m_strZoneFile;
    app.m_strUserName = project->m_strUserName;
    app.m_strBasemapConfig = project->m_strBasemapConfig;
    m_Extents.Invalidate();
    if (std::fabs(project->m_dMapMaxX - project->m_dMapMinX) > 1e-7 &&
        std::fabs(project->m_dMapMaxY - project->m_dMapMinY) > 1e-7)
        m_Extents.Set(project->m_dMapMinX, project->m_dMapMaxX, project->m_dMapMinY, project->m_dMapMaxY);
    app.m_bZoneFileInUse = !app.m_strZoneFile.IsEmpty();
    m_nFormatLevel = project->m_nLevel;
    CZoneRecord zone;
    const bool zoneRead = ParseGeodeticParams(project->m_strGeodeticParams, zone, false);
    if (zoneRead)
        TakeZoneSettings(zone);
    else if (!app.m_bZoneFileInUse)
        ProjectMessage(L"Unable to use zone information from the document. Please check your zone settings.",
                       MB_OK);
    const bool version1 = project->m_nVersion == 1;
    first.reset();
    CUdfOwner<CUdfRecord> next;
    if (version1)
    {
        if (!ReadLegacyHeaderTexts(next))
            return FALSE;
    }
    else
        next = m_UdfFile.ReadNextRecord(true);
    if (!next)
        return m_UdfFile.RecordsEnded() && FinishRead(m_UdfFile);

    // Points, values and end records follow their feature's record: the feature found last (or
    // read last) is kept for the records that follow.
    CFeatureId lastId;
    CUdfFeatureRecord* lastFeature = nullptr;
    auto featureOf = [&](CFeatureId id)
    {
        if (!lastFeature || id != lastId)
        {
            lastFeature = FindFeature(id);
            lastId = id;
        }
        return lastFeature;
    };
    // How many points were read and how many features still lack points or their end record, kept
    // as the records arrive: a project whose features all have both needs no second pass over them.
    std::uint32_t points = 0;
    std::size_t withoutPoints = 0, withoutEnd = 0;
    // The largest feature and point ids of the records read, orphans included: when the read
    // passed over no deleted record they are the largest the file holds, and the first log after
    // the open need not read the whole file again for them.
    CFeatureId highestFeature;
    CPointId highestPoint;
    const LONGLONG length = m_UdfFile.GetLength();
    UdfText::TextMemoryAhead textMemory(static_cast<std::uint64_t>(length));
    // A large project shows how far its read has come; Cancel gives the open up, the file as it
    // was (it is open for reading only until the read is whole).
    CLongOperationProgress progress(L"Opening project...", FileNameOf(app.m_strProjectPath));
    // Points' quality values, as many records as the points themselves, are taken straight from
    // the read buffer between the other records, without a record made for each.
    auto readNext = [&]
    {
        CPointTag tag;
        WORD version = 0;
        while (m_UdfFile.TakePointTagAhead(tag, version))
        {
            (tag.m_nKind == UDF_BLOB_ACCURACY ? m_Kind12Records : m_PointQuality).Add(tag);
            if (version > m_nFormatLevel)
                m_nFormatLevel = version; // a blob's version is its format level
        }
        return m_UdfFile.ReadNextRecord(true);
    };
    for (CUdfOwner<CUdfRecord> record = std::move(next); record; record = readNext())
    {
        if (progress.Due() &&
            progress.Look(static_cast<ULONGLONG>(std::max<LONGLONG>(m_UdfFile.GetPosition(), 0)),
                          static_cast<ULONGLONG>(std::max<LONGLONG>(length, 0))))
        {
            m_bReadCancelled = true;
            return FALSE;
        }
        textMemory.Record();
        int level = 0;
        if (record->IsSupportedVersion(record->m_nVersion, level) && level > 0 &&
            static_cast<std::uint32_t>(level) > m_nFormatLevel)
            m_nFormatLevel = static_cast<std::uint32_t>(level);
        switch (record->m_nType)
        {
        case UDF_RECORD_FEATURE:
        {
            auto* feature = static_cast<CUdfFeatureRecord*>(record.release());
            const CFeatureId id = feature->GetId();
            highestFeature = std::max(highestFeature, id);
            // Features are mostly stored in the order of their ids: with the end as the hint, a new
            // highest id goes at the end of the model without a search.
            auto slot = m_Features.try_emplace(m_Features.end(), id, nullptr);
            ++m_nFeatureSetChanges;
            if (const CUdfFeatureRecord* replaced = slot->second)
            {
                points -= static_cast<std::uint32_t>(replaced->m_Points.GetCount());
                withoutPoints -= replaced->m_Points.IsEmpty() ? 1 : 0;
                withoutEnd -= replaced->m_pEndRecord ? 0 : 1;
                delete replaced;
            }
            slot->second = feature;
            ++withoutPoints;
            ++withoutEnd;
            // The records that follow belong to this feature, now the model's feature of its id.
            lastFeature = feature;
            lastId = id;
            break;
        }
        case UDF_RECORD_POINT:
        {
            const auto* read = static_cast<const CUdfPointRecord*>(record.get());
            highestFeature = std::max(highestFeature, read->GetFeatureId());
            highestPoint = std::max(highestPoint, read->m_nPointId);
            CUdfFeatureRecord* feature = featureOf(read->GetFeatureId());
            if (!feature)
                break;
            auto* point = static_cast<CUdfPointRecord*>(record.release());
            withoutPoints -= feature->m_Points.IsEmpty() ? 1 : 0;
            feature->m_Points.AddTailUncounted(point); // counted once, when the read ends
            ++points;
            if (point->m_nOffsetFlag == 1)
            {
                double lat = point->m_dLatitude, lon = point->m_dLongitude, h = point->m_dHeight;
                if (!point->HasPendingOffset() ||
                    (app.sideshot &&
                     app.sideshot(lat, lon, h, point->m_dOffsetBearing, point->m_dOffsetDistance)))
                {
                    point->m_dLatitude = lat;
                    point->m_dLongitude = lon;
                    point->m_dHeight = h;
                    point->m_dOffsetBearing = point->m_dOffsetDistance = 0.0;
                    point->m_nOffsetFlag = 0;
                }
            }
            m_FirstTime = std::min(m_FirstTime, point->m_tTime);
            m_LastTime = std::max(m_LastTime, point->m_tTime);
            break;
        }
        case UDF_RECORD_FEATURE_END:
        {
            highestFeature =
                std::max(highestFeature, static_cast<CUdfFeatureEndRecord*>(record.get())->GetFeatureId());
            CUdfFeatureRecord* feature =
                featureOf(static_cast<CUdfFeatureEndRecord*>(record.get())->GetFeatureId());
            if (!feature)
                break;
            withoutEnd -= feature->m_pEndRecord ? 0 : 1;
            delete feature->m_pEndRecord;
            feature->m_pEndRecord = static_cast<CUdfFeatureEndRecord*>(record.release());
            break;
        }
        case UDF_RECORD_ATTRIBUTE:
        {
            highestFeature =
                std::max(highestFeature, static_cast<CUdfAttributeRecord*>(record.get())->GetFeatureId());
            CUdfFeatureRecord* feature =
                featureOf(static_cast<CUdfAttributeRecord*>(record.get())->GetFeatureId());
            if (!feature)
                break;
            feature->m_Attributes.AddTail(static_cast<CUdfAttributeRecord*>(record.release()));
            break;
        }
        case UDF_RECORD_BLOB:
            ReadBlobRecord(static_cast<CUdfBlobRecord*>(record.get()));
            break;
        default:
            break;
        }
    }
    if (!m_UdfFile.RecordsEnded() || !FinishRead(m_UdfFile))
        return FALSE;
    // A first-generation project's header texts are read apart: its ids are left to the scan.
    if (m_UdfFile.m_nDeletedSkipped == 0 && !version1)
    {
        if (m_nNextFeatureId == 0)
            m_nNextFeatureId = highestFeature.Value() + 1;
        if (m_nNextPointId == 0)
            m_nNextPointId = highestPoint.Value() + 1;
    }
    ApplyStoredFeatureFlags();
    // Features without points, removed below, hold none: the count stands.
    if (m_nPointCount == 0)
        m_nPointCount = points;
    std::vector<CUdfFeatureRecord*> pointsWithoutEnd;
    if (withoutPoints != 0 || withoutEnd != 0)
        SortReadFeatures(pointsWithoutEnd);
    if (m_nFormatLevel < 2 && !m_Features.empty())
        ProjectMessage(L"WARNING:\n\nThe records in this UDF file were created by an older version of the "
                       L"application.  Modification may make the file unreadable by that older version.\n",
                       MB_OK);
    EndPointFeatures(pointsWithoutEnd);
    m_Filter.SetTimeRange(m_FirstTime, m_LastTime);
    return TRUE;
}

void COrvaFieldDoc::ReadBlobRecord(CUdfBlobRecord* blob)
{
    switch (blob->GetKind())
    {
    case UDF_BLOB_RAW_MARK:
    {
        CString name;
        DWORD a = 0, b = 0, c = 0, d = 0;
        if (blob->GetKind7(name, a, b, c, d))
            m_RawDataMarks[CIdPair{c, d}] = std::make_pair(CFeatureId(a), CPointId(b));
        break;
    }
    case UDF_BLOB_QUALITY:
    case UDF_BLOB_QUALITY_EX:
    case UDF_BLOB_ACCURACY:
    {
        // Only the stored values are kept, filed under the point id they repeat; the read puts
        // them in order of their ids when it ends (Settle).
        CPointTag tag;
        if (CPointTag::FromBlob(*blob, tag))
            (blob->GetKind() == UDF_BLOB_ACCURACY ? m_Kind12Records : m_PointQuality).Add(tag);
        break;
    }
    case UDF_BLOB_FEATURE_LINK:
    {
        CFeatureChange link;
        if (blob->GetKind10(link))
            InsertFeatureChange(link);
        break;
    }
    case UDF_BLOB_FEATURE_FLAGS:
    {
        DWORD a = 0, b = 0;
        CString name;
        if (blob->GetKind13(a, b, name) && name.CompareNoCase(L"FeatureChanges") == 0)
            m_StoredFeatureFlags[CFeatureId(a)] = *blob;
        break;
    }
    default:
        break;
    }
}

void COrvaFieldDoc::ApplyStoredFeatureFlags()
{
    // Few features have stored flags: the flags look up their features, not the other way round.
    for (auto& entry : m_StoredFeatureFlags)
    {
        CUdfFeatureRecord* feature = FindFeature(entry.first);
        if (!feature)
            continue;
        DWORD a = 0, b = 0;
        CString name;
        if (entry.second.GetKind13(a, b, name))
            feature->AddStatusFlags(b);
    }
}

void COrvaFieldDoc::SortReadFeatures(std::vector<CUdfFeatureRecord*>& pointsWithoutEnd)
{
    // One pass over the features read: lists the line and area features still open and the point
    // features whose end record is missing, and looks for features without points.
    bool anyEmpty = false;
    for (const auto& entry : m_Features)
    {
        CUdfFeatureRecord* feature = entry.second;
        if (feature->m_Points.IsEmpty())
            anyEmpty = true;
        else if (!feature->m_pEndRecord)
        {
            if (feature->m_nKind == UDF_KIND_POINT)
                pointsWithoutEnd.push_back(feature);
            else
                m_OpenFeatures.push_back(feature);
        }
    }
    if (!anyEmpty)
        return;
    int removed = 0;
    bool again = true;
    while (again)
    {
        again = false;
        for (auto& entry : m_Features)
        {
            if (entry.second->m_Points.IsEmpty())
            {
                // A feature whose records could not be marked (said by the file) is found again
                // when the project is next opened; it leaves the model all the same.
                static_cast<void>(DeleteFeature(entry.second));
                ++removed;
                again = true;
                break;
            }
        }
    }
    if (removed > 0)
    {
        CString text;
        text.Format(
            L"UDF File integrity check:\nRemoved %d feature(s) from UDF file which had no point position "
            L"data.",
            removed);
        ProjectMessage(text, MB_OK | MB_ICONEXCLAMATION);
    }
}

void COrvaFieldDoc::EndPointFeatures(const std::vector<CUdfFeatureRecord*>& features)
{
    for (CUdfFeatureRecord* feature : features)
    {
        GetNextFeatureId();
        auto* end = new CUdfFeatureEndRecord;
        end->SetFeatureId(feature->GetId());
        // Not written (the file says so): the feature stays as the file has it.
        if (m_UdfFile.AppendRecord(end, 2))
            feature->m_pEndRecord = end;
        else
            delete end;
    }
}

CUdfFeatureRecord* COrvaFieldDoc::FindFeature(CFeatureId id) const
{
    auto it = m_Features.find(id);
    return it == m_Features.end() ? nullptr : it->second;
}

CUdfFeatureRecord* COrvaFieldDoc::FindFeatureOfPoint(const CUdfPointRecord* point) const
{
    return point ? FindFeature(point->GetFeatureId()) : nullptr;
}

CUdfFeatureRecord* COrvaFieldDoc::LookupFeatureOfPoint(const CUdfPointRecord* point) const
{
    return point ? FindFeatureOfPoint(point) : nullptr;
}

CFeatureType* COrvaFieldDoc::GetFeatureType(const CUdfFeatureRecord* feature, bool check) const
{
    if (!feature)
        return nullptr;
    CFeatureType* type = nullptr;
    if (!GetProjectApp().m_Features.Lookup(feature->m_strName, type) || !type)
        return nullptr;
    if (check && !type->IsCompatibleWith(feature))
        return nullptr;
    return type;
}

BOOL COrvaFieldDoc::GetFeaturePolyline(const CUdfFeatureRecord* feature, CPolyline& line) const
{
    if (!feature || feature->m_Points.IsEmpty())
        return FALSE;
    line.SetSize(0);
    bool ok = true;
    for (POSITION p = feature->m_Points.GetHeadPosition(); p;)
    {
        const CUdfPointRecord* point = feature->m_Points.GetNext(p);
        double x = point->m_dLongitude, y = point->m_dLatitude, z = 0.0;
        if (!ProjectHooks::LatLonToGrid(point->m_dLatitude, point->m_dLongitude, point->m_dHeight, x, y, z))
            ok = false;
        line.AddPoint(x, y);
    }
    if (feature->m_nKind == UDF_KIND_AREA)
        line.ClosePolygon();
    return ok ? TRUE : FALSE;
}

BOOL COrvaFieldDoc::GetFeatureNames(std::vector<CString>& names) const
{
    names.clear();
    for (const auto& entry : m_Features)
        if (std::find(names.begin(), names.end(), entry.second->m_strName) == names.end())
            names.push_back(entry.second->m_strName);
    return TRUE;
}

CUdfFeatureRecord* COrvaFieldDoc::HasFeatureNamed(const CString& name) const
{
    for (const auto& entry : m_Features)
        if (entry.second->m_strName == name)
            return entry.second;
    return nullptr;
}

BOOL COrvaFieldDoc::GetAttributeNames(const CString& featureName, std::vector<CString>& names) const
{
    names.clear();
    if (CUdfFeatureRecord* feature = HasFeatureNamed(featureName))
        for (POSITION p = feature->m_Attributes.GetHeadPosition(); p;)
            names.push_back(feature->m_Attributes.GetNext(p)->m_strName);
    return TRUE;
}

BOOL COrvaFieldDoc::GetAttributeTextWidths(const CString& featureName,
                                           std::map<std::wstring, CString>& widths) const
{
    widths.clear();
    std::map<std::wstring, int> best;
    for (const auto& entry : m_Features)
    {
        if (entry.second->m_strName != featureName)
            continue;
        for (POSITION p = entry.second->m_Attributes.GetHeadPosition(); p;)
        {
            const CUdfAttributeRecord* v = entry.second->m_Attributes.GetNext(p);
            if (v->m_nValueKind != UDF_VALUE_TEXT && v->m_nValueKind != UDF_VALUE_MENU &&
                v->m_nValueKind != UDF_VALUE_DATE)
                continue;
            const int length = v->GetValueText().GetLength();
            int& kept = best[std::wstring(static_cast<LPCTSTR>(v->m_strName))];
            if (length > kept)
            {
                kept = length;
                CString text;
                text.Format(L"%d", length);
                widths[std::wstring(static_cast<LPCTSTR>(v->m_strName))] = text;
            }
        }
    }
    return TRUE;
}

DWORD COrvaFieldDoc::GetFeatureEditFlags(const CUdfFeatureRecord* feature) const
{
    if (!feature)
        return 0;
    DWORD flags = 0;
    for (POSITION p = feature->m_Attributes.GetHeadPosition(); p;)
        flags |= feature->m_Attributes.GetNext(p)->m_nStatus;
    for (POSITION p = feature->m_Points.GetHeadPosition(); p;)
        flags |= feature->m_Points.GetNext(p)->m_nStatus;
    if (feature->m_pEndRecord && feature->m_pEndRecord->m_nStatus != 0)
        flags |= 8;
    auto it = m_FeatureChangeTable.find(feature->GetId());
    if (it != m_FeatureChangeTable.end())
        for (const CFeatureChange* link : *it->second)
            flags |= link->m_nFlags;
    return flags;
}

// ---------------------------------------------------------------------------------------------
// Ids and logging

namespace
{
// The largest feature id and point id of every record in the file, deleted ones included.
void ScanFileIds(CUdfFile& file, CFeatureId& maxFeature, CPointId& maxPoint)
{
    if (!file.IsOpen() || !file.SeekFirstRecord())
        return;
    for (;;)
    {
        LONGLONG position = 0;
        const CUdfOwner<CUdfRecord> owner = file.ReadRecord(position, false);
        const CUdfRecord* r = owner.get();
        if (!r)
            break;
        switch (r->m_nType)
        {
        case UDF_RECORD_FEATURE:
            maxFeature = std::max(maxFeature, static_cast<const CUdfFeatureRecord*>(r)->GetId());
            break;
        case UDF_RECORD_POINT:
            maxFeature = std::max(maxFeature, static_cast<const CUdfPointRecord*>(r)->GetFeatureId());
            maxPoint = std::max(maxPoint, static_cast<const CUdfPointRecord*>(r)->m_nPointId);
            break;
        case UDF_RECORD_FEATURE_END:
            maxFeature = std::max(maxFeature, static_cast<const CUdfFeatureEndRecord*>(r)->GetFeatureId());
            break;
        case UDF_RECORD_ATTRIBUTE:
            maxFeature = std::max(maxFeature, static_cast<const CUdfAttributeRecord*>(r)->GetFeatureId());
            break;
        default:
            break;
        }
    }
}
} // namespace

// The document gives out the ids: its counters are the one place where an id is made from a
// number, each one above every id the file holds.
CFeatureId COrvaFieldDoc::GetNextFeatureId()
{
    if (m_nNextFeatureId != 0)
        return CFeatureId(m_nNextFeatureId);
    CFeatureId m;
    CPointId points;
    if (!m_Features.empty())
        m = m_Features.rbegin()->first;
    ScanFileIds(m_UdfFile, m, points);
    m_nNextFeatureId = m.Value() + 1;
    // The same read gave the largest point id the file holds: the first point logged after an
    // open does not read the whole file a second time for it.
    if (m_nNextPointId == 0)
    {
        for (const auto& entry : m_Features)
            for (POSITION p = entry.second->m_Points.GetHeadPosition(); p;)
                points = std::max(points, entry.second->m_Points.GetNext(p)->m_nPointId);
        m_nNextPointId = points.Value() + 1;
    }
    return CFeatureId(m_nNextFeatureId);
}

CPointId COrvaFieldDoc::GetNextPointId()
{
    if (m_nNextPointId != 0)
        return CPointId(m_nNextPointId);
    CPointId m;
    CFeatureId features;
    for (const auto& entry : m_Features)
        for (POSITION p = entry.second->m_Points.GetHeadPosition(); p;)
            m = std::max(m, entry.second->m_Points.GetNext(p)->m_nPointId);
    // Ids of deleted points are taken too, so that an id is never given out again (quality
    // records of the deleted point would otherwise attach to the new one).
    ScanFileIds(m_UdfFile, features, m);
    m_nNextPointId = m.Value() + 1;
    // The same read gave the largest feature id the file holds (see GetNextFeatureId).
    if (m_nNextFeatureId == 0)
    {
        if (!m_Features.empty())
            features = std::max(features, m_Features.rbegin()->first);
        m_nNextFeatureId = features.Value() + 1;
    }
    return CPointId(m_nNextPointId);
}

std::uint32_t COrvaFieldDoc::GetPointCount()
{
    if (m_nPointCount != 0)
        return m_nPointCount;
    for (const auto& entry : m_Features)
        m_nPointCount += static_cast<std::uint32_t>(entry.second->m_Points.GetCount());
    return m_nPointCount;
}

CPointId COrvaFieldDoc::GetHighestPointId()
{
    const std::uint64_t key[2] = {CUdfPointList::Changes(), m_nFeatureSetChanges};
    if (key[0] == m_nHighestPointKey[0] && key[1] == m_nHighestPointKey[1])
        return m_nHighestPointId;
    CPointId highest;
    for (const auto& entry : m_Features)
        for (POSITION p = entry.second->m_Points.GetHeadPosition(); p;)
            highest = std::max(highest, entry.second->m_Points.GetNext(p)->m_nPointId);
    m_nHighestPointId = highest;
    m_nHighestPointKey[0] = key[0];
    m_nHighestPointKey[1] = key[1];
    return highest;
}

BOOL COrvaFieldDoc::AppendRecord(CUdfRecord* record, DWORD flags)
{
    return m_UdfFile.AppendRecord(record, flags) ? TRUE : FALSE;
}

// The appends below report a failed write through the project file ("Write Error") and change
// nothing else then.
BOOL COrvaFieldDoc::AppendFeature(CUdfFeatureRecord* feature, DWORD flags)
{
    if (!m_UdfFile.AppendRecord(feature, flags))
        return FALSE;
    IncrementNextFeatureId();
    return TRUE;
}

BOOL COrvaFieldDoc::AppendPoint(CUdfPointRecord* point)
{
    if (!m_UdfFile.AppendRecord(point, 2))
        return FALSE;
    IncrementNextPointId();
    ++m_nPointCount;
    m_pLastPoint = point;
    if (point->m_tTime > m_LastTime)
        m_LastTime = point->m_tTime;
    return TRUE;
}

BOOL COrvaFieldDoc::AppendRawDataMark(const CString& name, DWORD a, DWORD b, DWORD c, DWORD d)
{
    CUdfBlobRecord blob;
    blob.SetKind7(name, a, b, c, d);
    if (!m_UdfFile.AppendRecord(&blob, 2))
        return FALSE;
    // Filed as the project's read files it, so that this run's marks are there at once.
    ReadBlobRecord(&blob);
    return TRUE;
}

BOOL COrvaFieldDoc::EndFeature(CUdfFeatureRecord* feature)
{
    if (!feature || feature->m_pEndRecord || feature->IsDeleted())
        return FALSE;
    auto* end = new CUdfFeatureEndRecord;
    end->SetFeatureId(feature->GetId());
    // An end record that cannot be written (the file says so) leaves the feature open, as the file
    // has it.
    if (!m_UdfFile.AppendRecord(end, 2))
    {
        delete end;
        return FALSE;
    }
    feature->m_pEndRecord = end;
    auto it = std::find(m_OpenFeatures.begin(), m_OpenFeatures.end(), feature);
    if (it != m_OpenFeatures.end())
        m_OpenFeatures.erase(it);
    return TRUE;
}

BOOL COrvaFieldDoc::GetLogAnotherText(const CString& prefix, CString& text) const
{
    text = L"Log Another ";
    if ((m_RecentFeatures.empty() && m_OpenFeatures.empty()) || !GetProjectApp().m_bAskForAttributes)
        return FALSE;
    const CUdfFeatureRecord* feature =
        !m_RecentFeatures.empty() ? m_RecentFeatures.front() : m_OpenFeatures.front();
    if (feature->m_nKind == UDF_KIND_POINT || feature->m_pEndRecord)
        text = CString(L"Log Another ") + prefix + feature->m_strName;
    else
        text = CString(L"Add to ") + prefix + feature->m_strName;
    return TRUE;
}

namespace
{
// Cuts the data file back to the length it had before a logging step began, so that a failed
// write leaves only whole features in the file (a cut that fails is said, and the file is marked
// for repair).
void TruncateTo(CUdfFile& file, ULONGLONG length)
{
    [[maybe_unused]] const bool cut = file.TakeBackTo(length);
}
} // namespace

BOOL COrvaFieldDoc::AppendLoggedPoint(CLogFeature& logged, CUdfOwner<CUdfPointRecord> owned, bool flush)
{
    CUdfFeatureRecord* feature = logged.Get();
    CUdfPointRecord* point = owned.get();
    // A feature deleted while it was being logged (by a resident script's handler) takes no more
    // points, and is no log target.
    if (feature && feature->IsDeleted() && m_LogTarget.m_pFeature == feature)
        m_LogTarget.Clear();
    if (!feature || !point || !m_UdfFile.IsOpen() || feature->IsDeleted())
        return FALSE;
    // A feature that the holder still owns is new to the project; any other must be the
    // project's own.
    const bool newFeature = logged.IsNew();
    if (!newFeature && FindFeature(feature->GetId()) != feature)
        return FALSE;
    if (logged.MadeForAnotherProject(m_nProjectSerial))
        return FALSE;
    // A failed step is one message: the write's, with the cut back's failure when that fails too.
    CUdfOneMessage report(m_UdfFile);
    ULONGLONG start = 0;
    try
    {
        start = m_UdfFile.m_File.GetLength();
    }
    catch (CFileException* e)
    {
        e->Delete();
    }
    auto fail = [&]
    {
        TruncateTo(m_UdfFile, start);
        return FALSE;
    };
    // A new feature keeps the id it was made with, unless it has none or another feature took
    // that id since.
    CFeatureId featureId = feature->GetId();
    if (newFeature)
    {
        const CUdfFeatureRecord* holder = FindFeature(featureId);
        if (featureId.IsNone() || (holder && holder != feature))
            featureId = GetNextFeatureId();
    }
    point->SetFeatureId(featureId);
    point->m_nPointId = GetNextPointId();
    if (newFeature)
    {
        feature->SetId(featureId);
        if (!AppendRecord(feature, 2))
            return fail();
        // Automatic values are computed from the point as measured (before its offset).
        CProjectApp& app = GetProjectApp();
        for (POSITION p = feature->m_Attributes.GetHeadPosition(); p;)
        {
            CUdfAttributeRecord* value = feature->m_Attributes.GetNext(p);
            value->SetFeatureId(featureId);
            DWORD status = app.computeAutoValue ? app.computeAutoValue(value, feature, *point) : 0;
            if (!AppendRecord(value, status ? status : 2))
                return fail();
        }
    }
    if (!AppendRecord(point, 2))
        return fail();
    CUdfFeatureEndRecord* end = nullptr;
    if (feature->m_nKind == UDF_KIND_POINT && !feature->m_pEndRecord)
    {
        end = new CUdfFeatureEndRecord;
        end->SetFeatureId(featureId);
        if (!AppendRecord(end, 2))
        {
            delete end;
            return fail();
        }
    }
    if (flush && !m_UdfFile.Flush())
    {
        delete end;
        return fail();
    }

    // Written: the model takes the feature and the point. The filter shows what is logged.
    if (m_Filter.HasNameList() && !m_Filter.ContainsName(feature->m_strName))
        m_Filter.AddName(feature->m_strName);
    if (feature->m_nKind >= 1 && feature->m_nKind <= 3)
        m_Filter.m_nFlags |= 1u << (feature->m_nKind - 1);
    if (m_Filter.m_bEnabled && (m_Filter.m_nFlags & 0x20))
        m_Filter.SetEndTime(static_cast<std::uint32_t>(CTime::GetCurrentTime().GetTime() + 3600));
    if (newFeature)
    {
        m_Features[featureId] = logged.m_Made.release();
        ++m_nFeatureSetChanges;
        IncrementNextFeatureId();
        // The newest open line or area heads the list of open features.
        if (feature->m_nKind != UDF_KIND_POINT && !feature->m_pEndRecord)
            m_OpenFeatures.push_front(feature);
    }
    IncrementNextPointId();
    GetPointCount(); // the cached count, taken before the point joins its feature
    ++m_nPointCount;
    m_pLastPoint = point;
    m_LastTime = std::max(m_LastTime, point->m_tTime);
    // Taken before the offset is applied below and forgotten.
    const bool atReceiver = IsReceiverQuality(point->m_nQuality) && point->m_nOffsetFlag != 1;
    if (point->m_nOffsetFlag == 1)
    {
        // The stored record keeps the offset as measured, for the next read to apply. In memory the
        // point moves to its final place and forgets the offset, as the read does, so that a later
        // in-place rewrite (relocation, re-ordering, an edit) stores the final place without it.
        CProjectApp& app = GetProjectApp();
        double lat = point->m_dLatitude, lon = point->m_dLongitude, h = point->m_dHeight;
        if (app.sideshot && app.sideshot(lat, lon, h, point->m_dOffsetBearing, point->m_dOffsetDistance))
        {
            point->m_dLatitude = lat;
            point->m_dLongitude = lon;
            point->m_dHeight = h;
            point->m_dOffsetBearing = point->m_dOffsetDistance = 0.0;
            point->m_nOffsetFlag = 0;
        }
    }
    feature->m_Points.AddTail(owned.release());
    if (end)
        feature->m_pEndRecord = end;
    // Records a listener deletes are retired, not freed, until idle: the flag is cleared safely.
    point->m_bLoggedAtReceiver = atReceiver;
    if (newFeature)
        UpdateAll(HINT_FEATURE_CHANGED, reinterpret_cast<LPARAM>(feature));
    else
        UpdateAll(HINT_POINT_ADDED, reinterpret_cast<LPARAM>(point));
    point->m_bLoggedAtReceiver = false;
    return TRUE;
}

bool COrvaFieldDoc::AppendWholeFeature(CUdfFeatureRecord* feature)
{
    if (!feature || !m_UdfFile.IsOpen())
        return false;
    // A failed step is one message: the write's, with the cut back's failure when that fails too.
    CUdfOneMessage report(m_UdfFile);
    ULONGLONG start = 0;
    try
    {
        start = m_UdfFile.m_File.GetLength();
    }
    catch (CFileException* e)
    {
        e->Delete();
        return false;
    }
    bool written = AppendRecord(feature, 2) != FALSE;
    for (POSITION p = feature->m_Attributes.GetHeadPosition(); p && written;)
    {
        CUdfAttributeRecord* value = feature->m_Attributes.GetNext(p);
        value->SetFeatureId(feature->GetId());
        written = AppendRecord(value, 2) != FALSE;
    }
    for (POSITION p = feature->m_Points.GetHeadPosition(); p && written;)
        written = AppendRecord(feature->m_Points.GetNext(p), 2) != FALSE;
    if (!written)
        TruncateTo(m_UdfFile, start);
    return written;
}

BOOL COrvaFieldDoc::LogPosition(CLogFeature& feature, CUdfOwner<CUdfPointRecord> point, bool flush)
{
    if (!AppendLoggedPoint(feature, std::move(point), flush))
        return FALSE;
    // The last point of a series makes its feature the most recent one, unless a listener told of
    // the point deleted the feature.
    if (flush && !feature->IsDeleted())
        RememberLoggedFeature(feature.Get());
    return TRUE;
}

CUdfFeatureRecord* COrvaFieldDoc::GetLastLoggedFeature() const
{
    return m_nLastLoggedId.IsNone() ? nullptr : FindFeature(m_nLastLoggedId);
}

void COrvaFieldDoc::SetLastLoggedFeature(const CUdfFeatureRecord* feature)
{
    m_nLastLoggedId = feature && !feature->IsDeleted() && FindFeature(feature->GetId()) == feature
                          ? feature->GetId()
                          : CFeatureId();
}

CSavedLogTarget COrvaFieldDoc::SaveLogTarget() const
{
    CSavedLogTarget saved;
    saved.m_nMode = m_LogTarget.m_nMode;
    saved.m_bFeature = m_LogTarget.m_pFeature != nullptr;
    if (m_LogTarget.m_pFeature)
        saved.m_nFeatureId = m_LogTarget.m_pFeature->GetId();
    saved.m_bFeatureType = m_LogTarget.m_pFeatureType != nullptr;
    if (m_LogTarget.m_pFeatureType)
        saved.m_strFeatureType = m_LogTarget.m_pFeatureType->m_strName;
    saved.m_nProject = m_nProjectSerial;
    return saved;
}

void COrvaFieldDoc::RestoreLogTarget(const CSavedLogTarget& saved)
{
    // Another project opened meanwhile, or the feature deleted: the target is as the document
    // leaves it then, with nothing chosen.
    CUdfFeatureRecord* feature = saved.m_bFeature ? FindFeature(saved.m_nFeatureId) : nullptr;
    if (saved.m_nProject != m_nProjectSerial || (saved.m_bFeature && (!feature || feature->IsDeleted())))
    {
        m_LogTarget.Clear();
        return;
    }
    CFeatureType* type = nullptr;
    if (saved.m_bFeatureType && !GetProjectApp().m_Features.Lookup(saved.m_strFeatureType, type))
        type = nullptr;
    m_LogTarget.m_nMode = saved.m_nMode;
    m_LogTarget.m_pFeature = feature;
    m_LogTarget.m_pFeatureType = type;
}

void COrvaFieldDoc::RememberLoggedFeature(CUdfFeatureRecord* feature)
{
    if (!feature || feature->IsDeleted())
        return;
    // The list steps of AddRecentRecordByType and SetLastLoggedRecord, on this document: a feature
    // of the library heads the recent list (20 names, each once); a line or area heads the open
    // features.
    CFeatureType* type = nullptr;
    if (GetProjectApp().m_Features.Lookup(feature->m_strName, type) && type)
        PushRecentFeature(m_RecentFeatures, feature);
    if (feature->m_nKind == UDF_KIND_POINT)
        return;
    PushOpenFeature(m_OpenFeatures, feature);
}
