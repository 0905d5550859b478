// The post-processing update: logged points take the positions that office software computed
// from the raw-data log. A point whose stored record cannot be rewritten keeps its old position
// in memory too and is not counted; a backup the user asked for must succeed before any point is
// changed.
#include "shell/PostProcessing.h"

#include "foundation/MessageDialogs.h"

#include "shell/COrvaFieldApp.h"
#include "shell/SettingsPageHelpers.h"

#include "foundation/CFileDialogCE2.h"
#include "foundation/FileHelpers.h"
#include "geometry/CTextFile.h"
#include "project/COrvaFieldDoc.h"
#include "res/ShellRes.h"
#include "shape/CDbf.h"
#include "ui/MessageBox.h"
#include "ui/WinApp.h"

#include <cmath>
#include <cwchar>

using namespace settings_pages;

// Turns a results file into a map from raw-data mark to corrected position, then moves the logged
// points those marks stand for. OnPostProcessingUpdate drives it: choose the file, optionally copy
// the project, read, update, report. ReadCorrectedPositions picks the reader by extension; the
// text reader cuts its lines up with FindSpaceRun and ParseNumbersAfter, the table reader goes by
// column names. Positions travel in decimal degrees and become radians only when written into a
// point. The link between the two sides is the document's m_RawDataMarks, so without marks nothing
// is read at all.
int FindSpaceRun(const CString& line, int start)
{
    const int n = line.GetLength();
    int i = std::max(0, start);
    while (i < n && line[i] != L' ')
        ++i;
    if (i >= n)
        return -1;
    while (i + 1 < n && line[i + 1] == L' ')
        ++i;
    return i;
}

// Each number is looked for from where the previous one ended, so the text at start must hold a
// space before the first number. On "$STA 12 0" with start 4, the run ends at 4, 12 is read from
// index 5, and the next search starts at 7. On failure, numbers keeps what was read so far, so
// callers must test the result before indexing.
bool ParseNumbersAfter(const CString& line, int start, int count, std::vector<double>& numbers)
{
    numbers.clear();
    int at = start;
    for (int k = 0; k < count; ++k)
    {
        const int run = FindSpaceRun(line, at);
        if (run < 0)
            return false;
        const wchar_t* text = line.GetString() + run + 1;
        wchar_t* end = nullptr;
        const double v = std::wcstod(text, &end);
        // The character after the number must end the line or be blank, so "12a" fails instead of
        // passing as 12. wcstod also accepts "inf" and "nan", which the finite test turns away.
        if (end == text || (*end != L'\0' && *end != L' ' && *end != L'\t' && *end != L'\r') || !std::isfinite(v))
            return false;
        numbers.push_back(v);
        at = static_cast<int>(end - line.GetString());
    }
    return true;
}

namespace
{
// Minutes and seconds are added to the size of the degrees and the sign is put on last: -33, 30, 0
// gives 33.5 and then -33.5, where plain adding would give -32.5.
double Degrees(double d, double m, double s)
{
    const double magnitude = std::fabs(d) + m / 60.0 + s / 3600.0;
    return d < 0 ? -magnitude : magnitude;
}

// The bounds are those of a 32-bit unsigned number. The check must come before the casts in
// ReadStaPositions, because converting a double outside that range is undefined in C++.
bool ValidKey(double v)
{
    return v >= 0 && v <= 4294967295.0;
}
} // namespace

bool ReadStaPositions(const CString& path, CCorrectedPositions& positions, int& skipped, CString& error)
{
    skipped = 0;
    CTextFile file;
    if (!file.Open(path, CFile::modeRead | 0x4000))
    {
        error = Str(665, L"Can't open post-processing file.") + GetLastErrorText();
        return false;
    }
    CString line;
    std::vector<double> v;
    while (file.ReadString(line))
    {
        // The tag may stand anywhere in the line. Lines without it are passed over and do not
        // count as skipped.
        const int at = line.Find(L"$STA");
        if (at < 0)
            continue;
        // Nine numbers; a key outside the whole numbers or a position off the globe is no position.
        if (!ParseNumbersAfter(line, at + 4, 9, v) || !ValidKey(v[0]) || !ValidKey(v[1]))
        {
            ++skipped;
            continue;
        }
        // The nine numbers are the two key halves, latitude as degrees, minutes and seconds,
        // longitude likewise, and the height.
        CCorrectedPosition p;
        p.latitude = Degrees(v[2], v[3], v[4]);
        p.longitude = Degrees(v[5], v[6], v[7]);
        p.height = v[8];
        if (std::fabs(p.latitude) > 90.0 || std::fabs(p.longitude) > 180.0 || std::fabs(p.height) > 1.0e6)
        {
            ++skipped;
            continue;
        }
        // When two lines carry the same key, the later one replaces the earlier.
        positions[{static_cast<std::uint32_t>(v[0]), static_cast<std::uint32_t>(v[1])}] = p;
    }
    return true;
}

// Returning false makes ReadCorrectedPositions show its invalid-format message, so the exits
// without a message of their own still tell the user something.
bool COrvaFieldApp::ReadCorrectedPositionsDbf(const CString& path, CCorrectedPositions& positions)
{
    CDbf table;
    if (!table.Open(path, RW_READ))
    {
        ShowMessageText(Str(665, L"Can't open post-processing file.") + GetLastErrorText());
        return false;
    }
    if (table.GetNumFields() < 3)
        return false;
    // -1 marks a column not yet found; field indexes start at 0.
    LONG lon = -1, lat = -1, comment = -1;
    CString name;
    for (DWORD i = 0; i < table.GetNumFields(); ++i)
        if (table.GetFieldName(i, name))
        {
            name.Trim();
            if (name.CompareNoCase(L"Longitude") == 0)
                lon = static_cast<LONG>(i);
            else if (name.CompareNoCase(L"Latitude") == 0)
                lat = static_cast<LONG>(i);
            else if (name.CompareNoCase(L"Comment") == 0)
                comment = static_cast<LONG>(i);
        }
    // The Comment column supplies the key that ties a row to a logged point, so no other column is
    // offered in its place.
    if (comment < 0)
    {
        ShowMessageText(Str(33231, L"Selected DBF file does not have a required GPS Time field."));
        return false;
    }
    // If either coordinate column is missing, the user assigns both, and the table is searched
    // again for the chosen names.
    if (lon < 0 || lat < 0)
    {
        CStringArray names;
        table.GetAttributes(names);
        CString latName, lonName;
        if (!ShellServices().assignDbFields || !ShellServices().assignDbFields(names, latName, lonName))
            return false;
        for (DWORD i = 0; i < table.GetNumFields(); ++i)
            if (table.GetFieldName(i, name))
            {
                name.Trim();
                if (name.CompareNoCase(latName) == 0)
                    lat = static_cast<LONG>(i);
                if (name.CompareNoCase(lonName) == 0)
                    lon = static_cast<LONG>(i);
            }
        if (lon < 0 || lat < 0)
            return false;
    }
    CStringArray values;
    for (DWORD r = 0; r < table.GetNumRecords(); ++r)
    {
        // A record that cannot be read ends the loop, but the rows gathered before it are kept and
        // the result is still true.
        if (!table.ReadRecord(r, values))
            break;
        if (values.GetSize() < 4)
            continue;
        CCorrectedPosition p;
        p.latitude = _wtof(values[lat].Trim());
        p.longitude = _wtof(values[lon].Trim());
        const long key = _wtol(values[comment].Trim());
        if (key < 0 || std::fabs(p.latitude) > 90.0 || std::fabs(p.longitude) > 180.0)
            continue;
        // The table has one key number, so the second half is always 0 and only marks whose m_nB
        // is 0 can match. The height stays at its default 0.0, which UpdatePostProcessedPoints
        // takes as no new height.
        positions[{static_cast<std::uint32_t>(key), 0u}] = p;
    }
    // The table was only read: it closes with the object.
    return true;
}

bool COrvaFieldApp::ReadCorrectedPositions(const CString& path, CCorrectedPositions& positions)
{
    const int dot = path.ReverseFind(L'.');
    // The compared text includes the dot and ignores case, so "run.dbf" goes to the table reader;
    // a name with any other ending, or none, is read as text.
    if (dot >= 0 && path.Mid(dot).CompareNoCase(L".DBF") == 0)
    {
        if (ReadCorrectedPositionsDbf(path, positions))
            return true;
        ShowMessageText(Str(970, L"Post-processing update file has invalid format."));
        return false;
    }
    int skipped = 0;
    CString error;
    if (!ReadStaPositions(path, positions, skipped, error))
    {
        ShowMessageText(error);
        return false;
    }
    if (skipped > 0)
    {
        CString text;
        text.Format(L"%d line(s) of the post-processing file could not be read and were left out.", skipped);
        ShowMessageText(text);
    }
    return true;
}

void COrvaFieldApp::ShowMessageText(const CString& text)
{
    ShowMessage(text, MB_OK);
}

// Returns the number of points rewritten, 0 without a document, or -1 when the group could not be
// completed. The caller must handle -1 before it treats the result as a count.
int COrvaFieldApp::UpdatePostProcessedPoints(const CCorrectedPositions& positions, int& unmatched)
{
    COrvaFieldDoc* doc = GetActiveDoc();
    unmatched = 0;
    if (!doc)
        return 0;
    int count = 0;
    // The points are rewritten as one group of the file: should one of them fail (said once), the
    // file and every point are as they were.
    std::vector<std::pair<CUdfPointRecord*, CUdfPointRecord>> changed;
    CUdfWriteBatch batch(doc->m_UdfFile);
    doc->m_UdfFile.BeginGroup();
    // A mark holds the feature id and the point id of the point logged at its key, in the order
    // the raw-data logs append them.
    for (const auto& [key, ids] : doc->m_RawDataMarks)
    {
        // The search runs from the marks to the positions, so a mark the file does not mention
        // leaves its point alone.
        const auto found = positions.find({key.m_nA, key.m_nB});
        if (found == positions.end())
            continue;
        const auto& [featureId, pointId] = ids;
        const auto feature = doc->m_Features.find(featureId);
        if (feature == doc->m_Features.end())
            continue;
        CUdfPointList& points = feature->second->m_Points;
        for (POSITION pos = points.GetHeadPosition(); pos;)
        {
            CUdfPointRecord* point = points.GetNext(pos);
            if (!point || point->m_nPointId != pointId)
                continue;
            // The copy is taken before the first field changes; both ways of undoing the update
            // restore from it.
            const CUdfPointRecord before = *point;
            // Points hold radians while the file gave degrees: 45 becomes about 0.7854.
            point->m_dLatitude = found->second.latitude * M_PI / 180.0;
            point->m_dLongitude = found->second.longitude * M_PI / 180.0;
            // A height of 0 means none was given, as with each row of a dBASE table, and the
            // logged height stays.
            if (found->second.height != 0.0)
                point->m_dHeight = found->second.height;
            point->m_nQuality = 8;
            // The record is updated from the point already changed in memory, so a refusal has to
            // be undone field by field below.
            if (doc->m_UdfFile.UpdateRecordStatus(point, 0x440, false))
            {
                changed.emplace_back(point, before);
                ++count;
            }
            else
            {
                point->m_dLatitude = before.m_dLatitude;
                point->m_dLongitude = before.m_dLongitude;
                point->m_dHeight = before.m_dHeight;
                point->m_nQuality = before.m_nQuality;
            }
        }
    }
    // The points in changed were accepted one by one, but they stand only if the whole group ends
    // well. Otherwise memory is put back to match the file.
    if (!doc->m_UdfFile.EndGroup(true))
    {
        for (auto& [point, before] : changed)
        {
            point->m_dLatitude = before.m_dLatitude;
            point->m_dLongitude = before.m_dLongitude;
            point->m_dHeight = before.m_dHeight;
            point->m_nQuality = before.m_nQuality;
        }
        return -1;
    }
    // This counts positions whose key has no mark. A position whose mark exists but whose feature
    // or point is gone is not included.
    for (const auto& [key, position] : positions)
        if (doc->m_RawDataMarks.find(CIdPair{key.first, key.second}) == doc->m_RawDataMarks.end())
            ++unmatched;
    return count;
}

void COrvaFieldApp::OnPostProcessingUpdate()
{
    COrvaFieldDoc* doc = GetActiveDoc();
    if (!doc)
        return;
    if (doc->m_RawDataMarks.empty())
    {
        ShowMessageText(Str(671, L"There is no associated  GPS Time information stored."));
        return;
    }
    int count = 0, unmatched = 0;
    CFileDialogCE2 open(true, Str(165, L"TXT"), nullptr, 0x1000,
                        Str(166, L"Quendal (*.imp)|*.imp|Wendmark Office dBase Export (*.dbf)|*.dbf|GrafNav Output "
                                 L"(*.txt)|*.txt|All Files (*.*)|*.*||"));
    open.m_strTitle = Str(670, L"Open Post-Processing File");
    open.m_strInitialDir = m_DataFolder;
    if (open.DoModal() == IDOK)
    {
        const int answer =
            ShowMessage(Str(672, L"You are about to modify point locations stored in\nthe current UDF "
                                 L"file. Do you want to store a backup copy of your current project?"),
                        MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL)
            return;
        if (answer == IDYES)
        {
            const CString project = doc->GetPathName();
            // Drops the last four characters, the length of ".udf", so "north.udf" is offered as
            // "north_copy". The max keeps a shorter path from giving a negative length.
            CFileDialogCE2 save(false, Str(130, L"UDF"), project.Left(std::max(0, project.GetLength() - 4)) + L"_copy", 6,
                                Str(133, L"UDF projects (*.udf)|*.udf|All Files (*.*)|*.*||"));
            save.m_strTitle = Str(569, L"Create Project File");
            save.m_strInitialDir = m_DataFolder;
            if (save.DoModal() != IDOK)
                return;
            // Points are changed only when the backup the user asked for exists.
            if (!doc->m_UdfFile.CopyFileTo(save.GetPathName()))
            {
                ShowMessageText(L"The backup copy could not be written. No point has been changed.");
                return;
            }
        }
        CCorrectedPositions positions;
        // If reading fails, count stays 0 and the message about no updated points follows the
        // reader's own.
        if (ReadCorrectedPositions(open.GetPathName(), positions))
        {
            CWaitCursor wait;
            count = UpdatePostProcessedPoints(positions, unmatched);
        }
    }
    // A failed write was said by the file, and no point changed.
    if (count < 0)
        return;
    if (count == 0)
    {
        ShowMessageText(Str(677, L"No points have been updated.\nMake sure that input FWD file\nmatch your current UDF "
                                 L"project."));
        return;
    }
    CString text;
    text.Format(Str(673, L"Location of %d points has been updated."), count);
    if (unmatched > 0)
    {
        CString more;
        more.Format(L"\n%d position(s) of the file matched no logged point.", unmatched);
        text += more;
    }
    ShowMessageText(text);
    ShellHint(10, 0);
}
