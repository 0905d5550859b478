// The legend window: layout and snapshots of point, line and area themes, the pixels of class
// symbols, paging that reaches every class, range texts, and the "Edit Legend" menu.
#include "BasemapUiTestUtil.h"

#include "basemapui/CLegendWnd.h"

#include "ui/GdiApi.h"

#include <set>

namespace
{
using namespace bmui;

// Keeps the hints in order and counts the saves, so a test can tell one change of the theme from
// several.
struct HintServices : CBasemapUiTestServices
{
    std::vector<std::pair<UINT, LPARAM>> hints;
    int saves = 0;
    void RaiseHint(UINT hint, LPARAM data) override { hints.emplace_back(hint, data); }
    void SaveBasemapConfig() override { ++saves; }
};

// Builds an enabled theme in memory, without a layer or a file. Class i runs from i x 0.5 to (i +
// 1) x 0.5, so class 1 covers 0.5 to 1 and each class starts where the one before it ends; the
// merge test relies on this.
std::unique_ptr<CTheme> MakeTheme(int kind, int count, int size = 4)
{
    auto t = std::make_unique<CTheme>();
    t->SetEnabled(true);
    t->SetFeatureKind(kind);
    // Area themes get text values and the others numbers, so both kinds of class label appear in
    // the snapshots.
    t->SetValueKind(kind == THEME_FEATURE_AREA ? THEME_VALUE_TEXT : THEME_VALUE_NUMBER);
    t->SetFeatureName(L"vegetation_zones.shp");
    t->SetFieldName(L"HEIGHT_CLASS");
    const std::vector<COLORREF> colours = CTheme::MakeDistinctColors(count);
    // The styles repeat after five classes: class 5 has style 32 again. Five classes are thus
    // enough to show each of them once.
    static const WORD styles[] = {32, 34, 36, 37, 33};
    for (int i = 0; i < count; ++i)
    {
        auto* c = new CThemeClass;
        c->m_dLow = i * 0.5;
        c->m_dHigh = (i + 1) * 0.5;
        c->SetValue(CString(L"class ") + CString(std::to_wstring(i).c_str()));
        c->m_crColor = colours[static_cast<size_t>(i)];
        c->m_nSize = static_cast<WORD>(size);
        c->m_nStyle = styles[i % 5];
        t->AddClass(c, true);
    }
    return t;
}

// Gives each test a new legend window of 180 x 300 and recorded services. The window size is fixed
// because the tests check pixels and page lengths. If the window cannot be created, the fatal
// failure in SetUp keeps the test body from running.
struct LegendFixture : ::testing::Test
{
    void SetUp() override
    {
        CWnd& main = TestMainWindow();
        ASSERT_TRUE(legend.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 180, 300), &main, 1));
        SetBasemapUiServices(&services);
    }
    void TearDown() override
    {
        // The recorder is a member of this fixture and goes away with it, so the defaults are put
        // back first.
        SetBasemapUiServices(&TestBasemapUiDefaults());
        legend.DestroyWindow();
    }
    void Snapshot(const char* name) { CTestDriver::SaveSnapshot(&legend, SnapshotPath(name).string().c_str()); }
    CLegendWnd legend;
    HintServices services;
};

TEST_F(LegendFixture, PointSymbolsByStyleCode)
{
    auto theme = MakeTheme(THEME_FEATURE_POINT, 5, 4);
    legend.SetTheme(theme.get(), nullptr);
    Snapshot("legend_points.png");
    CDC* dc = legend.GetPictureDC();
    ASSERT_NE(dc, nullptr);
    const int rh = legend.GetRowHeight();
    const COLORREF background = ::GetSysColor(COLOR_STATIC);
    // Row i starts at 2 + (2 + i) x row height; the symbol's centre is (10, top + rh / 2), radius 4.
    for (int i = 0; i < 5; ++i)
    {
        const CThemeClass& c = *theme->GetClass(i);
        // With a row height of 20, for example, class 0 would be centred at 2 + 2 x 20 + 10 = 52
        // and class 1 at 72; the 2 in (2 + i) stands for the two title rows.
        const int y = 2 + (2 + i) * rh + rh / 2;
        EXPECT_EQ(dc->GetPixel(10, y), c.m_crColor) << "centre of style " << c.m_nStyle;
        // The symbol reaches x = 14, so x = 17 is three pixels past its edge and shows that it is
        // not drawn larger than its size.
        EXPECT_EQ(dc->GetPixel(10 + 4 + 3, y), background) << "right of style " << c.m_nStyle;
        // Near the top left corner: inside the square, outside the circle, the triangles and the
        // diamond.
        const COLORREF corner = dc->GetPixel(10 - 4 + 1, y - 4 + 1);
        // The tested pixel lies 3 left of the centre and 3 above it. The square reaches 4 each way
        // and covers it. The circle does not, as the distance is about 4.24, more than 4; nor does
        // the diamond, as 3 + 3 is more than 4.
        if (c.m_nStyle == 32)
        {
            EXPECT_EQ(corner, c.m_crColor);
        }
        else if (c.m_nStyle != 37) // the point-down triangle has its base at the top
        {
            EXPECT_EQ(corner, background) << "corner of style " << c.m_nStyle;
        }
    }
    // Five classes fit on one page, so there is no paging row and the hit items are the classes
    // alone.
    EXPECT_EQ(legend.GetPageCount(), 1);
    EXPECT_EQ(legend.GetHitItems().size(), 5u);
    // Range texts of the classes: 0.5 to 1 reads "0.50 - 1".
    EXPECT_EQ(Narrow(CLegendWnd::FormatRangeNumber(0.5) + L" - " + CLegendWnd::FormatRangeNumber(1.0)),
              "0.50 - 1");
}

TEST_F(LegendFixture, LineAndAreaThemes)
{
    auto lines = MakeTheme(THEME_FEATURE_LINE, 4, 3);
    legend.SetTheme(lines.get(), nullptr);
    Snapshot("legend_lines.png");
    CDC* dc = legend.GetPictureDC();
    const int rh = legend.GetRowHeight();
    // The zig-zag starts at the row's bottom left, at (2, bottom - 1).
    const int bottom = 2 + 3 * rh;
    // Two title rows and the row of class 0 end at 2 + 3 x row height, which is the first pixel
    // below them, hence the 1 taken off.
    EXPECT_EQ(dc->GetPixel(2, bottom - 1), lines->GetClass(0)->m_crColor);

    auto areas = MakeTheme(THEME_FEATURE_AREA, 3);
    legend.SetTheme(areas.get(), nullptr);
    Snapshot("legend_areas.png");
    // The picture's DC is fetched again after the new theme is set, and the pointer from the line
    // theme is not used further.
    dc = legend.GetPictureDC();
    const int top = 2 + 2 * legend.GetRowHeight();
    // The swatch (2, top + 1) - (22, bottom - 1): black frame, class colour inside.
    EXPECT_EQ(dc->GetPixel(2, top + 1), 0u);
    // x = 12 is the middle of the swatch, halfway between 2 and 22, well clear of the frame.
    EXPECT_EQ(dc->GetPixel(12, top + legend.GetRowHeight() / 2), areas->GetClass(0)->m_crColor);
}

// Walks through the pages by tapping NEXT, as a user would, and collects the class behind each hit
// item. This finds classes that are skipped at a page break as well as those shown on two pages.
TEST_F(LegendFixture, PagesReachEveryClassOnce)
{
    // The counts lie around the page limits: 11 is the most that fits without paging and 12 the
    // first that needs it; 20 fills two pages and 21 starts a third; 31 and 41 leave a single
    // class on the last page.
    for (int count : {11, 12, 20, 21, 25, 29, 31, 41})
    {
        auto theme = MakeTheme(THEME_FEATURE_AREA, count);
        legend.SetTheme(theme.get(), nullptr);
        // A multiset keeps duplicates, so a class shown on two pages is counted twice and fails
        // the check for exactly one.
        std::multiset<const void*> seen;
        for (int page = 0; page < legend.GetPageCount(); ++page)
        {
            int shown = 0;
            // The paging items carry kPrev or kNext in place of a class pointer, so they are left
            // out of the count.
            for (const auto& item : legend.GetHitItems())
                if (item.data != reinterpret_cast<const void*>(CLegendWnd::kPrev) &&
                    item.data != reinterpret_cast<const void*>(CLegendWnd::kNext))
                {
                    seen.insert(item.data);
                    ++shown;
                }
            // Up to 11 classes share the single page; with more, a page holds at most ten.
            EXPECT_LE(shown, count <= 11 ? 11 : 10) << count;
            if (page + 1 < legend.GetPageCount())
            {
                // Tap NEXT, in the right half of the paging row.
                const CLegendWnd::HitItem* next = nullptr;
                for (const auto& item : legend.GetHitItems())
                    if (item.data == reinterpret_cast<const void*>(CLegendWnd::kNext))
                        next = &item;
                ASSERT_NE(next, nullptr) << count;
                CTestDriver::Tap(&legend, next->rect.CenterPoint());
                CTestDriver::DispatchPending();
                // This check is fatal: if the page did not turn, the loop would collect the same
                // classes again and report misleading duplicates.
                ASSERT_EQ(legend.GetPage(), page + 1) << count;
            }
            if (count == 25 && page == 1)
                Snapshot("legend_page2.png");
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(count)) << count;
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(seen.count(theme->GetClass(i)), 1u) << count << " class " << i;
        // Rounds up to full tens: 25 classes give 34 / 10 = 3 pages and 20 give 29 / 10 = 2.
        // Eleven are the exception, since the formula would give 2 but they fit on one page.
        EXPECT_EQ(legend.GetPageCount(), count <= 11 ? 1 : (count + 9) / 10);
    }
}

// Decimals are not padded to a fixed width: 0.1 stays "0.1", although 0.5 reads "0.50" in the
// point test. Large values change to exponent form, which 1000 does not need yet but 200000 does.
TEST(Legend, RangeNumbers)
{
    EXPECT_EQ(Narrow(CLegendWnd::FormatRangeNumber(1.25)), "1.25");
    EXPECT_EQ(Narrow(CLegendWnd::FormatRangeNumber(1000)), "1000");
    EXPECT_EQ(Narrow(CLegendWnd::FormatRangeNumber(0.05)), "0.05");
    EXPECT_EQ(Narrow(CLegendWnd::FormatRangeNumber(0.1)), "0.1");
    EXPECT_EQ(Narrow(CLegendWnd::FormatRangeNumber(200000)), "2E+05");
}

// Class 1 covers 0.5 to 1 and class 2 covers 1 to 1.5; merging them leaves three classes, with
// class 1 reaching 1.5.
TEST_F(LegendFixture, EditLegendMenuMergesTheTappedClass)
{
    auto theme = MakeTheme(THEME_FEATURE_AREA, 4);
    legend.SetTheme(theme.get(), nullptr);
    // Copied, not held by reference, because the merge lays the legend out again and replaces its
    // hit items.
    const CLegendWnd::HitItem item = legend.GetHitItems()[1];
    CTestDriver::OnText(L"Merge with next class",
                        [](CWnd* menu) { EXPECT_TRUE(CTestDriver::TapMenuItem(menu, L"Merge with next class")); });
    // 60 pixels from the left edge is past the symbol; a tap on the symbol itself opens the colour
    // picker instead of this menu.
    CTestDriver::Tap(&legend, CPoint(item.rect.left + 60, item.rect.CenterPoint().y)); // on the text
    CTestDriver::DispatchPending();
    ASSERT_EQ(theme->GetClassCount(), 3);
    EXPECT_EQ(theme->GetClass(1)->m_dHigh, 1.5); // class 1 took the high of class 2
    // The 1 goes with a change of the classes themselves; a mere change of colour raises the same
    // hint with 0.
    EXPECT_EQ(services.hints, (std::vector<std::pair<UINT, LPARAM>>{{34, 1}}));
    EXPECT_EQ(services.saves, 1);
    EXPECT_EQ(legend.GetHitItems().size(), 3u); // laid out again at once
    CTestDriver::Reset();
    CTestDriver::Arm();
}
} // namespace

#include "foundation/CColorButton.h"
#include "res/FoundationRes.h"

namespace
{
using namespace bmui;

// A tap on a class symbol opens the colour picker; a new colour goes into the class, hint 34
// with 0 is raised and the configuration saved.
TEST_F(LegendFixture, SymbolTapPicksTheClassColour)
{
    auto theme = MakeTheme(THEME_FEATURE_AREA, 3);
    legend.SetTheme(theme.get(), nullptr);
    const CLegendWnd::HitItem item = legend.GetHitItems()[2];
    CTestDriver::OnDialog(IDD_SELECT_COLOR,
                          [](CWnd* w)
                          {
                              auto* d = static_cast<CSelectColorDlg*>(w);
                              // Sets the new colour directly and then confirms through OnOK, so
                              // the test does not depend on where the picker draws its colours.
                              d->m_NewSample.SetColor(0x00FF00);
                              d->OnOK();
                          });
    // 5 pixels from the left edge falls on the swatch, which is about 20 pixels wide.
    CTestDriver::Tap(&legend, CPoint(item.rect.left + 5, item.rect.CenterPoint().y));
    CTestDriver::DispatchPending();
    EXPECT_EQ(theme->GetClass(2)->m_crColor, 0x00FF00u);
    EXPECT_TRUE(theme->m_bModified);
    EXPECT_EQ(services.hints, (std::vector<std::pair<UINT, LPARAM>>{{34, 0}}));
    EXPECT_EQ(services.saves, 1);
    CTestDriver::Reset();
    CTestDriver::Arm();
}
} // namespace
