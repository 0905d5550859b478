/*
 * Writes the features of one type as a MapInfo pair: column definitions and geometry go to the
 * .MIF, one row of values for each object to the .MID. Export fills two temporary files and gives
 * them their final names at the end. The first matching feature makes WriteColumns build
 * m_Columns, the list that WriteRecord later follows for each row, so the columns must be written
 * before any record. Objects and rows are matched by position alone, so a feature must go into
 * both files or into neither.
 */
#include "basemap/CMifExporter.h"

#include "foundation/AppHelpers.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfAttributeRecord.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"

#include "core/CodePage.h"
#include "core/DevicePath.h"
#include "core/DurableFile.h"
#include "core/FileApi.h"
#include "core/Time.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <set>

namespace
{
// Points hold their angles in radians and the file takes degrees: 0.5 is written as 28.647890.
const double kDegreesPerRadian = 57.29577951308232;

// Property columns in their fixed order; the first two apply to every feature.
struct PropertyColumn
{
    // The complete definition line, name and type, as it is written below the column count.
    const wchar_t* line;
    bool isFloat;
};
// The position in this table is the property number. The flags in PropertyApplies, kPropertyIsText
// and the switch in WriteRecord use the same order and must change together with it.
const PropertyColumn kProperties[8] = {
    {L"Feature_ID integer", false},      {L"Feature_Name char(32)", false}, {L"Point_Name char(32)", false},
    {L"Logging_Status char(12)", false}, {L"RMS_Error float", true},        {L"Logging_Time date", false},
    {L"Elevation float", true},          {L"Point_ID integer", false},
};
// Which properties are char columns, written in quotes.
const bool kPropertyIsText[8] = {false, true, true, true, false, false, false, false};

const CUdfPointRecord* FirstPoint(const CUdfFeatureRecord& feature)
{
    return feature.m_Points.IsEmpty() ? nullptr : feature.m_Points.GetHead();
}
} // namespace

CMifExporter::~CMifExporter()
{
    CloseFiles();
}

void CMifExporter::CloseFiles()
{
    // Close can throw when the last data cannot be written. The exception ends here because the
    // destructor calls this method, and Abort then releases the handle without throwing.
    for (CFile* file : {&m_MifFile, &m_MidFile})
        if (file->m_hFile != CFile::hFileNull)
        {
            try
            {
                file->Close();
            }
            catch (CException* e)
            {
                e->Delete();
                file->Abort();
            }
        }
}

// Keeps the case of the extension: roads.mif gives roads.mid, while roads.MIF and roads.Mif give
// roads.MID. A path with another extension, or none, gives an empty string, which makes Export
// refuse it.
CString CMifExporter::MidPathOf(const CString& path)
{
    const int dot = path.ReverseFind(L'.');
    const int slash = std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/'));
    if (dot < 0 || dot < slash || path.Mid(dot).CompareNoCase(L".MIF") != 0)
        return CString();
    const CString extension = path.Mid(dot + 1);
    return path.Left(dot + 1) + (extension == L"mif" ? L"mid" : L"MID");
}

// A column line parts the name from its type by a space, so a space inside the name would break
// it. "Pole No-1" becomes "Pole_No_1".
CString CMifExporter::SafeName(const CString& name)
{
    CString safe = name;
    for (const wchar_t c : {L' ', L'-', L'\t', L'/', L':'})
        safe.Replace(c, L'_');
    return safe;
}

CString CMifExporter::QuoteValue(const CString& value)
{
    CString inner = value;
    // Inner quotes are doubled, so 5" pipe is written as "5"" pipe".
    inner.Replace(L"\"", L"\"\"");
    // The pair is replaced before the single characters, so a CR LF becomes one space and not two.
    // A line break left in a value would start a new row and shift the rows after it against their
    // objects.
    inner.Replace(L"\r\n", L" ");
    inner.Replace(L'\r', L' ');
    inner.Replace(L'\n', L' ');
    return L"\"" + inner + L"\"";
}

// A newline inside the text is written as CR LF, so one call can write several lines;
// WriteGeometry uses this for the REGION header.
void CMifExporter::WriteLine(CFile& file, const CString& text)
{
    // The files' character set is Windows-1252 ("WindowsLatin1"); a character it lacks becomes "?".
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.GetLength()) + 2);
    for (int i = 0; i < text.GetLength(); ++i)
    {
        const wchar_t c = text[i];
        unsigned char byte = 0;
        if (c == L'\n')
            bytes += "\r\n";
        else
            bytes.push_back(CodePage::WideToAnsi(c, byte) ? static_cast<char>(byte) : '?');
    }
    bytes += "\r\n";
    // A failed write throws, and Export catches it and drops both temporary files.
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

// Properties 0 and 1 need only their flag; the others also need a point type. With m_bRmsError
// set, property 4 applies to points but not to lines.
bool CMifExporter::PropertyApplies(int property, bool point) const
{
    const bool flags[8] = {m_bFeatureId, m_bFeatureName, m_bPointName, m_bLoggingStatus,
                           m_bRmsError,  m_bLoggingTime, m_bElevation, m_bPointId};
    return flags[property] && (property < 2 || point);
}

bool CMifExporter::Export(const CString& path, const CString& typeName,
                          const std::vector<CString>& attributeNames, COrvaFieldDoc* doc)
{
    if (path.IsEmpty())
        return false;
    const CString midPath = MidPathOf(path);
    if (midPath.IsEmpty())
        return false;
    m_strTypeName = typeName;
    // Both files are written beside the ones they replace and take their names together, once
    // both are whole: an export that fails (a full card) leaves an earlier export as it was, and
    // never a .MIF of one export beside the .MID of another.
    const CString mifTemp = DurableFile::TempPathFor(path.GetString());
    const CString midTemp = DurableFile::TempPathFor(midPath.GetString());
    std::filesystem::path hostMif, hostMid, hostMifTemp, hostMidTemp;
    if (!DevicePath::ToHost(path, hostMif) || !DevicePath::ToHost(midPath, hostMid) ||
        !DevicePath::ToHost(mifTemp, hostMifTemp) || !DevicePath::ToHost(midTemp, hostMidTemp))
        return false;
    // The files are closed first, because an open file may refuse to be deleted.
    const auto removeTemps = [&]
    {
        CloseFiles();
        DeleteFile(mifTemp);
        DeleteFile(midTemp);
    };
    const UINT flags = CFile::modeCreate | CFile::modeReadWrite | CFile::shareDenyNone;
    // The second file is not opened when the first fails; the cleanup handles either case, as
    // CloseFiles skips a file that is not open.
    if (!m_MifFile.Open(mifTemp, flags) || !m_MidFile.Open(midTemp, flags))
    {
        removeTemps();
        return false;
    }
    if (!doc)
        doc = dynamic_cast<COrvaFieldDoc*>(GetActiveDoc());
    try
    {
        // The header names no delimiter and no coordinate system, so the format's defaults apply:
        // tabs between values, and longitude and latitude.
        WriteLine(m_MifFile, L"Version 2");
        WriteLine(m_MifFile, L"Charset \"WindowsLatin1\"");
        bool first = true;
        if (doc)
            for (const auto& entry : doc->m_Features)
            {
                const CUdfFeatureRecord* feature = entry.second;
                if (!feature || feature->m_strName != typeName)
                    continue;
                // The column definitions and DATA must precede the first object. They are taken
                // from the first matching feature even when that feature is itself skipped below.
                if (first)
                {
                    WriteColumns(*doc, *feature, attributeNames);
                    WriteLine(m_MifFile, L"DATA");
                    first = false;
                }
                // A point feature without a position is left out of both files, which keeps rows
                // and objects in step. WriteGeometry relies on this test, since it uses the first
                // point unchecked.
                if (feature->m_nKind == UDF_KIND_POINT && !FirstPoint(*feature))
                    continue;
                WriteGeometry(*feature);
                WriteRecord(*feature);
            }
        // Closed inside the try block, because closing can still fail, and before the commit,
        // which must find both files complete.
        m_MifFile.Close();
        m_MidFile.Close();
    }
    catch (CException* e)
    {
        e->Delete();
        removeTemps();
        return false;
    }
    // The .MIF, by which readers open the pair, takes its name last.
    return DurableFile::CommitSet({{hostMidTemp, hostMid}, {hostMifTemp, hostMif}});
}

void CMifExporter::WriteColumns(COrvaFieldDoc& doc, const CUdfFeatureRecord& first,
                                const std::vector<CString>& names)
{
    const std::set<std::wstring> chosen = [&names]
    {
        std::set<std::wstring> set;
        for (const CString& name : names)
            set.insert(name.Str());
        return set;
    }();
    // The widest value of every text-like attribute over all features of the type.
    std::map<std::wstring, int> widths;
    // Measures all features of the type, not just the first, so that no later value is wider than
    // its column. With the values "Oak" and "Maple" the column becomes char(5); the surrounding
    // quotes are not counted.
    for (const auto& entry : doc.m_Features)
    {
        const CUdfFeatureRecord* feature = entry.second;
        if (!feature || feature->m_strName != first.m_strName)
            continue;
        for (POSITION pos = feature->m_Attributes.GetHeadPosition(); pos;)
        {
            const CUdfAttributeRecord* value = feature->m_Attributes.GetNext(pos);
            if (value->m_nValueKind == UDF_VALUE_NUMBER)
                continue;
            // A name seen for the first time starts at width 0.
            int& width = widths[value->m_strName.Str()];
            width = std::max(width, value->GetValueText(true).GetLength());
        }
    }
    // Columns left from an earlier export by the same object would otherwise stay in the list.
    m_Columns.clear();
    std::vector<CString> lines;
    // The columns follow the attribute order of the first feature, not the order of names. An
    // attribute that the first feature lacks gets no column.
    for (POSITION pos = first.m_Attributes.GetHeadPosition(); pos;)
    {
        const CUdfAttributeRecord* value = first.m_Attributes.GetNext(pos);
        if (!chosen.count(value->m_strName.Str()))
            continue;
        // A name that occurs twice in the feature gets one column; WriteRecord likewise takes the
        // first attribute that matches.
        bool known = false;
        for (const Column& column : m_Columns)
            known = known || column.attribute == value->m_strName;
        if (known)
            continue;
        Column column;
        column.attribute = value->m_strName;
        column.isFloat = value->m_nValueKind == UDF_VALUE_NUMBER;
        CString line;
        if (column.isFloat)
            line = SafeName(value->m_strName) + L" float";
        else
            line.Format(L"%s char(%d)", SafeName(value->m_strName).GetString(),
                        std::max(1, widths[value->m_strName.Str()]));
        lines.push_back(line);
        m_Columns.push_back(column);
    }
    // The properties come after the attributes. Their columns carry a property number from 0 up,
    // while WriteRecord treats a number below 0 as an attribute column.
    const bool point = first.m_nKind == UDF_KIND_POINT;
    for (int p = 0; p < 8; ++p)
        if (PropertyApplies(p, point))
        {
            Column column;
            column.property = p;
            column.isFloat = kProperties[p].isFloat;
            m_Columns.push_back(column);
            lines.push_back(kProperties[p].line);
        }
    // The count must stand before the definitions, which is why the lines were collected first and
    // are written only now.
    CString count;
    count.Format(L"Columns %d", static_cast<int>(m_Columns.size()));
    WriteLine(m_MifFile, count);
    for (const CString& line : lines)
        WriteLine(m_MifFile, line);
}

void CMifExporter::WriteGeometry(const CUdfFeatureRecord& feature)
{
    CString line;
    // Longitude comes first, as x, then latitude as y, both with six decimals.
    auto coordinates = [](const CUdfPointRecord* p)
    {
        CString text;
        text.Format(L"%f %f", p->m_dLongitude * kDegreesPerRadian, p->m_dLatitude * kDegreesPerRadian);
        return text;
    };
    if (feature.m_nKind == UDF_KIND_POINT)
    {
        WriteLine(m_MifFile, L"POINT " + coordinates(FirstPoint(feature)));
        return;
    }
    // Any kind other than point and line is written as a region of one polygon. With four points
    // the text is "REGION 1", a line break and "4", followed by the four coordinate lines.
    if (feature.m_nKind == UDF_KIND_LINE)
        line.Format(L"PLINE %d", static_cast<int>(feature.m_Points.GetCount()));
    else
        line.Format(L"REGION 1\n%d", static_cast<int>(feature.m_Points.GetCount()));
    WriteLine(m_MifFile, line);
    for (POSITION pos = feature.m_Points.GetHeadPosition(); pos;)
        WriteLine(m_MifFile, coordinates(feature.m_Points.GetNext(pos)));
}

void CMifExporter::WriteRecord(const CUdfFeatureRecord& feature)
{
    // Null for a line or area without points; the point properties below then fall back to an
    // empty text or zero.
    const CUdfPointRecord* point = FirstPoint(feature);
    CString line;
    for (const Column& column : m_Columns)
    {
        CString value;
        bool text = false;
        if (column.property < 0)
        {
            const CUdfAttributeRecord* found = nullptr;
            for (POSITION pos = feature.m_Attributes.GetHeadPosition(); pos && !found;)
            {
                const CUdfAttributeRecord* candidate = feature.m_Attributes.GetNext(pos);
                if (candidate->m_strName == column.attribute)
                    found = candidate;
            }
            // Quoting follows the kind the column got from the first feature. An attribute this
            // feature lacks still fills its place, as 0 in a float column and as an empty quoted
            // text otherwise, so the later values stay under their columns.
            text = !column.isFloat;
            if (found)
                value = found->GetValueText(true);
            else if (column.isFloat)
                value = L"0";
        }
        else
        {
            // Numbers and the date are written bare, only the char properties in quotes.
            text = kPropertyIsText[column.property];
            switch (column.property)
            {
            case 0:
                value.Format(L"%d", static_cast<int>(feature.GetId().Value()));
                break;
            case 1:
                value = feature.m_strName;
                break;
            case 2:
                value = point ? point->m_strName : CString();
                break;
            case 3:
                value = point ? CUdfPointRecord::GetSignalQualityName(point->m_nQuality) : CString();
                break;
            case 4:
                value.Format(L"%f", point ? point->m_dStdDev : 0.0);
                break;
            case 5:
                // A MID date is YYYYMMDD (the day of logging in the device's local time); a
                // count of seconds would be read as no date at all.
                if (point)
                {
                    const CTime t(static_cast<std::time_t>(point->m_tTime));
                    value.Format(L"%04d%02d%02d", t.GetYear(), t.GetMonth(), t.GetDay());
                }
                break;
            case 6:
                value.Format(L"%f", point ? point->m_dHeight : 0.0);
                break;
            default:
                value.Format(L"%d", point ? static_cast<int>(point->m_nPointId.Value()) : 0);
                break;
            }
        }
        // A tab follows each value, the last one included: the text Oak and the number 12 give
        // "Oak", tab, 12, tab.
        line += text ? QuoteValue(value) : value;
        line += L'\t';
    }
    WriteLine(m_MidFile, line);
}
