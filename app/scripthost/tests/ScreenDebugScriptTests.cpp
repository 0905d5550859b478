// The map window's size and its transformer's state read by scripts from a headless map control.
#include "FamilyScriptRunner.h"

#include "scripthost/ScriptMapAccess.h"

#include "geometry/draw/CTransformer.h"
#include "mapcontrol/CMapControl.h"
#include "ui/Wnd.h"

#include <cmath>

using namespace familytest;

namespace
{
// Hands the script functions the map control it was given as the active one. It keeps the pointer
// without owning it, so the control has to outlive this object.
class OneMapControl : public IScriptScreen
{
public:
    explicit OneMapControl(CMapControl* map) : m_pMap(map) {}
    CMapControl* GetActiveMapControl() override { return m_pMap; }

private:
    CMapControl* m_pMap;
};

// Both calls carry surplus arguments that the expected results do not depend on. Kept values
// arrive in call order: kept[0] is the window size, kept[1] the transformer state.
const char kScript[] = "keep(orva_getscreenrect(1, \"ignored\"))\nkeep(debug_mapcontrol(\"ignored\", 2))\n";
} // namespace

TEST(ScreenDebugScripts, WindowSizeAndTransformerOfTheActiveMap)
{
    CWnd parent;
    parent.CreateEx(0, nullptr, L"Main", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr);
    CMapControl map;
    ASSERT_TRUE(map.Create(WS_VISIBLE, CRect(0, 0, 240, 268), &parent, 100));
    OneMapControl screen(&map);
    SetScriptScreen(&screen);

    ScriptRun before = RunScript(kScript, {GetScreenDebugScriptFunctions()});
    ASSERT_EQ(before.kept.size(), 2u);
    EXPECT_EQ(Numbers(before.kept[0]), (std::vector<double>{240, 268}));
    // The comparison above is made on doubles, so the integer type needs its own check.
    EXPECT_EQ(ItemType(before.kept[0], 1), VT_I4);
    ASSERT_EQ(before.kept[1].GetNumItems(), 12) << "twelve items before the map has a view";
    EXPECT_EQ(ItemType(before.kept[1], 0), VT_BOOL);
    EXPECT_EQ(ItemNumber(before.kept[1], 0), 0.0);

    // A view of 240 by 268 map units on the 240 by 268 pixel window: one unit per pixel.
    ASSERT_TRUE(map.GetTransformer().Reset(CRect(0, 0, 240, 268), 1000, 1240, 2268, 2000));
    ScriptRun after = RunScript(kScript, {GetScreenDebugScriptFunctions()});
    ASSERT_EQ(after.kept.size(), 2u);
    const std::vector<double> state = Numbers(after.kept[1]);
    // Reset takes the y bounds as 2268, 2000, but the script lists the lower corner first: 1000,
    // 2000, then 1240, 2268. The sixth item is the scale, 240 units over 240 pixels = 1.
    const std::vector<double> expected = {1, 1000, 2000, 1240, 2268, 1, 240, 268, 1000, 2000, 1240, 2268};
    ASSERT_EQ(state.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(state[i], expected[i], 1e-9) << "item " << i + 1;
    // Starts at 1 because item 0 is the boolean flag.
    for (int i = 1; i < 12; ++i)
        EXPECT_EQ(ItemType(after.kept[1], i), VT_R8) << "item " << i + 1;

    SetScriptScreen(nullptr);
    // With no screen set, the first function returns a failure value and the second an unset one.
    ScriptRun none = RunScript(kScript, {GetScreenDebugScriptFunctions()});
    ASSERT_EQ(none.kept.size(), 2u);
    EXPECT_TRUE(IsFailure(none.kept[0])) << "no active map control";
    EXPECT_TRUE(IsUnset(none.kept[1]));
}
