// The waypoint-file library read from hand-written files and from its own writer.
#include "waypoint/CWayPointFile.h"

#include "core/CFile.h"
#include "geometry/draw/CCADPoint.h"
#include "geometry/draw/CCADPolyline.h"
#include "geometry/draw/CCADText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Writes the bytes as given, so the reading test does not depend on the library's own writer. A
// failed ASSERT leaves this helper but not the test that called it.
void WriteBytes(const CString& path, const std::string& bytes)
{
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite));
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.Close();
}

// Takes ownership of each element as it arrives and stops at the first null, which leaves the
// reader in its ended state.
std::vector<std::unique_ptr<CCADElement>> ReadAll(CWayPointFile& file)
{
    std::vector<std::unique_ptr<CCADElement>> all;
    while (CCADElement* e = file.ReadFeature())
        all.emplace_back(e);
    return all;
}
} // namespace

TEST(WayPointFile, ReadsPointsRoutesNotesAndPassesOverABadLine)
{
    const CString path = L"\\hand.way";
    WriteBytes(path, "A,4530.155000,-12215.300000,10.000000,Gate<ICON = 7>,\r\n"
                     "\r\n"
                     "R,1.5,2.5,0,Fence,,3.5,4.5,0,,,5.5,6.5,0,,\r\n"
                     ",7,8,0,,\r\n"
                     "Note,9,10,0,Careful<TEXT>,\r\n"
                     "B,11,12,0,Last\r\n"
                     "C,1x,2,0,Bad,\r\n"
                     "D,1,2,0,After,\r\n");
    CWayPointFile file;
    ASSERT_TRUE(file.Open(path));
    EXPECT_EQ(file.GetLoadProgress(), 0u);
    const auto all = ReadAll(file);
    // An ASSERT, because the indexing below would run past the vector if fewer features came back.
    ASSERT_EQ(all.size(), 6u);

    // The type is asserted before the cast, as static_cast itself checks nothing.
    ASSERT_EQ(all[0]->GetType(), 5);
    const auto* a = static_cast<const CCADPoint*>(all[0].get());
    EXPECT_DOUBLE_EQ(a->m_Point.x, 4530.155);
    EXPECT_DOUBLE_EQ(a->m_Point.y, -12215.3);
    EXPECT_EQ(CString(a->GetAttribute(L"Name")), CString(L"A"));
    EXPECT_EQ(CString(a->GetAttribute(L"Description")), CString(L"Gate"));

    ASSERT_EQ(all[1]->GetType(), 2);
    const CPolyline& route = static_cast<const CCADPolyline*>(all[1].get())->m_Polyline;
    // The route line has fifteen fields, hence three groups, and index 2 is the last of them.
    ASSERT_EQ(route.GetNumPoints(), 3);
    EXPECT_DOUBLE_EQ(route[2].x, 5.5);
    EXPECT_DOUBLE_EQ(route[2].y, 6.5);
    EXPECT_EQ(CString(all[1]->GetAttribute(L"Name")), CString(L"R"));
    EXPECT_EQ(CString(all[1]->GetAttribute(L"Description")), CString(L"Fence"));

    // A point without name or description has neither attribute.
    ASSERT_EQ(all[2]->GetType(), 5);
    EXPECT_TRUE(all[2]->GetAttribute(L"Name").IsEmpty());
    EXPECT_TRUE(all[2]->GetAttribute(L"Description").IsEmpty());

    ASSERT_EQ(all[3]->GetType(), 3);
    EXPECT_EQ(CString(all[3]->GetText()), CString(L"Note"));
    EXPECT_EQ(CString(all[3]->GetAttribute(L"Description")), CString(L"Careful"));

    // The last field of a line may lack its comma; the line "C" (line 7) is passed over and noted,
    // and "D" after it is read.
    EXPECT_EQ(CString(all[4]->GetAttribute(L"Description")), CString(L"Last"));
    EXPECT_EQ(CString(all[5]->GetAttribute(L"Name")), CString(L"D"));
    EXPECT_EQ(file.GetSkippedLines(), std::vector<unsigned>{7});
    EXPECT_FALSE(file.HasReadError());
    // ReadAll ran until null, so the ended flag gives this 100 rather than the position in the
    // file.
    EXPECT_EQ(file.GetLoadProgress(), 100u);
    EXPECT_EQ(file.ReadFeature(), nullptr);
}

TEST(WayPointFile, WritesWhatItReadsBackAndRefusesWhatItCannot)
{
    const CString path = L"\\written.way";
    CWayPointFile writer;
    ASSERT_TRUE(writer.Create(path));
    CCADPoint point(4530.155, -12215.3);
    point.SetAttribute(L"Name", L"P");
    EXPECT_TRUE(writer.WriteFeature(point));
    CPolyline vertices;
    vertices.AddPoint(1.0, 2.0);
    vertices.AddPoint(3.0, 4.0);
    CCADPolyline line(vertices);
    // With no name set, the line begins with an empty field:
    // ",1.000000,2.000000,0.000000,Track,,3.000000,4.000000,0.000000,,". Its ten fields read back
    // as two groups.
    line.SetAttribute(L"Description", L"Track");
    EXPECT_TRUE(writer.WriteFeature(line));
    CCADPoint comma(1.0, 1.0);
    comma.SetAttribute(L"Name", L"a,b");
    EXPECT_FALSE(writer.WriteFeature(comma));
    EXPECT_FALSE(writer.WriteFeature(CCADPolyline()));
    writer.Close();
    // Close drops the file, so even an element accepted earlier is now refused.
    EXPECT_FALSE(writer.WriteFeature(point));

    CWayPointFile reader;
    ASSERT_TRUE(reader.Open(path));
    const auto all = ReadAll(reader);
    // Exactly two features also shows that the refused elements left nothing in the file.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->GetType(), 5);
    EXPECT_EQ(CString(all[0]->GetAttribute(L"Name")), CString(L"P"));
    // The empty description field comes back as no attribute, since SetTexts skips empty texts.
    EXPECT_TRUE(all[0]->GetAttribute(L"Description").IsEmpty());
    EXPECT_EQ(all[1]->GetType(), 2);
    EXPECT_EQ(all[1]->GetNumPoints(), 2);
    EXPECT_EQ(CString(all[1]->GetAttribute(L"Description")), CString(L"Track"));
    EXPECT_FALSE(CWayPointFile().Open(L"\\missing.way"));
}
