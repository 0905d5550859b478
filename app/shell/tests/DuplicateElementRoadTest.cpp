// Edit > Duplicate Element of a logged line, through the program: the copy of a 500-point line is
// one batch of writes that reaches the storage in one sync of the project file, not one per
// record, and the file read back holds the copy's points "P1" to "P500", 10 pixels north-east of
// the source at the height of the selected vertex.
//
// The syncs are counted where they reach the system: this test program's own fsync stands in
// front of the C library's and counts the calls on the project file before passing them on.
#include "ScriptRoad.h"
#include "VertexSelection.h"

#include "mapcontrol/CMapControl.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"

#include <atomic>
#include <cstdio>
#include <string>

#include <dlfcn.h>
#include <unistd.h>

namespace
{
std::atomic<int> g_countedFd{-1};
std::atomic<int> g_syncs{0};

// The descriptor of the open file whose host path is path, or -1.
int DescriptorOf(const std::string& path)
{
    for (int fd = 0; fd < 4096; ++fd)
    {
        char link[64], target[4096];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t n = ::readlink(link, target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<size_t>(n)) == path)
            return fd;
    }
    return -1;
}
} // namespace

extern "C" int fsync(int fd)
{
    using Fsync = int (*)(int);
    static const auto next = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    if (fd >= 0 && fd == g_countedFd.load())
        ++g_syncs;
    return next ? next(fd) : -1;
}

using DuplicateRoad = scriptroad::ScriptRoad;

TEST_F(DuplicateRoad, DuplicatingALineOfFiveHundredPointsSyncsTheProjectFileOnce)
{
    ASSERT_NO_FATAL_FAILURE(StartWithProject(L"dup500.udf"));
    COrvaFieldDoc* doc = app->GetActiveDoc();
    ASSERT_NE(doc, nullptr);
    auto* map = static_cast<CMapControl*>(View()->GetMapControl());
    ASSERT_NE(map, nullptr);
    constexpr int kPoints = 500;
    auto* line = new CUdfFeatureRecord;
    line->m_strName = L"Fence";
    line->m_nKind = UDF_KIND_LINE;
    for (int i = 0; i < kPoints; ++i)
        ASSERT_TRUE(LogPointInto(*doc, line, 47.61 + (i % 2) * 2e-5, -122.33 + i * 2e-5, 5000 + i));
    ASSERT_TRUE(doc->EndFeature(line));
    doc->m_LogTarget.Reset();
    const std::uint32_t sourceId = line->GetId();
    const std::uint32_t copyId = doc->GetNextFeatureId();
    CUdfPointRecord* selected = line->m_Points.GetAt(line->m_Points.FindIndex(1));
    const double height = selected->m_dHeight;
    TapVertexWithEditingStylus(*map, line, selected);
    ASSERT_NE(map->GetSelection(), nullptr);

    g_countedFd = DescriptorOf(HostPath(doc->m_UdfFile.m_strPath));
    ASSERT_GE(g_countedFd.load(), 0);
    g_syncs = 0;
    map->SendMessage(WM_COMMAND, 33136, 0); // Edit > Duplicate Element
    CTestDriver::DispatchPending();
    const int syncs = g_syncs.load();
    g_countedFd = -1;
    EXPECT_EQ(syncs, 1) << "syncs of the project file for one duplicated line";
    EXPECT_TRUE(CTestDriver::Unanswered().empty());

    const auto back = scriptroad::ReadBack(*doc);
    ASSERT_NE(back, nullptr);
    const CUdfFeatureRecord* source = back->FindFeature(sourceId);
    const CUdfFeatureRecord* copy = back->FindFeature(copyId);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->m_Points.GetCount(), kPoints);
    EXPECT_EQ(copy->m_strName, CString(L"Fence"));
    int i = 0;
    double dLat = 0, dLon = 0;
    for (POSITION s = source->m_Points.GetHeadPosition(), c = copy->m_Points.GetHeadPosition(); s && c; ++i)
    {
        const CUdfPointRecord* a = source->m_Points.GetNext(s);
        const CUdfPointRecord* b = copy->m_Points.GetNext(c);
        CString name;
        name.Format(L"P%d", i + 1);
        EXPECT_EQ(b->m_strName, name);
        EXPECT_DOUBLE_EQ(b->m_dHeight, height);
        if (i == 0)
            dLat = b->m_dLatitude - a->m_dLatitude, dLon = b->m_dLongitude - a->m_dLongitude;
        // Every point moved by the same offset, north and east.
        EXPECT_NEAR(b->m_dLatitude - a->m_dLatitude, dLat, 1e-12);
        EXPECT_NEAR(b->m_dLongitude - a->m_dLongitude, dLon, 1e-12);
    }
    EXPECT_GT(dLat, 0.0);
    EXPECT_GT(dLon, 0.0);
}
