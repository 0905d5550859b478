/*
 * Writes the selected features of the open project to files, leaving the format itself to virtual
 * steps that a concrete exporter overrides. Export makes one file per group of like point features
 * and one per other feature; ExportToOneFile puts the whole selection into a single file. Both run
 * PrepareFile, BeginFile, WriteHeader, WriteFeature and EndFile in that order on m_pFile, and
 * CloseFile then commits the result. The selection, folder, extension and file object must be set
 * beforehand. m_Files lists the paths written, and each failure or cancel path takes the
 * unfinished one off again. The remaining methods turn positions, attribute values and units into
 * the form that is exported.
 */
#include "export/CExporter.h"

#include "coordsys/ConvertUnits.h"
#include "coordsys/GeodeticTransform.h"
#include "export/CExportDialogs.h"
#include "foundation/CLongOperationProgress.h"
#include "foundation/FileHelpers.h"
#include "foundation/FoundationServices.h"
#include "foundation/MessageDialogs.h"
#include "project/COrvaFieldDoc.h"
#include "res/ExportRes.h"
#include "res/FoundationRes.h"
#include "res/OrvaResources.h"
#include "ui/WinApp.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>

namespace
{
const UINT kYesNoCancelQuestion = 0x23;
const UINT kYesNoQuestion = 0x24;
// The title and text of an export's progress display.
const wchar_t kExportProgress[] = L"Exporting files...";

// The resource text must hold exactly one string placeholder, because the value is passed as a raw
// pointer through variable arguments.
CString Formatted(UINT id, const CString& value)
{
    CString text;
    text.Format(LoadResString(id).GetString(), value.GetString());
    return text;
}

// The layout key of a feature: its attribute names and kinds in order.
std::wstring LayoutKey(const CUdfFeatureRecord* f)
{
    // The two control characters separate name from kind and one attribute from the next, so
    // neighbouring names cannot run together. An attribute "Size" of kind 2 adds "Size", \x1, "2",
    // \x2. The order of the attributes counts; a feature without attributes has an empty key.
    std::wstring key;
    for (POSITION p = f->m_Attributes.GetHeadPosition(); p;)
    {
        const CUdfAttributeRecord* a = f->m_Attributes.GetNext(p);
        key += a->m_strName.GetString();
        key += L'\x1';
        key += static_cast<wchar_t>(L'0' + a->m_nValueKind);
        key += L'\x2';
    }
    return key;
}
} // namespace

CString CFeatureLayout::GetName() const
{
    // The first layout of a feature name keeps the plain name; later ones are numbered, so index 1
    // of "Tree" gives "Tree_1".
    if (m_nIndex == 0)
        return m_strFeatureName;
    CString name;
    name.Format(L"%s_%d", m_strFeatureName.GetString(), m_nIndex);
    return name;
}

int GetPointCount(const CUdfFeatureRecord* feature)
{
    return feature ? static_cast<int>(feature->m_Points.GetCount()) : 0;
}

// The coordinate mode and distance unit are read once here, so a later change of the display
// settings does not reach an exporter that already exists.
CExporter::CExporter(IExportShell& shell) : m_Shell(shell)
{
    EnsureExportResources();
    const CDisplaySettings display = FoundationServices().GetDisplaySettings();
    m_nCoordFormat = display.nCoordinateMode;
    m_nDistanceUnit = display.nDistanceUnit;
}

CExporter::~CExporter() = default;

COrvaFieldDoc* CExporter::GetDocument() const
{
    return m_Shell.GetDocument();
}

// The export walks the selection flags up to the last feature id; it needs neither count.
void CExporter::SetSelection(BYTE* selection, int /*featureCount*/, int /*selectedCount*/, int lastFeatureId)
{
    // Only the pointer is kept. The caller's array must outlive the export and hold lastFeatureId
    // + 1 bytes, since it is indexed by feature id.
    m_pSelection = selection;
    m_nLastFeatureId = lastFeatureId;
}

void CExporter::SetFileOptions(bool prompt, bool overwrite)
{
    m_bPrompt = prompt;
    m_bOverwrite = overwrite;
}

bool CExporter::IsSelected(std::uint32_t id) const
{
    // The sign test has to come before the cast: a last id of -1 would turn into 4294967295 and
    // let every id through to the array.
    return m_pSelection && m_nLastFeatureId >= 0 && id <= static_cast<std::uint32_t>(m_nLastFeatureId) &&
           m_pSelection[id] != 0;
}

// Null means "not to be exported", whether the id is unselected, no document is open or the lookup
// finds nothing. Both export loops walk all ids and rely on this to pass over gaps.
CUdfFeatureRecord* CExporter::SelectedFeature(std::uint32_t id) const
{
    COrvaFieldDoc* doc = GetDocument();
    if (!doc || !IsSelected(id))
        return nullptr;
    return doc->FindFeature(CFeatureId(id));
}

bool CExporter::OpenFile(const CString& path)
{
    return m_pFile && m_pFile->Open(path, m_nOpenFlags | 0x1002);
}

void CExporter::CloseFile()
{
    if (!m_pFile || !m_pFile->IsOpen())
        return;
    // With a projection callback the data file and its projection file take their names as one
    // set, so a failure leaves neither behind. ProjectionOf runs only after the data file is
    // complete, when ConvertPosition has already recorded the automatic zone.
    if (!m_WriteProjection)
        m_pFile->Commit();
    else
        CExportFile::CommitSet({m_pFile.get()}, [this] { return ProjectionOf(m_pFile->GetPath()); });
}

std::vector<std::pair<CString, CString>> CExporter::ProjectionOf(const CString& file)
{
    CString temporary;
    // An empty list is not an error: the data file is then committed alone. Otherwise the callback
    // has written a complete temporary file, which the set commit renames or removes.
    if (!m_WriteProjection || !m_WriteProjection(file, temporary) || temporary.IsEmpty())
        return {};
    return {{temporary, ChangeFileExtension(file, L"PRJ")}};
}

void CExporter::AbortFile()
{
    if (m_pFile)
        m_pFile->Abort();
}

// This and the following steps succeed by default, so an exporter overrides only those its format
// needs. A false result makes the export drop the current file and return false.
bool CExporter::PrepareFile(const std::vector<CUdfFeatureRecord*>&)
{
    return true;
}

bool CExporter::BeginFile(CExportFile*)
{
    return true;
}

bool CExporter::WriteHeader(CUdfFeatureRecord*, CExportFile*)
{
    return true;
}

bool CExporter::EndFile(CExportFile*)
{
    return true;
}

// Export calls this after EndFile; ExportToOneFile finishes with EndFile alone.
bool CExporter::Finish(CExportFile*)
{
    return true;
}

// Only the file name comes back from the dialog; the other fields are for display. On cancel the
// prompt is left unchanged and Export ends.
bool CExporter::PromptFileName(CExportFileNamePrompt& prompt)
{
    CExportFileNameDlg dlg(nullptr);
    dlg.m_FileName = prompt.strFileName;
    dlg.m_FeatureName = prompt.strFeatureName;
    dlg.m_LastPoint = prompt.strLastPoint;
    dlg.m_PointCount = prompt.strPointCount;
    dlg.m_Suffix = prompt.strSuffix;
    dlg.m_FeatureType = prompt.strFeatureType;
    if (dlg.DoModal() != IDOK)
        return false;
    prompt.strFileName = dlg.m_FileName;
    return true;
}

void CExporter::ReportWriteError(CFileException* e)
{
    // Both exports come here from their catch blocks, and the exception is deleted here, so the
    // caller must not touch it afterwards. The path is removed from m_Files only if it is the last
    // entry, which keeps the files finished earlier on the list.
    CString path = m_pFile ? m_pFile->GetPath() : CString();
    AbortFile();
    if (e)
        e->Delete();
    if (!m_Files.empty() && m_Files.back() == path)
        m_Files.pop_back();
    ShowMessage(L"Write Error\n" + path, 0x30);
    m_bWriteErrorTold = true;
}

// Returns true when the file may be written. On false, stop tells whether the whole export ends
// with the value in result, or only this file is skipped. In a grouped export No skips the file
// and Cancel stops; for a single file No stops as well. Both answers leave result true; only a
// failed existence check makes it false.
bool CExporter::AskOverwrite(const CString& path, bool grouped, bool& stop, bool& result)
{
    stop = false;
    result = true;
    if (m_bOverwrite)
        return true;
    bool exists = false;
    try
    {
        exists = FileExists(path);
    }
    catch (CFileException* e)
    {
        e->Delete();
        ShowMessage(Formatted(IDS_EXPORT_OPEN_ERROR, path), 0);
        stop = true;
        result = false;
        return false;
    }
    if (!exists)
        return true;
    CString text = Formatted(IDS_OVERWRITE_FILE, path);
    if (grouped)
        text += L"\n\n" + LoadResString(IDS_CANCEL_ALL_EXPORTS);
    const int answer = ShowMessage(text, grouped ? kYesNoCancelQuestion : kYesNoQuestion);
    if (answer == IDYES)
        return true;
    if (!grouped || answer == IDCANCEL)
        stop = true;
    return false;
}

// Works in two passes over the ids. The first sorts the selected features into groups by name,
// attribute layout and, if the exporter asks for it, kind. The second makes a file at the first id
// not yet done: a point feature takes its whole group along, any other feature gets a file of its
// own. Cancelling returns true and keeps the files already finished; a failed step or a write
// error returns false.
bool CExporter::Export()
{
    m_nAutoZone = 0;
    m_Files.clear();
    m_nFileCount = 0;
    m_nTotalPoints = 0;
    if (!m_pFile)
        return false;
    COrvaFieldDoc* doc = GetDocument();
    if (!doc)
        return false;
    CString folder = m_strFolder;
    // The folder has to end in a backslash because the file name is appended directly; an empty
    // folder becomes the root.
    if (folder != L"\\" && (folder.IsEmpty() || folder[folder.GetLength() - 1] != L'\\'))
        folder += L"\\";

    std::vector<BYTE> done;
    try
    {
        // One slot more than the last id, so ids index the array directly; slot 0 stays unused
        // because ids start at 1.
        done.assign(static_cast<size_t>(std::max(m_nLastFeatureId, 0)) + 1, 0);
    }
    catch (const std::bad_alloc&)
    {
        ShowMessage(LoadResString(IDS_EXPORT_NO_MEMORY), 0);
        return false;
    }

    // With the project title "North", the feature "Tree" and the extension ".txt", the first file
    // is North_Tree000.txt. The extension must bring its own dot.
    const CString baseName = GetFileTitleFromPath(m_Shell.GetProjectPath()) + L"_";

    // The members of each group in id order, so that the grouping walks each group once instead
    // of every later id for every group.
    struct GroupKey
    {
        std::wstring name;
        std::wstring layout;
        int kind;
        // Compares name, then layout, then kind, as the map needs a consistent order. Exporters
        // that do not group by kind get 0 there, so features differing only in kind share a key.
        bool operator<(const GroupKey& o) const
        {
            if (name != o.name)
                return name < o.name;
            if (layout != o.layout)
                return layout < o.layout;
            return kind < o.kind;
        }
    };
    std::map<GroupKey, std::vector<std::uint32_t>> groups;
    // Points from each id to its group's member list. The pointers stay valid while groups are
    // added, because a std::map does not move its elements on insertion.
    std::vector<const std::vector<std::uint32_t>*> groupOf(done.size(), nullptr);
    ULONGLONG selectedPoints = 0, pointsPassed = 0;
    for (int id = 1; id <= m_nLastFeatureId; ++id)
    {
        CUdfFeatureRecord* f = SelectedFeature(static_cast<std::uint32_t>(id));
        if (!f)
            continue;
        selectedPoints += static_cast<ULONGLONG>(GetPointCount(f));
        GroupKey key{f->m_strName.GetString(), LayoutKey(f), GroupsByKind() ? f->m_nKind : 0};
        auto& members = groups[key];
        members.push_back(static_cast<std::uint32_t>(id));
        groupOf[static_cast<size_t>(id)] = &members;
    }

    // The sample is the first feature that used a file name; the counter is the last number given
    // out for that name.
    struct NameCounter
    {
        CString name;
        CUdfFeatureRecord* sample;
        int counter;
    };
    std::list<NameCounter> counters;
    // A large export shows how far it has come; Cancel drops the file being written (the files
    // finished before it stay whole) and ends the export.
    CLongOperationProgress progress(kExportProgress, kExportProgress);

    for (int i = 1; i <= m_nLastFeatureId; ++i)
    {
        CUdfFeatureRecord* feature = SelectedFeature(static_cast<std::uint32_t>(i));
        if (!feature || done[static_cast<size_t>(i)])
            continue;
        CString name = baseName + feature->m_strName;
        ReplaceInvalidFileNameChars(name, L"_");

        const bool pointKind = IsPointKind(feature->m_nKind);
        // Three line features "Fence" show the numbering: the first finds no counter, keeps 0 and
        // registers the name, giving "000"; the second raises the counter to 1 for "001"; the
        // third gets "002".
        int sequence = 0;
        for (NameCounter& c : counters)
        {
            // Names are compared as the device compares file names (ignoring case), so that
            // "Tree" and "tree" do not write one file.
            if (c.name.CompareNoCase(name) != 0)
                continue;
            // Only the counter's own group passes over it. Other feature names that clean to the
            // same file name ("Tree?" and "Tree*"), and a point feature after a line of the same
            // name and layout, get the next number instead of another group's file.
            if (feature->m_strName == c.sample->m_strName && feature->HasSameAttributes(c.sample) &&
                pointKind && IsPointKind(c.sample->m_nKind) &&
                (!GroupsByKind() || c.sample->m_nKind == feature->m_nKind))
                continue;
            sequence = ++c.counter;
        }
        if (sequence == 0)
            counters.push_back({name, feature, 0});
        CString suffix;
        suffix.Format(L"%03d", sequence);

        if (m_bPrompt)
        {
            CExportFileNamePrompt prompt;
            prompt.strFileName = name + suffix;
            prompt.strFeatureName = feature->m_strName;
            // The last point and the point count describe one feature, so they are left blank for
            // a point kind, whose file may hold many.
            if (!pointKind)
            {
                if (!feature->m_Points.IsEmpty())
                    prompt.strLastPoint = feature->m_Points.GetTail()->m_strName;
                prompt.strPointCount.Format(L"%d", GetPointCount(feature));
            }
            prompt.strSuffix = m_strExtension;
            prompt.strFeatureType = feature->GetKindName();
            if (!PromptFileName(prompt))
                return true;
            // The name from the prompt replaces the generated one completely, so the number is
            // dropped; only the folder and the extension are added.
            name = prompt.strFileName;
            suffix.Empty();
        }

        const CString path = folder + name + suffix + m_strExtension;
        bool stop = false, result = true;
        const bool proceed = AskOverwrite(path, true, stop, result);
        if (stop)
            return result;

        // Every feature of this file is done, written or skipped.
        std::vector<CUdfFeatureRecord*> members;
        // If trees 3, 7 and 9 form a group, all three are taken when the loop reaches 3, and 7 and
        // 9 are passed over later. This happens before the proceed test, so refusing to overwrite
        // also skips the whole group and does not ask again for each member.
        if (pointKind)
        {
            for (std::uint32_t j : *groupOf[static_cast<size_t>(i)])
                if (!done[j])
                {
                    done[j] = 1;
                    members.push_back(doc->FindFeature(CFeatureId(j)));
                }
        }
        else
        {
            done[static_cast<size_t>(i)] = 1;
            members.push_back(feature);
        }
        if (!proceed)
            continue;

        if (!OpenFile(path))
        {
            ShowMessage(Formatted(IDS_EXPORT_CREATE_ERROR, path), 0);
            return true;
        }
        // Listed before anything is written, so every exit below that drops the file must also
        // take its path off again.
        m_Files.push_back(path);
        CWaitCursor wait;
        try
        {
            // PrepareFile sees all members before the first byte is written; BeginFile then gets
            // the open file.
            if (!PrepareFile(members) || !BeginFile(m_pFile.get()))
            {
                AbortFile();
                m_Files.pop_back();
                return false;
            }
            m_nPointsInFile = 0;
            bool headerWritten = false;
            for (CUdfFeatureRecord* member : members)
            {
                // Reports the points of the members already handled, not of the one about to be
                // written. A true result means Cancel.
                if (progress.Step(pointsPassed, selectedPoints))
                {
                    AbortFile();
                    m_Files.pop_back();
                    return true;
                }
                pointsPassed += static_cast<ULONGLONG>(GetPointCount(member));
                // A header that could not be written fails the file as a feature does.
                bool headed = true;
                if (WritesHeaderPerFeature() || !headerWritten)
                {
                    headed = WriteHeader(member, m_pFile.get());
                    headerWritten = true;
                }
                // The result is the number of points written, or a negative value on failure. 0 is
                // a success and does not end the export.
                const int n = headed ? WriteFeature(member, m_pFile.get()) : -1;
                if (n < 0)
                {
                    AbortFile();
                    m_Files.pop_back();
                    return false;
                }
                m_nPointsInFile += n;
            }
            if (!EndFile(m_pFile.get()) || !Finish(m_pFile.get()))
            {
                AbortFile();
                m_Files.pop_back();
                return false;
            }
            // Stays inside the try block because the commit can still throw, for example on a full
            // card. The totals below therefore count only files that have their final name.
            CloseFile();
        }
        catch (CFileException* e)
        {
            // Said with the file's name; the files written before it stay.
            ReportWriteError(e);
            return false;
        }
        ++m_nFileCount;
        m_nTotalPoints += m_nPointsInFile;
    }
    return true;
}

// Collects the selection first, then derives layouts and extents from it if the exporter wants
// them, and only then starts writing, so both are complete when PrepareFile and BeginFile run. The
// temporary file is opened before this, and an older file of the same name stays until CloseFile
// commits.
bool CExporter::ExportToOneFile()
{
    m_nAutoZone = 0;
    m_Files.clear();
    m_nFileCount = 0;
    m_nTotalPoints = 0;
    if (!m_pFile)
        return false;
    COrvaFieldDoc* doc = GetDocument();
    if (!doc)
        return false;
    CString path = m_strFolder == L"\\" ? L"\\" + m_strFileName : m_strFolder + L"\\" + m_strFileName;
    CollapseDoubleBackslashes(path);
    // The extension is added only when the name does not end in it yet: with ".dxf", "plan"
    // becomes "plan.dxf" and "plan.dxf" is kept.
    if (path.GetLength() < m_strExtension.GetLength() ||
        path.Right(m_strExtension.GetLength()) != m_strExtension)
        path += m_strExtension;

    bool stop = false, result = true;
    if (!AskOverwrite(path, false, stop, result))
        return result;

    if (!m_pFile->Open(path, m_nOpenFlags | 0x1001))
    {
        ShowMessage(Formatted(IDS_EXPORT_CREATE_ERROR, path), 0);
        return true;
    }
    m_Files.push_back(path);
    CWaitCursor wait;

    std::vector<CUdfFeatureRecord*> selected;
    // Here the points are counted in advance, as the total for the progress display. Export
    // instead adds up what WriteFeature returns.
    m_nPointsInFile = 0;
    for (int id = 1; id <= m_nLastFeatureId; ++id)
        if (CUdfFeatureRecord* f = SelectedFeature(static_cast<std::uint32_t>(id)))
        {
            selected.push_back(f);
            m_nPointsInFile += GetPointCount(f);
        }

    if (UsesFeatureLayouts())
    {
        m_Layouts.clear();
        // Maps a feature id to its index in m_Layouts; -1 marks ids that are not part of this
        // export.
        m_LayoutOfFeature.assign(static_cast<size_t>(std::max(m_nLastFeatureId, 0)) + 1, -1);
        for (CUdfFeatureRecord* f : selected)
        {
            // Counts the other layouts already known under the same feature name, which becomes
            // the index of a new one. Trees with attributes A, then B, then A again give "Tree"
            // with index 0, "Tree_1" with index 1, and the third reuses the first layout.
            int counter = 0;
            int found = -1;
            for (size_t k = 0; k < m_Layouts.size(); ++k)
            {
                if (m_Layouts[k].m_strFeatureName != f->m_strName)
                    continue;
                if (f->HasSameAttributes(m_Layouts[k].m_pSample))
                {
                    found = static_cast<int>(k);
                    break;
                }
                ++counter;
            }
            if (found < 0)
            {
                m_Layouts.push_back({f, f->m_strName, counter});
                found = static_cast<int>(m_Layouts.size()) - 1;
            }
            m_LayoutOfFeature[f->GetId().Value()] = found;
        }
    }
    if (UsesExtents())
    {
        m_Extents.Reset();
        CBoundingBox work;
        for (CUdfFeatureRecord* f : selected)
            if (GetFeatureExtents(work, f))
                m_Extents.Include(work);
    }

    // A large export shows how far it has come; Cancel drops the file (an older file of its name
    // stays as it was) and ends the export.
    CLongOperationProgress progress(kExportProgress, kExportProgress);
    try
    {
        bool ok = PrepareFile(selected) && BeginFile(m_pFile.get());
        ULONGLONG pointsPassed = 0;
        for (size_t k = 0; ok && k < selected.size(); ++k)
        {
            if (progress.Step(pointsPassed, static_cast<ULONGLONG>(m_nPointsInFile)))
            {
                // A cancelled export returns true like a finished one; the empty m_Files and a
                // file count of 0 tell them apart.
                AbortFile();
                m_Files.clear();
                m_nPointsInFile = 0;
                return true;
            }
            pointsPassed += static_cast<ULONGLONG>(GetPointCount(selected[k]));
            // The header step runs for every feature here, whatever WritesHeaderPerFeature says,
            // and a failed header keeps WriteFeature from being called.
            ok = WriteHeader(selected[k], m_pFile.get()) && WriteFeature(selected[k], m_pFile.get()) >= 0;
        }
        ok = ok && EndFile(m_pFile.get());
        if (!ok)
        {
            AbortFile();
            m_Files.clear();
            return false;
        }
        CloseFile();
    }
    catch (CFileException* e)
    {
        // Said with the file's name: the export wrote nothing.
        ReportWriteError(e);
        m_Files.clear();
        return false;
    }
    m_nFileCount = 1;
    m_nTotalPoints = m_nPointsInFile;
    return true;
}

// Takes latitude and longitude in radians and the height in metres. x is the longitude or easting,
// y the latitude or northing. Returns false for a failed grid conversion or a coordinate mode
// other than 0 and 1, and then the outputs are not set.
bool CExporter::ConvertPosition(double lat, double lon, double height, double& x, double& y, double& z) const
{
    if (m_nCoordFormat == 0)
    {
        // Radians to degrees: a longitude of pi / 2 gives x = 90. Only the height follows the
        // display unit in this mode.
        x = lon * 180.0 / M_PI;
        y = lat * 180.0 / M_PI;
        z = MetersToDisplayUnits(height, m_nDistanceUnit);
        return true;
    }
    if (m_nCoordFormat == 1)
    {
        double e = 0, n = 0, h = 0;
        if (!LatLonToGrid(lat, lon, height, e, n, h, true))
            return false;
        // The zone that the automatic UTM setting chose for this position (signed: south
        // negative); the projection file of the export names it.
        m_nAutoZone = AutoUtmZone;
        // Grid values are in the zone's unit (US feet in a State Plane 1927 zone); the export
        // writes the display unit, as its projection file says.
        x = MetersToDisplayUnits(GridToMetres(e), m_nDistanceUnit);
        y = MetersToDisplayUnits(GridToMetres(n), m_nDistanceUnit);
        // The height skips GridToMetres, unlike the easting and northing: it is taken as metres
        // already.
        z = MetersToDisplayUnits(h, m_nDistanceUnit);
        return true;
    }
    return false;
}

bool CExporter::GetFeatureExtents(CBoundingBox& box, const CUdfFeatureRecord* feature) const
{
    double low = 0, high = 0;
    return GetFeatureExtents(box, low, high, feature);
}

bool CExporter::GetFeatureExtents(CBoundingBox& box, double& lowZ, double& highZ,
                                  const CUdfFeatureRecord* feature) const
{
    // Start values that any real height replaces. A feature without points returns true with lowZ
    // above highZ, so a caller using the heights must allow for that. The box is only widened,
    // never cleared, for an existing feature, so several calls can gather into one box. The first
    // position that does not convert ends the walk with false and leaves the results partial.
    lowZ = DBL_MAX;
    highZ = -DBL_MAX;
    if (!feature)
    {
        box.Reset();
        return false;
    }
    for (POSITION p = feature->m_Points.GetHeadPosition(); p;)
    {
        const CUdfPointRecord* pt = feature->m_Points.GetNext(p);
        double x, y, z;
        if (!ConvertPosition(pt->m_dLatitude, pt->m_dLongitude, pt->m_dHeight, x, y, z))
            return false;
        box.Include(CPoint2D(x, y));
        lowZ = std::min(lowZ, z);
        highZ = std::max(highZ, z);
    }
    return true;
}

// Finds the fewest decimals, from minDecimals up, whose text reads back as exactly the same
// double. For 1.23 and a minimum of 1, "1.2" fails and "1.23" matches, so the result is 2. A value
// such as 1/3 matches nowhere and ends at the limit of 15.
int CExporter::StoredDecimals(double value, int minDecimals)
{
    const int kMost = 15;
    int d = std::clamp(minDecimals, 0, kMost);
    // Must come before the loop: NaN equals nothing, not even itself, and would always run to the
    // limit.
    if (!std::isfinite(value))
        return d;
    for (; d < kMost; ++d)
    {
        // Large enough for the longest case: a sign, 309 digits before the point, the point and 14
        // decimals.
        char text[400];
        std::snprintf(text, sizeof text, "%.*f", d, value);
        if (std::strtod(text, nullptr) == value)
            break;
    }
    return d;
}

CString CExporter::AttributeText(const CUdfAttributeRecord* value)
{
    if (!value)
        return CString();
    // Only numbers are formatted here, with the attribute's own decimals as the minimum, so digits
    // stored beyond them are not rounded away. A missing value gives an empty text.
    if (value->m_nValueKind != UDF_VALUE_NUMBER)
        return value->GetValueText(true);
    CString text;
    text.Format(L"%.*f", StoredDecimals(value->m_dValue, value->m_nDecimals), value->m_dValue);
    return text;
}

CString CExporter::UnitName(int unit)
{
    // The position in the table is the unit's code, so the order must not change, and a new unit
    // needs both an entry and a wider range test. An unknown code gives an empty name, which
    // GetMetadataText takes as failure.
    static const UINT ids[] = {IDS_UNIT_METERS,   IDS_UNIT_FEET_US,    IDS_UNIT_FEET_INTL,
                               IDS_UNIT_CHAINS,   IDS_UNIT_KILOMETERS, IDS_UNIT_MILES_INTL,
                               IDS_UNIT_MILES_US, IDS_UNIT_NAUTICAL};
    if (unit < 0 || unit > 7)
        return CString();
    return LoadResString(ids[unit]);
}

bool CExporter::GetMetadataText(CString& text, bool withProjection) const
{
    // An unknown unit or coordinate mode returns false before text is assigned, so the caller's
    // string keeps its old content.
    const CString unit = UnitName(m_nDistanceUnit);
    if (unit.IsEmpty())
        return false;
    CString coord;
    if (m_nCoordFormat == 0)
        coord = LoadResString(IDS_DEGREES_WGS84);
    else if (m_nCoordFormat == 1)
        coord = LoadResString(IDS_NORTHING_EASTING);
    else
        return false;
    const CString version = m_Shell.GetProgramVersion();
    if (withProjection)
    {
        CString tail;
        // The resource text takes three strings in this order: coordinate system, coordinate kind,
        // distance unit. A translated text has to keep that order, since the arguments are matched
        // by position.
        tail.Format(LoadResString(IDS_EXPORT_DESCRIPTION).GetString(),
                    m_Shell.GetCoordSysDescription().GetString(), coord.GetString(), unit.GetString());
        text = L"ORVA Varira " + LoadResString(IDS_VERSION) + version + L", by Brackenholt. " + tail;
    }
    else
    {
        // Every distance unit has a name here, so that a DXF export in kilometres or miles is
        // described instead of failing.
        text = L"ORVA Varira Version " + version + L", by Brackenholt. Projection: Not Available, Coord: " +
               coord + L", Distance: " + unit;
    }
    return true;
}
