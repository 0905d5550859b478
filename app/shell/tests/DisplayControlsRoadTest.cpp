// Display Controls through the program (Display Options > Other > the filter's settings): the
// feature lists come from the open project, and the Time page's Earliest and Latest buttons give
// the times of its first and last logged points.
#include "ShellTestUtil.h"
#include "TestPaths.h"

#include "basemapui/CDisplayControlsDlg.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"
#include "res/BasemapUiRes.h"
#include "shell/CViewOptionsSheet.h"

#include "ui/Controls.h"

#include <ctime>

namespace
{
// The local calendar time of a logged time (seconds since 1970), as the pickers show it.
SYSTEMTIME Local(std::time_t seconds)
{
    std::tm tm{};
    localtime_r(&seconds, &tm);
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(tm.tm_year + 1900);
    st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
    st.wDay = static_cast<WORD>(tm.tm_mday);
    st.wHour = static_cast<WORD>(tm.tm_hour);
    st.wMinute = static_cast<WORD>(tm.tm_min);
    st.wSecond = static_cast<WORD>(tm.tm_sec);
    return st;
}

std::string Text(const SYSTEMTIME& st)
{
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", st.wYear, st.wMonth, st.wDay, st.wHour,
                  st.wMinute, st.wSecond);
    return text;
}

void Press(CWnd* w, int command)
{
    auto* d = static_cast<CStackDialog*>(w);
    d->m_CommandBar.ClickButton(d->m_CommandBar.CommandToIndex(command));
    CTestDriver::DispatchPending();
}
} // namespace

// A tree logged at 09:00 and a fence logged at 10:00 and 11:30 (on 1 June 2021, local time):
// the Point and Line pages list them; with a time range the Earliest and Latest buttons put 09:00
// and 11:30 into the pickers, and OK makes that range the project's filter.
TEST_F(ShellFixture, DisplayControlsListTheProjectsFeaturesAndItsLoggedTimes)
{
    ASSERT_NO_FATAL_FAILURE(StartFrame());
    ASSERT_TRUE(NewProject(L"filter.udf"));
    std::tm nine{};
    nine.tm_year = 121;
    nine.tm_mon = 5;
    nine.tm_mday = 1;
    nine.tm_hour = 9;
    nine.tm_isdst = -1;
    const std::time_t t0 = std::mktime(&nine);
    COrvaFieldDoc* doc = app->GetActiveDoc();
    CLogFeature tree(MakeUdfRecord<CUdfFeatureRecord>());
    tree->m_strName = L"Tree";
    tree->m_nKind = UDF_KIND_POINT;
    ASSERT_TRUE(LogPointInto(*doc, tree, 48.2, 16.37, static_cast<unsigned>(t0)));
    // A point feature was ended with its point.
    if (!tree->m_pEndRecord)
        EXPECT_TRUE(doc->EndFeature(tree.Get()));
    doc->m_LogTarget.Reset();
    CLogFeature fence(MakeUdfRecord<CUdfFeatureRecord>());
    fence->m_strName = L"Fence";
    fence->m_nKind = UDF_KIND_LINE;
    ASSERT_TRUE(LogPointInto(*doc, fence, 48.201, 16.371, static_cast<unsigned>(t0 + 3600)));
    ASSERT_TRUE(LogPointInto(*doc, fence, 48.202, 16.372, static_cast<unsigned>(t0 + 9000)));
    EXPECT_TRUE(doc->EndFeature(fence.Get()));
    doc->m_LogTarget.Reset();

    int points = -1, lines = -1;
    SYSTEMTIME from{}, to{};
    CTestDriver::OnDialog(
        IDD_VIEW_OPTIONS,
        [&](CWnd* w)
        {
            auto* sheet = static_cast<CViewOptionsSheet*>(w);
            CTestDriver::TapTab(&sheet->m_Tab, 2);
            if (!sheet->m_OtherPage.IsDlgButtonChecked(1327))
                CTestDriver::PressButton(&sheet->m_OtherPage, 1327);
            CTestDriver::OnDialog(
                IDD_DISPLAY_CONTROLS,
                [&](CWnd* c)
                {
                    auto* dlg = static_cast<CDisplayControlsDlg*>(c);
                    points = dlg->m_Points.m_List.GetItemCount();
                    lines = dlg->m_Lines.m_List.GetItemCount();
                    CTestDriver::TapTab(&dlg->m_Tabs, 3);
                    CTestDriver::PressButton(&dlg->m_Time, IDC_DC_RANGE);
                    CTestDriver::PressButton(&dlg->m_Time, IDC_DC_EARLIEST);
                    CTestDriver::PressButton(&dlg->m_Time, IDC_DC_LATEST);
                    static_cast<CDateTimeCtrl*>(dlg->m_Time.GetDlgItem(IDC_DC_FROM))->GetTime(&from);
                    static_cast<CDateTimeCtrl*>(dlg->m_Time.GetDlgItem(IDC_DC_TO))->GetTime(&to);
                    CTestDriver::SaveSnapshot(c, ORVA_SNAPSHOT_DIR "/display_controls_time.png");
                    Press(c, IDOK);
                });
            CTestDriver::PressButton(&sheet->m_OtherPage, 1642);
            Press(w, IDOK);
        });
    View()->SendMessage(WM_COMMAND, ID_DISPLAY_OPTIONS, 0);
    CTestDriver::DispatchPending();
    EXPECT_EQ(points, 1);
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(Text(from), Text(Local(t0)));
    EXPECT_EQ(Text(to), Text(Local(t0 + 9000)));
    EXPECT_NE(doc->m_Filter.m_nFlags & 32u, 0u) << "the time range is not in force";
    EXPECT_EQ(doc->m_Filter.m_tStart, static_cast<uint32_t>(t0));
    EXPECT_EQ(doc->m_Filter.m_tEnd, static_cast<uint32_t>(t0 + 9000));
}
