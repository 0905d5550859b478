// The delimited text, PDR and CR5 exporters.
#include "coordsys/ConvertUnits.h"
#include "core/CodePage.h"
#include "export/CFormatExporters.h"
#include "export/ExportShell.h"
#include "foundation/FileHelpers.h"
#include "foundation/TextHelpers.h"
#include "foundation/TimeHelpers.h"
#include "project/COrvaFieldDoc.h"
#include "project/CPointTagStore.h"
#include "res/ExportRes.h"
#include "res/FoundationRes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// printf of one number into a CString (the C library's formatting of doubles).
CString Num(const char* format, double value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return CString(buf);
}

// Appends straight to the line being built. to_chars does not depend on the locale, so the decimal
// sign is a point; the printf branch serves only when it reports an error.
void AppendFixed(std::string& out, double value, int decimals)
{
    char buf[400];
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (result.ec == std::errc())
        out.append(buf, result.ptr);
    else
    {
        const int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
        out.append(buf, static_cast<size_t>(std::max(n, 0)));
    }
}

CString Int(long long value)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld", value);
    return CString(buf);
}

// Date with "-" and 24-hour time with seconds, in local time.
CString TimeText(std::uint32_t seconds)
{
    CTime t(static_cast<time_t>(seconds));
    return FormatDate(t, L"-") + L" " + FormatTimeOfDay(t, true, true);
}
} // namespace

// ---- delimited text ----

CTxtExporter::CTxtExporter(IExportShell& shell) : CExporter(shell)
{
    m_strExtension = L"." + LoadResString(IDS_EXP_TXT);
    m_nOpenFlags = 0x4000;
    m_pFile = std::make_unique<CExportFile>(false);
}

void CTxtExporter::SetOptions(bool featureNames, bool featureNumbers, bool pointNames, bool pointNumbers,
                              bool gps, bool attributes, bool header, bool footer, const CString& delimiter)
{
    m_bFeatureNames = featureNames;
    m_bFeatureNumbers = featureNumbers;
    m_bPointNames = pointNames;
    m_bPointNumbers = pointNumbers;
    m_bGps = gps;
    m_bAttributes = attributes;
    m_bHeader = header;
    m_bFooter = footer;
    m_strDelimiter = delimiter;
    // New options start a new header. Without attributes the columns are the same for the whole
    // file and one header is enough; with attributes they follow the feature, so each feature gets
    // its own header line.
    m_bHeaderWritten = false;
    m_bOneHeaderPerFile = !attributes;
}

// Quotes a value only if it holds the delimiter, a quote or a line break, and doubles the quotes
// inside: 5" pipe becomes "5"" pipe". An empty delimiter is left out of the test.
CString CTxtExporter::Quote(const CString& value) const
{
    const bool hasDelimiter = !m_strDelimiter.IsEmpty() && value.Find(m_strDelimiter) >= 0;
    if (!hasDelimiter && value.FindOneOf(L"\"\r\n") < 0)
        return value;
    CString quoted = value;
    quoted.Replace(L"\"", L"\"\"");
    return L"\"" + quoted + L"\"";
}

// Writes the column titles in the order in which WriteFeature writes the values. True also means
// that no header was due; false stands for a missing argument or an unknown coordinate format.
bool CTxtExporter::WriteHeader(CUdfFeatureRecord* feature, CExportFile* file)
{
    if (!file || !feature)
        return false;
    if (!m_bHeader)
        return true;
    if (m_bHeaderWritten && m_bOneHeaderPerFile)
        return true;
    CString unit;
    switch (m_nDistanceUnit)
    {
    case 0:
        unit = LoadResString(IDS_H_M);
        break;
    case 1:
    case 2:
        unit = LoadResString(IDS_UNIT_FT);
        break;
    case 3:
        unit = LoadResString(IDS_UNIT_CHAINS);
        break;
    case 4:
        unit = LoadResString(IDS_UNIT_KM);
        break;
    case 5:
    case 6:
    case 7:
        unit = LoadResString(IDS_UNIT_MILES);
        break;
    default:
        break;
    }
    CString line;
    const CString& d = m_strDelimiter;
    // Each optional title brings its delimiter behind it, because the coordinates are sure to
    // follow.
    if (m_bFeatureNames)
        line += LoadResString(IDS_H_FEATURE_NAME) + d;
    if (m_bFeatureNumbers)
        line += LoadResString(IDS_H_FEATURE_NUMBER) + d;
    if (m_bPointNames)
        line += LoadResString(IDS_H_POINT_NAME) + d;
    if (m_bPointNumbers)
        line += LoadResString(IDS_H_POINT_NUMBER) + d;
    if (m_bGps)
        line += LoadResString(IDS_H_GPS_TIME) + d + LoadResString(IDS_H_GPS_STATUS) + d;
    CString height;
    // The title from the resources is itself the format string, so it must have a place for the
    // unit text and for nothing else.
    height.Format(LoadResString(IDS_H_HEIGHT).GetString(), unit.GetString());
    // Y stands before x in both formats, matching the order of the values. In degrees only the
    // height title carries the unit.
    if (m_nCoordFormat == 0)
        line += LoadResString(IDS_H_Y_DEGREES) + d + LoadResString(IDS_H_X_DEGREES) + d + height;
    else if (m_nCoordFormat == 1)
    {
        CString y, x;
        y.Format(LoadResString(IDS_H_Y).GetString(), unit.GetString());
        x.Format(LoadResString(IDS_H_X).GetString(), unit.GetString());
        line += y + d + x + d + height;
    }
    else
        return false;
    // Set only once the coordinate format is known to be valid, so a refused header does not count
    // as written.
    m_bHeaderWritten = true;
    // Here the delimiter goes in front, since the height title ends without one. The line then has
    // no delimiter at its end, with or without attributes.
    if (m_bAttributes)
        for (POSITION p = feature->m_Attributes.GetHeadPosition(); p;)
            line += d + Quote(feature->m_Attributes.GetNext(p)->m_strName);
    file->WriteString(line);
    return true;
}

// Writes one line for each point and returns their number, or -1. When a position does not
// convert, the lines of the points before it have already been handed to the file.
int CTxtExporter::WriteFeature(CUdfFeatureRecord* feature, CExportFile* file)
{
    if (!file || !feature)
        return -1;
    const CString& d = m_strDelimiter;
    // The attribute columns are the same for every point of the feature.
    CString attributes;
    if (m_bAttributes)
        for (POSITION p = feature->m_Attributes.GetHeadPosition(); p;)
        {
            const CUdfAttributeRecord* a = feature->m_Attributes.GetNext(p);
            // Checked while the attribute text is built, before the first line goes out, so an
            // unknown value kind stops the feature without leaving part of it in the file.
            if (a->m_nValueKind > 5)
                return -1;
            attributes += d + Quote(AttributeText(a));
        }
    CString prefix;
    if (m_bFeatureNames)
        prefix += Quote(feature->m_strName) + d;
    if (m_bFeatureNumbers)
        prefix += Int(feature->GetId().Value()) + d;
    // 8-bit files take the line's bytes directly: the feature's parts are converted once.
    const bool ansi = file->IsAnsi();
    const std::string prefixBytes = ansi ? CodePage::WideToAnsi(prefix.GetString()) : std::string();
    const std::string attributeBytes = ansi ? CodePage::WideToAnsi(attributes.GetString()) : std::string();
    const std::string delimiterBytes = ansi ? CodePage::WideToAnsi(d.GetString()) : std::string();
    std::string bytes;
    int count = 0;
    CString line;
    for (POSITION p = feature->m_Points.GetHeadPosition(); p;)
    {
        const CUdfPointRecord* pt = feature->m_Points.GetNext(p);
        double x, y, z;
        if (!ConvertPosition(pt->m_dLatitude, pt->m_dLongitude, pt->m_dHeight, x, y, z))
            return -1;
        CString columns;
        if (m_bPointNames)
            columns += Quote(pt->m_strName) + d;
        if (m_bPointNumbers)
            columns += Int(pt->m_nPointId.Value()) + d;
        if (m_bGps)
            columns += TimeText(pt->m_tTime) + d + Int(pt->m_nQuality) + d;
        if (ansi)
        {
            // The buffer lives outside the loop, so its memory can be reused from point to point.
            // It has to be assigned here and not appended to, or each line would contain the ones
            // before it.
            bytes = prefixBytes;
            if (!columns.IsEmpty())
                bytes += CodePage::WideToAnsi(columns.GetString());
            // Correctly rounded fixed notation, the same digits as "%.7f" and "%.3f".
            AppendFixed(bytes, y, 7);
            bytes += delimiterBytes;
            AppendFixed(bytes, x, 7);
            bytes += delimiterBytes;
            AppendFixed(bytes, z, 3);
            bytes += attributeBytes;
            file->WriteAnsiLine(bytes);
        }
        else
        {
            // The numbers alone go through the narrow formatter: a delimiter of any length or
            // script is joined as the wide text it is.
            std::string yText, xText, zText;
            AppendFixed(yText, y, 7);
            AppendFixed(xText, x, 7);
            AppendFixed(zText, z, 3);
            line = prefix + columns + CString(yText.c_str()) + d + CString(xText.c_str()) + d +
                   CString(zText.c_str()) + attributes;
            file->WriteString(line);
        }
        ++count;
    }
    return count;
}

bool CTxtExporter::EndFile(CExportFile* file)
{
    if (!file)
        return false;
    // Reset before the footer is considered, so that the next file gets its header whether or not
    // this one has a footer.
    m_bHeaderWritten = false;
    if (!m_bFooter)
        return true;
    CString text;
    if (!GetMetadataText(text, true))
        return false;
    file->WriteString(text);
    return true;
}

// ---- PDR ----

CPdrExporter::CPdrExporter(IExportShell& shell) : CExporter(shell)
{
    m_strExtension = L".pdr";
    m_nOpenFlags = 0x4000;
    // The encoding is read once, when the exporter is built; a later change of the setting does
    // not reach this file object.
    m_pFile = std::make_unique<CExportFile>(m_Shell.GetFileEncoding() == 1);
}

namespace
{
// "D M S.ss" of an angle in [0, 360) degrees. The angle is split from its count of hundredths of
// a second, so that a value such as 33.5 degrees is "33 30 0.00" and never "33 29 100.00" (the
// packed D.MMSS form holds 33.2999...).
CString SplitDegrees(double degrees)
{
    // Rounding comes first and the split is done in whole numbers, so the seconds cannot reach 60.
    // 12.345678 degrees are 4444444 hundredths: 12 degrees, 20 minutes and a rest of 4444, giving
    // "12 20 44.44".
    const long long hundredths = std::llround(degrees * 360000.0);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%lld %lld %3.2f", hundredths / 360000, (hundredths / 6000) % 60,
                  static_cast<double>(hundredths % 6000) / 100.0);
    return CString(buf);
}
} // namespace

CString CPdrExporter::LatitudeText(double degrees)
{
    // The magnitude packed, the hemisphere as the sign: a southern latitude of -33.5 is
    // "-33 30 0.00", never folded into [0, 360).
    const CString text = SplitDegrees(std::fabs(degrees));
    // The sign is put in front as text because the degrees alone could lose it: -0.5 has 0 whole
    // degrees and must still read "-0 30 0.00".
    return degrees < 0 ? L"-" + text : text;
}

CString CPdrExporter::LongitudeText(double degrees)
{
    // Degrees west are positive: 360 - x, folded into [0, 360) by the packing.
    double west = std::fmod(360.0 - degrees, 360.0);
    // fmod keeps the sign of its first argument, so an angle above 360 comes out negative: 400
    // gives -40 and then 320. Usual values need no step here: -122.25 gives 122.25, and 10 east
    // gives 350.
    if (west < 0)
        west += 360.0;
    return SplitDegrees(west);
}

// Writes a block of labelled lines for each point and returns the number of points. Positions are
// written as latitude and longitude straight from the record, without ConvertPosition, so the
// chosen coordinate format has no effect here.
int CPdrExporter::WriteFeature(CUdfFeatureRecord* feature, CExportFile* file)
{
    if (!file || !feature)
        return -1;
    COrvaFieldDoc* doc = GetDocument();
    const CString end = L"\r\n";
    int count = 0;
    for (POSITION p = feature->m_Points.GetHeadPosition(); p;)
    {
        const CUdfPointRecord* pt = feature->m_Points.GetNext(p);
        CTime t(static_cast<time_t>(pt->m_tTime));
        CString block;
        block.Format(L"DATE %4d/%02d/%02d", t.GetYear(), t.GetMonth(), t.GetDay());
        block += end + L"TIME " + FormatTimeOfDay(t, true, true) + end;
        block += L"LAT-DMS: " + LatitudeText(pt->m_dLatitude * 180.0 / M_PI) + end;
        block += L"LON-DMS: " + LongitudeText(pt->m_dLongitude * 180.0 / M_PI) + end;
        // The factor is 3937/1200, the US survey foot: 100 m become 328.1.
        block += L"ELE-FT: " + Num("%.1f", pt->m_dHeight * 3.280833333333333) + end;
        // Without a document, or without a matching record for the point, the PDOP and EHE-FT
        // lines are left out and the rest of the block stays the same.
        if (doc)
        {
            if (const CPointTag* q = doc->m_PointQuality.Find(pt->m_nPointId))
            {
                CPointId n;
                float v1 = 0, v2 = 0, v3 = 0, v4 = 0;
                int extra = 0;
                // Either kind of record supplies the value in v1. The second is tried only when
                // the first does not match.
                if (q->GetKind9(n, v1, v2, v3, v4) || q->GetKind11(n, v1, v2, v3, v4, extra))
                    block += L"PDOP: " + Num("%4.2f", v1) + end;
            }
            if (const CPointTag* e = doc->m_Kind12Records.Find(pt->m_nPointId))
            {
                CPointId n;
                float v1 = 0, v2 = 0, v3 = 0;
                if (e->GetKind12(n, v1, v2, v3))
                    block += L"EHE-FT: " + Num("%.1f", v2) + end;
            }
        }
        block += L"NUMRDG: " + Int(pt->m_nEpochs) + end;
        file->WriteString(block);
        ++count;
    }
    return count;
}

// ---- CR5 ----

CCr5Exporter::CCr5Exporter(IExportShell& shell) : CExporter(shell)
{
    m_strExtension = L"." + LoadResString(IDS_EXP_CR5);
    m_pFile = std::make_unique<CExportFile>(false);
}

// Writes the fixed 38-byte header, with the point count at byte 30. Finish calls it again over the
// first one, so its size must not depend on the data.
bool CCr5Exporter::BeginFile(CExportFile* file)
{
    if (!file)
        return false;
    unsigned char header[38] = {};
    const std::uint32_t count = static_cast<std::uint32_t>(m_nPointsInFile);
    const std::uint32_t one = 1;
    std::memcpy(header + 30, &count, 4);
    std::memcpy(header + 34, &one, 4);
    file->Write(header, sizeof header);
    return true;
}

// Writes one 45-byte binary record per point: the number at 0, then y, x and z as doubles at 4, 12
// and 20, and the name at 28. Numbers are copied in the machine's own byte order. Returns the
// point count, or -1 when a position does not convert.
int CCr5Exporter::WriteFeature(CUdfFeatureRecord* feature, CExportFile* file)
{
    if (!file || !feature)
        return -1;
    int count = 0;
    for (POSITION p = feature->m_Points.GetHeadPosition(); p;)
    {
        const CUdfPointRecord* pt = feature->m_Points.GetNext(p);
        double x, y, z;
        if (!ConvertPosition(pt->m_dLatitude, pt->m_dLongitude, pt->m_dHeight, x, y, z))
            return -1;
        unsigned char record[45] = {};
        const std::int32_t number = static_cast<std::int32_t>(pt->m_nPointId.Value());
        std::memcpy(record, &number, 4);
        std::memcpy(record + 4, &y, 8);
        std::memcpy(record + 12, &x, 8);
        std::memcpy(record + 20, &z, 8);
        // Room for 16 bytes of name and a closing zero. Being zero-filled, a shorter name leaves
        // no stray bytes in the record.
        char note[17] = {};
        WideToMultiByte(note, pt->m_strName.GetString(), 16, false);
        std::memcpy(record + 28, note, 17);
        record[44] = 0;
        file->Write(record, sizeof record);
        ++count;
    }
    return count;
}

// Rewrites the header in place once the points are out, then returns to the end of the file even
// if that failed. m_nPointsInFile is read again at this moment, so it must hold the final count
// before the call.
bool CCr5Exporter::Finish(CExportFile* file)
{
    if (!file)
        return false;
    const std::uint64_t end = file->GetPosition();
    file->Seek(0);
    const bool ok = BeginFile(file);
    file->Seek(end);
    return ok;
}
