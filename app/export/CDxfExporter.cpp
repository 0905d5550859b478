// The DXF release 12 writer.
#include "export/CFormatExporters.h"
#include "foundation/FileHelpers.h"
#include "project/COrvaFieldDoc.h"
#include "res/ExportRes.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace
{
// The format must take exactly two doubles. snprintf cuts the result at 127 characters, far more
// than the coordinate pairs passed here need.
std::string Fmt(const char* format, double a, double b)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

// Group 10 carries x and group 20 carries y, each code on its own line before its value. Seven
// decimals keep a position in degrees to about a centimetre, since 0.0000001 degree of latitude is
// some 11 mm.
std::string Q(double x, double y)
{
    return Fmt("10\n%.7f\n20\n%.7f\n", x, y);
}

// 8-bit text of a name or value (the file's code page).
CString W(const std::string& s)
{
    return CString(s.c_str());
}

// A text value as one DXF value line: a group value ends at the line's end, so a line break (or
// any other control character) inside a point name or attribute value becomes a blank; a CR LF
// pair becomes one blank.
CString OneLine(const CString& text)
{
    CString out;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        const wchar_t c = text[i];
        // The CR of a pair is dropped and the LF after it becomes the blank, so "A\r\nB" gives "A
        // B". A CR standing alone falls through and becomes a blank itself.
        if (c == L'\r' && i + 1 < text.GetLength() && text[i + 1] == L'\n')
            continue;
        out += (c < 0x20 || c == 0x7F) ? L' ' : c;
    }
    return out;
}
} // namespace

CDxfExporter::CDxfExporter(IExportShell& shell) : CExporter(shell)
{
    m_strExtension = L"." + LoadResString(IDS_EXP_DXF);
    m_nOpenFlags = 0x4000;
    m_pFile = std::make_unique<CExportFile>(false);
}

// Call this before BeginFile and leave the options alone until EndFile: the layers and blocks
// declared at the start have to match the entities WriteFeature writes later.
void CDxfExporter::SetOptions(bool attributes, bool elevations, bool annotation, bool pnezd,
                              double textHeight)
{
    m_bAttributes = attributes;
    m_bElevations = elevations;
    m_bAnnotation = annotation;
    m_bPnezd = pnezd;
    m_dTextHeight = textHeight;
}

double CDxfExporter::Spacing(double units) const
{
    // Metres on the ground per degree of latitude.
    const double kMetresPerDegree = 111320.0;
    // Fixed distances are given in the units of a projected export. In a geographic export the
    // coordinates are degrees, so 5 units become 5 / 111320, about 0.000045 degree; unscaled they
    // would be five whole degrees. The same factor serves x and y.
    return WritesGeographic() ? units / kMetresPerDegree : units;
}

// Without elevations the group 30 is left out altogether rather than written as zero. The text
// ends with a line break, so callers append the next group directly.
std::string CDxfExporter::P(double x, double y, double z) const
{
    if (!m_bElevations)
        return Q(x, y);
    char buf[160];
    std::snprintf(buf, sizeof buf, "10\n%.7f\n20\n%.7f\n30\n%.7f\n", x, y, z);
    return buf;
}

CString CDxfExporter::LayerName(const CString& layoutName)
{
    // Release 12 names hold at most 31 characters from a small set, so "Tree 1" becomes "TREE_1"
    // and an accented letter becomes an underscore. Different layouts can end up with the same
    // result; BeginFile resolves that.
    CString name = layoutName.Left(31);
    name.MakeUpper();
    for (int i = 0; i < name.GetLength(); ++i)
    {
        const wchar_t c = name[i];
        const bool ok =
            (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'$' || c == L'-' || c == L'_';
        if (!ok)
            name.SetAt(i, L'_');
    }
    return name;
}

// Used for the ATTDEF in the block and for the ATTRIB of each insert, so that both carry the same
// tag. Control characters turn into blanks first and then into underscores: "Pipe size!" gives
// "PIPE_SIZE_".
CString CDxfExporter::TagName(const CString& attributeName)
{
    CString tag = OneLine(attributeName);
    tag.MakeUpper();
    tag.Replace(L" ", L"_");
    tag.Replace(L"!", L"_");
    return tag;
}

// Writes the header, the layer table and, with attributes, the blocks, then opens the ENTITIES
// section and leaves it open for WriteFeature; EndFile closes it. Without a file or metadata text
// it returns false before anything is written.
bool CDxfExporter::BeginFile(CExportFile* file)
{
    if (!file)
        return false;
    CString description;
    if (!GetMetadataText(description, false))
        return false;

    // Names that collide after cutting and replacing ("Tree!" and "Tree?") get "_1", "_2", ...
    // so that every layout has its own layer and block.
    m_LayerNames.clear();
    std::set<std::wstring> used;
    for (const CFeatureLayout& layout : m_Layouts)
    {
        CString name = LayerName(layout.GetName());
        // "Tree!" takes "TREE_", so "Tree?" becomes "TREE__1". The base is cut to make room for
        // the suffix: a name of 31 characters keeps 29 before "_1". The loop runs on until a free
        // name is found.
        for (int k = 1; used.count(name.GetString()); ++k)
        {
            CString suffix;
            suffix.Format(L"_%d", k);
            name = LayerName(layout.GetName()).Left(31 - suffix.GetLength()) + suffix;
        }
        used.insert(name.GetString());
        // The names stay in the order of m_Layouts, because WriteFeature looks them up by layout
        // index.
        m_LayerNames.push_back(name);
    }

    // A selection without points has no extents: the header then holds zeros around the origin.
    const bool valid = m_Extents.IsValid();
    const double minX = valid ? m_Extents.MinX() : 0.0, minY = valid ? m_Extents.MinY() : 0.0;
    const double maxX = valid ? m_Extents.MaxX() : 0.0, maxY = valid ? m_Extents.MaxY() : 0.0;
    // The drawing's extents and limits get a margin of 5 units on every side, which also gives a
    // selection of a single point an area of its own.
    const double m = Spacing(5.0);
    std::string h =
        "\n0\nSECTION\n2\nHEADER\n9\n$EXTMIN\n" + Q(minX - m, minY - m) + "9\n$EXTMAX\n" +
        Q(maxX + m, maxY + m) + "9\n$LIMMIN\n" + Q(minX - m, minY - m) + "9\n$LIMMAX\n" +
        Q(maxX + m, maxY + m) + "9\n$VIEWCTR\n" + Q((minX + maxX) / 2, (minY + maxY) / 2) +
        "9\n$ACADVER\n1\nAC1009\n9\n$TEXTSTYLE\n7\nMONOTXT\n9\n$CLAYER\n8\n0\n9\n$TEXTSIZE\n40\n0.5\n9\n"
        "$PDMODE\n70\n3\n0\nENDSEC\n999\n==============\n";
    // Group 999 is a comment. The header text starts with a line break so that it ends the
    // description's line before the first section begins.
    file->WriteString(L"999\n" + description + W(h));
    file->WriteString(L"0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n");
    for (const CString& name : m_LayerNames)
        file->WriteString(L"0\nLAYER\n2\n" + name + L"\n70\n0\n62\n7\n6\nCONTINUOUS\n");
    // These are the layers the annotation in WriteFeature uses; a layer added there belongs in
    // this list too. North and east are declared only when they are written as texts.
    if (m_bAnnotation)
    {
        CString piece;
        std::vector<const wchar_t*> layers = {L"ANNO_PNTS", L"POINT"};
        if (m_bPnezd)
        {
            layers.push_back(L"ANNO_NRTH");
            layers.push_back(L"ANNO_EAST");
        }
        layers.push_back(L"ANNO_ELEV");
        layers.push_back(L"ANNO_DESC");
        for (const wchar_t* l : layers)
            piece += CString(L"0\nLAYER\n2\n") + l + L"\n70\n0\n62\n7\n6\nCONTINUOUS\n";
        file->WriteString(piece);
    }
    file->WriteString(L"0\nENDTAB\n0\nENDSEC\n999\n==============\n");
    if (m_bAttributes)
    {
        file->WriteString(L"0\nSECTION\n2\nBLOCKS\n");
        // One block per layout, named like its layer, which the INSERT entities refer to. Its base
        // point is the origin, so the block's point lands exactly on the inserted position.
        for (size_t k = 0; k < m_Layouts.size(); ++k)
        {
            const CString& n = m_LayerNames[k];
            file->WriteString(L" 0\nBLOCK\n 8\n" + n + L"\n 2\n" + n + L"\n 70\n66\n" + W(P(0, 0, 0)) +
                              L"  0\nPOINT\n 8\n" + n + L"\n" + W(P(0, 0, 0)));
            int index = 1;
            // The sample record supplies the attribute list for the whole layout, so every layout
            // needs one here.
            const CUdfFeatureRecord* sample = m_Layouts[k].m_pSample;
            for (POSITION p = sample->m_Attributes.GetHeadPosition(); p; ++index)
            {
                const CString tag = TagName(sample->m_Attributes.GetNext(p)->m_strName);
                // Each definition stands one step lower than the one before, at -3.2808, -6.5616
                // and so on, scaled for geographic files. Flag 70 with value 1 makes the attribute
                // invisible in the drawing.
                file->WriteString(L" 0\nATTDEF\n 8\n" + n + L"\n" + W(P(0, -Spacing(3.2808) * index, 0)) +
                                  L" 40\n0.5\n 1\n\n 3\n" + tag + L"\n 2\n" + tag + L"\n 70\n1\n");
            }
            file->WriteString(L"0\nENDBLK\n999\n--------\n");
        }
        file->WriteString(L"0\nENDSEC\n999\n=================\n");
    }
    file->WriteString(L"0\nSECTION\n2\nENTITIES\n");
    return true;
}

// Returns -1 if the feature cannot be written, otherwise the number of POINT or INSERT entities on
// the layout's layer. Annotation and polylines are not counted, so a line written without
// attributes returns 0.
int CDxfExporter::WriteFeature(CUdfFeatureRecord* feature, CExportFile* file)
{
    if (!file || !feature)
        return -1;
    // The feature's id indexes the table of layouts. An id beyond the table or without a layout is
    // refused, since there would be no layer to put it on.
    const std::uint32_t index = feature->GetId().Value();
    const int layoutIndex = index < m_LayoutOfFeature.size() ? m_LayoutOfFeature[index] : -1;
    if (layoutIndex < 0 || static_cast<size_t>(layoutIndex) >= m_LayerNames.size())
        return -1;
    const CString& n = m_LayerNames[static_cast<size_t>(layoutIndex)];

    struct Converted
    {
        const CUdfPointRecord* point;
        double x, y, z;
    };
    // All positions are converted before the first write, so a missing point or a failed
    // conversion leaves no half-written feature in the file.
    std::vector<Converted> points;
    points.reserve(static_cast<size_t>(feature->m_Points.GetCount()));
    for (POSITION p = feature->m_Points.GetHeadPosition(); p;)
    {
        const CUdfPointRecord* pt = feature->m_Points.GetNext(p);
        if (!pt)
            return -1;
        Converted c{pt, 0, 0, 0};
        if (!ConvertPosition(pt->m_dLatitude, pt->m_dLongitude, pt->m_dHeight, c.x, c.y, c.z))
            return -1;
        points.push_back(c);
    }

    if (m_bAnnotation)
    {
        const double h = m_dTextHeight;
        char hText[64];
        std::snprintf(hText, sizeof hText, "%.5f\n", h);
        bool first = true;
        for (const Converted& c : points)
        {
            file->WriteString(L" 0\nPOINT\n 8\nPOINT\n" + W(P(c.x, c.y, c.z)));
            int row = 0;
            // Texts stand one text height right of the point and each row two heights lower: with
            // height 1 and a point at (100, 200) they start at (101, 200), (101, 198), (101, 196).
            // Number bodies bring their own line break; descriptions do not, and the flag adds it.
            auto text = [&](const wchar_t* layer, const CString& body, bool description)
            {
                file->WriteString(CString(L" 0\nTEXT\n 8\n") + layer + L"\n" +
                                  W(P(c.x + h, c.y - 2 * h * row, c.z)) + L" 40\n" + W(hText) + L" 1\n" +
                                  body + (description ? L"\n 50\n0.0\n" : L" 50\n0.0\n"));
                ++row;
            };
            char buf[64];
            std::snprintf(buf, sizeof buf, "%d\n", static_cast<int>(c.point->m_nPointId.Value()));
            text(L"ANNO_PNTS", W(buf), false);
            if (m_bPnezd)
            {
                std::snprintf(buf, sizeof buf, "%.4f\n", c.y);
                text(L"ANNO_NRTH", W(buf), false);
                std::snprintf(buf, sizeof buf, "%.4f\n", c.x);
                text(L"ANNO_EAST", W(buf), false);
            }
            std::snprintf(buf, sizeof buf, "%.4f\n", c.z);
            text(L"ANNO_ELEV", W(buf), false);
            text(L"ANNO_DESC", OneLine(c.point->m_strName), true);
            // The attributes belong to the feature, so they are listed once, below the first
            // point's name, and not again at every vertex.
            if (m_bAttributes && first)
                for (POSITION p = feature->m_Attributes.GetHeadPosition(); p;)
                    text(L"ANNO_DESC", OneLine(AttributeText(feature->m_Attributes.GetNext(p))), true);
            first = false;
        }
    }

    int count = 0;
    if (!m_bAttributes)
    {
        // Without attributes only a point feature gets a POINT entity, for its first position;
        // lines and areas are drawn by the polyline below.
        if (feature->m_nKind == UDF_KIND_POINT && !points.empty())
        {
            const Converted& c = points.front();
            file->WriteString(L" 0\nPOINT\n 8\n" + n + L"\n" + W(P(c.x, c.y, c.z)));
            count = 1;
        }
    }
    else
    {
        // With attributes every position gets an insert, the vertices of lines and areas included,
        // and each insert repeats the feature's values. Group 66 announces the ATTRIB entities,
        // which run up to the SEQEND.
        for (const Converted& c : points)
        {
            CString piece =
                L" 0\nINSERT\n 8\n" + n + L"\n 2\n" + n + L"\n" + W(P(c.x, c.y, c.z)) + L" 66\n1\n";
            file->WriteString(piece);
            int k = 1;
            for (POSITION p = feature->m_Attributes.GetHeadPosition(); p; ++k)
            {
                const CUdfAttributeRecord* a = feature->m_Attributes.GetNext(p);
                file->WriteString(L" 0\nATTRIB\n 8\n" + n + L"\n" +
                                  W(P(c.x, c.y - Spacing(3.2808) * (k + 1), c.z)) +
                                  L" 40\n0.5\n 50\n0.0\n 1\n" + OneLine(AttributeText(a)) + L"\n 2\n" +
                                  TagName(a->m_strName) + L"\n 70\n1\n");
            }
            file->WriteString(L" 0\nSEQEND\n");
            ++count;
        }
    }

    // -1 means no polyline: point features, and lines or areas of a single point. 41 is 40 plus
    // bit 1, which marks a closed polyline; an area of only two points goes without that bit.
    int flags = -1;
    if (feature->m_nKind == UDF_KIND_LINE && points.size() > 1)
        flags = 40;
    else if (feature->m_nKind == UDF_KIND_AREA && points.size() >= 3)
        flags = 41;
    else if (feature->m_nKind == UDF_KIND_AREA && points.size() == 2)
        flags = 40;
    if (flags >= 0)
    {
        CString head;
        head.Format(L"0\nPOLYLINE\n66\n1\n8\n%s\n70\n%d\n", n.GetString(), flags);
        CString body = head + W(P(0, 0, 0));
        for (const Converted& c : points)
            body += L" 0\nVERTEX\n 8\n" + n + L"\n 70\n32\n" + W(P(c.x, c.y, c.z));
        COrvaFieldDoc* doc = GetDocument();
        const bool open = doc && std::find(doc->m_OpenFeatures.begin(), doc->m_OpenFeatures.end(), feature) !=
                                     doc->m_OpenFeatures.end();
        // An area that is not among the document's open features ends with its first vertex again,
        // so three points give four vertices. Without a document it counts as not open.
        if (feature->m_nKind == UDF_KIND_AREA && !open && !points.empty())
            body += L" 0\nVERTEX\n 8\n" + n + L"\n 70\n32\n" + W(P(points[0].x, points[0].y, points[0].z));
        body += L"0\nSEQEND\n";
        file->WriteString(body);
    }
    return count;
}

bool CDxfExporter::EndFile(CExportFile* file)
{
    if (!file)
        return false;
    // Ends the ENTITIES section that BeginFile opened; it must come after the last WriteFeature.
    file->WriteString(L"0\nENDSEC\n");
    file->WriteString(L"0\nEOF\n");
    return true;
}
