// Redlining objects created, styled, found, selected, moved and deleted by scripts, in a redlining
// layer and a CAD stack such as the application holds.
#include "FamilyScriptRunner.h"

#include "scripthost/ScriptMapAccess.h"

#include "geometry/draw/CCADCircle.h"
#include "geometry/draw/CCADLayer.h"
#include "geometry/draw/CCADPolyline.h"
#include "geometry/draw/CCADRect.h"
#include "geometry/draw/CCADStack.h"
#include "geometry/draw/CCADText.h"

using namespace familytest;

namespace
{
// Holds the layers that the script functions work on and registers them for the length of one
// test. m_Layers is declared last because it is built from the other two, and the registration is
// withdrawn before any of the three is destroyed. Objects stay in the layers from one Script call
// to the next within a test.
class RedliningScripts : public ::testing::Test
{
protected:
    RedliningScripts() : m_Layers(m_Redlining, m_Stack) { SetScriptRedlining(&m_Layers); }
    ~RedliningScripts() override { SetScriptRedlining(nullptr); }

    ScriptRun Script(const std::string& text) { return RunScript(text, {GetRedliningScriptFunctions()}); }

    CCADLayer m_Redlining;
    CCADStack m_Stack;
    CScriptRedliningLayers m_Layers;
};
} // namespace

TEST_F(RedliningScripts, CreatesEachKindAndReadsItsGeometryBack)
{
    // Each keep() adds one entry to run.kept, so the indexes below follow the order of the keep
    // lines: 0 to 4 are the creations, 5 the count, 6 to 10 the coordinates, then names, text,
    // font and extents. A keep line put in the middle shifts all later indexes.
    ScriptRun run = Script("dim xs[6]\n"
                     "xs[0] = 0\nxs[1] = 0\nxs[2] = 10\nxs[3] = 0\nxs[4] = 10\nxs[5] = 5\n"
                     "keep(orva_cadrectangle(1, 100, 200, 150, 260))\n"
                     "keep(orva_cadcircle(2, 50, 60, 7.5))\n"
                     "keep(orva_cadpolyline(3, 3, xs))\n"
                     "keep(orva_cadtext(4, 12, 34, \"gate\"))\n"
                     "keep(orva_cadtextscaled(5, 1, 2, 3, 4, \"title\", \"Courier\"))\n"
                     "keep(orva_cadnumobjects())\n"
                     "keep(orva_cadcoord(1))\nkeep(orva_cadcoord(2))\nkeep(orva_cadcoord(3))\n"
                     "keep(orva_cadcoord(65540))\nkeep(orva_cadcoord(5))\n"
                     "keep(orva_cadobjectname(1))\nkeep(orva_cadobjectname(3))\n"
                     "keep(orva_cadgettext(5))\nkeep(orva_cadgetfont(5))\n"
                     "keep(orva_cadgetextents(1))\n");
    ASSERT_TRUE(run.errors.empty()) << DevicePath::WideToUtf8(run.errors[0]);
    ASSERT_EQ(run.kept.size(), 16u);
    for (int i = 0; i < 5; ++i)
    {
        // The type is checked apart from the value because creation reports success as a double,
        // while the object count below comes back as an integer.
        EXPECT_EQ(ItemType(run.kept[i]), VT_R8) << "creation " << i;
        EXPECT_EQ(ItemNumber(run.kept[i]), 1.0) << "creation " << i;
    }
    EXPECT_EQ(ItemType(run.kept[5]), VT_I4);
    EXPECT_EQ(ItemNumber(run.kept[5]), 5.0);
    EXPECT_EQ(Numbers(run.kept[6]), (std::vector<double>{100, 200, 150, 260}));
    EXPECT_EQ(Numbers(run.kept[7]), (std::vector<double>{50, 60, 7.5}));
    EXPECT_EQ(Numbers(run.kept[8]), (std::vector<double>{0, 0, 10, 0, 10, 5}));
    // 65540 names redlining element 4 (its low 16 bits): x, y, then the text.
    ASSERT_EQ(run.kept[9].GetNumItems(), 3);
    EXPECT_EQ(ItemNumber(run.kept[9], 0), 12.0);
    EXPECT_EQ(ItemNumber(run.kept[9], 1), 34.0);
    EXPECT_EQ(ItemText(run.kept[9], 2), L"gate");
    EXPECT_TRUE(IsUnset(run.kept[10])) << "a scaled text has no coordinates for scripts";
    EXPECT_EQ(ItemText(run.kept[11]), L"RECTANGLE");
    EXPECT_EQ(ItemText(run.kept[12]), L"POLYLINE");
    EXPECT_EQ(ItemText(run.kept[13]), L"title");
    EXPECT_EQ(ItemText(run.kept[14]), L"Courier");
    EXPECT_EQ(Numbers(run.kept[15]), (std::vector<double>{100, 200, 150, 260}));

    // The cast is unchecked and relies on id 5 having been made by orva_cadtextscaled in the
    // script above.
    auto* scaled = static_cast<CCADTextScaled*>(m_Redlining.GetElement(5));
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->m_nOption, 1);
    // The script gives the corners point by point as 1, 2 and 3, 4, while CRect2D takes both x
    // values before both y values, hence 1, 3, 2, 4.
    EXPECT_EQ(scaled->m_Rect, CRect2D(1, 3, 2, 4));
    EXPECT_TRUE(m_Redlining.GetElement(1)->IsTransparent()) << "no colour arguments, no fill";
}

TEST_F(RedliningScripts, ColourAndHatchArgumentsByCount)
{
    // A rectangle has five leading arguments, the id and two corners, so 8 arguments add a
    // foreground colour, 9 a hatch after it, and 11 a background colour instead. A circle has
    // four, so the same steps come at 7 and 8.
    ScriptRun run = Script("keep(orva_cadrectangle(1, 0, 0, 1, 1, 300, 0, 0))\n"
                     "keep(orva_cadrectangle(2, 0, 0, 1, 1, 255, 0, 0, 3))\n"
                     "keep(orva_cadrectangle(3, 0, 0, 1, 1, 1, 2, 3, 4, 5))\n"
                     "keep(orva_cadrectangle(4, 0, 0, 1, 1, 1, 2, 3, 4, 5, 6))\n"
                     "keep(orva_cadcircle(5, 0, 0, 1, 0, 255, 0, 2))\n"
                     "keep(orva_cadcircle(6, 0, 0, 1, 0, 0, 255))\n");
    ASSERT_TRUE(run.errors.empty());
    const CCADElement* r1 = m_Redlining.GetElement(1);
    const CCADElement* r2 = m_Redlining.GetElement(2);
    const CCADElement* r3 = m_Redlining.GetElement(3);
    const CCADElement* r4 = m_Redlining.GetElement(4);
    const CCADElement* c5 = m_Redlining.GetElement(5);
    const CCADElement* c6 = m_Redlining.GetElement(6);
    ASSERT_TRUE(r1 && r2 && r3 && r4 && c5 && c6);
    // 300 is 256 + 44, so 44 is left. Red sits in the lowest byte of a COLORREF, which lets the
    // plain number stand for the whole colour.
    EXPECT_EQ(r1->m_FgColor, 44u) << "300 keeps its low 8 bits";
    EXPECT_EQ(r2->m_FgColor, 255u) << "255, 0, 0 is red alone";
    EXPECT_EQ(r2->m_nHatch, 3);
    EXPECT_TRUE(r2->IsTransparent()) << "a rectangle's hatch leaves its transparency";
    // 10 arguments: the foreground colour only; 11: both colours and no hatch.
    EXPECT_EQ(r3->m_FgColor, RGB(1, 2, 3));
    EXPECT_EQ(r3->m_nHatch, -1);
    // The trailing 4 and 5 are too few for a second colour and are dropped, so the background
    // stays white instead of taking part of them.
    EXPECT_EQ(r3->m_BgColor, RGB(255, 255, 255));
    EXPECT_TRUE(r3->IsTransparent());
    EXPECT_EQ(r4->m_FgColor, RGB(1, 2, 3));
    EXPECT_EQ(r4->m_BgColor, RGB(4, 5, 6));
    EXPECT_EQ(r4->m_nHatch, -1);
    EXPECT_FALSE(r4->IsTransparent());
    EXPECT_EQ(c5->m_FgColor, RGB(0, 255, 0));
    EXPECT_EQ(c5->m_nHatch, 2);
    EXPECT_FALSE(c5->IsTransparent()) << "a circle's hatch fills it";
    EXPECT_EQ(c6->m_FgColor, RGB(0, 0, 255));
    EXPECT_TRUE(c6->IsTransparent());
}

TEST_F(RedliningScripts, PolylineListMustHoldThePointCount)
{
    struct Case
    {
        int items;
        bool added;
        int points;
    };
    // Three points need six values. The accepted sizes are those whose integer half is 3: 6 / 2
    // and 7 / 2 give 3, while 5 / 2 gives 2 and 8 / 2 gives 4. One spare value is let through, two
    // are not.
    for (const Case& c : {Case{6, true, 3}, Case{5, false, 0}, Case{8, false, 0}, Case{7, true, 3}})
    {
        // The layer outlives each pass and id 9 is used every time, so without this a polyline
        // from an accepted case would still be found in a refused one.
        m_Redlining.Clear();
        std::string script = "dim xs[" + std::to_string(c.items) + "]\n";
        for (int i = 0; i < c.items; ++i)
            script += "xs[" + std::to_string(i) + "] = " + std::to_string(i + 1) + "\n";
        script += "keep(orva_cadpolyline(9, 3, xs, 10, 20, 30))\n";
        ScriptRun run = Script(script);
        ASSERT_EQ(run.kept.size(), 1u) << c.items;
        EXPECT_EQ(ItemNumber(run.kept[0]), c.added ? 1.0 : -1.0) << c.items << " items";
        auto* line = static_cast<CCADPolyline*>(m_Redlining.GetElement(9));
        ASSERT_EQ(line != nullptr, c.added) << c.items << " items";
        // In the refused cases a null pointer is the expected outcome and has passed the check
        // above, so the geometry is read just for accepted ones.
        if (line)
        {
            ASSERT_EQ(line->m_Polyline.GetNumPoints(), c.points);
            // Values count up from 1, so the third point is made of xs[4] and xs[5], which hold 5
            // and 6.
            EXPECT_EQ(line->m_Polyline.GetPoint(2).x, 5.0);
            EXPECT_EQ(line->m_Polyline.GetPoint(2).y, 6.0);
            EXPECT_EQ(line->m_FgColor, RGB(10, 20, 30));
        }
    }
}

TEST_F(RedliningScripts, FindSelectMoveAndDelete)
{
    // The order of the calls matters, since each works on what the earlier ones left: the
    // rectangle spans 10 to 20, the circle sits at 100, 100 until it is moved, and the text at
    // 500, 500 lies outside each searched area.
    ScriptRun run = Script("keep(orva_cadfind(0, 0, 1000, 1000))\n"
                     "r = orva_cadrectangle(1, 10, 10, 20, 20)\n"
                     "r = orva_cadcircle(2, 100, 100, 5)\n"
                     "r = orva_cadtext(3, 500, 500, \"far\")\n"
                     "keep(orva_cadfind(0, 0, 200, 200))\n"
                     "keep(orva_cadmove(2, 300, 300))\n"
                     "keep(orva_cadfind(0, 0, 200, 200))\n"
                     "keep(orva_cadfind(350, 350, 450, 450))\n"
                     "keep(orva_cadcoord(2))\n"
                     "keep(orva_cadselect(15, 20))\n"
                     "keep(orva_cadgetsel())\n"
                     "keep(orva_cadselect(-500, -500))\n"
                     "keep(orva_cadgetsel())\n"
                     "keep(orva_cadsetsel(3))\n"
                     "keep(orva_cadsetsel(-1))\n"
                     "keep(orva_cadgetsel())\n"
                     "keep(orva_caddelete(65537))\n"
                     "keep(orva_caddelete(1))\n"
                     "keep(orva_cadnumobjects())\n"
                     "keep(orva_caddeleteall())\n"
                     "keep(orva_caddeleteall())\n"
                     "keep(orva_cadnumobjects())\n");
    ASSERT_TRUE(run.errors.empty());
    ASSERT_EQ(run.kept.size(), 19u);
    EXPECT_EQ(ItemType(run.kept[0]), VT_I4) << "nothing found is the integer 0";
    EXPECT_EQ(run.kept[0].GetNumItems(), 1);
    EXPECT_EQ(ItemNumber(run.kept[0]), 0.0);
    EXPECT_EQ(Numbers(run.kept[1]), (std::vector<double>{2, 1, 2})) << "count, then the ids";
    EXPECT_EQ(ItemType(run.kept[1], 1), VT_I4);
    EXPECT_EQ(ItemNumber(run.kept[2]), 1.0);
    EXPECT_EQ(Numbers(run.kept[3]), (std::vector<double>{1, 1})) << "the moved circle left the area";
    EXPECT_EQ(Numbers(run.kept[4]), (std::vector<double>{1, 2})) << "and is found where it went";
    // The move arguments are an offset and not a target: 100 + 300 = 400 on both axes, with the
    // radius unchanged. That puts the circle inside the 350 to 450 search.
    EXPECT_EQ(Numbers(run.kept[5]), (std::vector<double>{400, 400, 5}));
    EXPECT_EQ(ItemType(run.kept[6]), VT_BOOL);
    // True is expected to read as 1 here, although OLE stores VARIANT_TRUE as -1.
    EXPECT_EQ(ItemNumber(run.kept[6]), 1.0);
    EXPECT_EQ(ItemNumber(run.kept[7]), 1.0);
    EXPECT_EQ(ItemType(run.kept[8]), VT_BOOL);
    EXPECT_EQ(ItemNumber(run.kept[8]), 0.0);
    EXPECT_EQ(ItemNumber(run.kept[9]), 1.0) << "a miss leaves the selection";
    EXPECT_EQ(ItemNumber(run.kept[10]), 3.0);
    // orva_cadsetsel hands back the id it was given, so -1 here means that the selection was
    // cleared, and the orva_cadgetsel after it reads -1 as well.
    EXPECT_EQ(ItemNumber(run.kept[11]), -1.0);
    EXPECT_EQ(ItemNumber(run.kept[12]), -1.0);
    EXPECT_EQ(ItemNumber(run.kept[13]), 1.0) << "65537 names redlining element 1";
    EXPECT_TRUE(IsFailure(run.kept[14])) << "nothing left to delete";
    EXPECT_EQ(ItemNumber(run.kept[15]), 2.0);
    EXPECT_EQ(ItemNumber(run.kept[16]), 1.0);
    EXPECT_EQ(ItemNumber(run.kept[17]), 1.0) << "clearing an empty layer";
    EXPECT_EQ(ItemNumber(run.kept[18]), 0.0);
}

TEST_F(RedliningScripts, PropertiesReachTheRedliningOrTheLegendLayer)
{
    // The legend gets its own element 1, so the same low id exists in both layers and the checks
    // can tell which one a call changed. 65537 is 65536 + 1: high word 1, element 1.
    m_Stack.GetLegendLayer()->Add(1, new CCADRect(0, 0, 5, 5));
    ScriptRun run = Script("r = orva_cadrectangle(1, 0, 0, 1, 1)\n"
                     "keep(orva_cadsetcolor(65537, 1, 2, 3, 4, 5, 6))\n"
                     "keep(orva_cadsetfgcolor(65537, 7, 8, 9))\n"
                     "keep(orva_cadsetbgcolor(1, 300, 0, -1))\n"
                     "keep(orva_cadsetflags(1, 1))\n"
                     "keep(orva_cadsetflags(1, 4))\n"
                     "keep(orva_cadsetwidth(1, 2.5))\n"
                     "keep(orva_cadsethatch(65537, 4.9))\n"
                     "keep(orva_cadsetfill(1, 0.7))\n"
                     "keep(orva_cadsetfont(1, \"Arial\"))\n"
                     "keep(orva_cadgetfont(1))\n"
                     "keep(orva_cadsettext(1, \"no text here\"))\n"
                     "keep(orva_cadgettext(1))\n"
                     "keep(orva_cadsetwidth(2, 1))\n"
                     "keep(orva_cadsetfgcolor(65538, 1, 1, 1))\n");
    ASSERT_TRUE(run.errors.empty());
    ASSERT_EQ(run.kept.size(), 14u);
    const CCADElement* red = m_Redlining.GetElement(1);
    const CCADElement* legend = m_Stack.GetLegendLayer()->GetElement(1);
    EXPECT_EQ(red->m_FgColor, RGB(1, 2, 3)) << "orva_cadsetcolor reaches only the redlining layer";
    // This colour comes from the later orva_cadsetbgcolor, which replaced the 4, 5, 6 set by
    // orva_cadsetcolor. Each part keeps its low 8 bits: 300 becomes 44 and -1 becomes 255.
    EXPECT_EQ(red->m_BgColor, RGB(44, 0, 255));
    EXPECT_EQ(legend->m_FgColor, RGB(7, 8, 9)) << "the property family reaches the legend";
    // Flag 1 was set first and 4 after it; 1 | 4 = 5 shows that the second call did not replace
    // the first.
    EXPECT_EQ(red->m_dwFlags, 5u) << "flags are only added";
    EXPECT_EQ(red->m_dLineWidth, 2.5);
    // 4.9 is cut to 4, not rounded to 5.
    EXPECT_EQ(legend->m_nHatch, 4);
    EXPECT_FALSE(legend->IsTransparent());
    EXPECT_TRUE(red->IsTransparent()) << "0.7 truncates to 0: no fill";
    EXPECT_EQ(ItemText(run.kept[9]), L"Arial");
    EXPECT_EQ(ItemType(run.kept[11]), VT_BSTR);
    EXPECT_EQ(ItemText(run.kept[11]), L"") << "a rectangle keeps no text";
    // Entries 9 and 11 are left out because they hold texts. Entry 10 is in the list: setting a
    // text on a rectangle reports success even though nothing can be read back.
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10})
        EXPECT_EQ(ItemNumber(run.kept[i]), 1.0) << i;
    EXPECT_TRUE(IsFailure(run.kept[12])) << "no element 2";
    EXPECT_TRUE(IsFailure(run.kept[13])) << "no legend element 2";
}

TEST_F(RedliningScripts, AttributesAndTheNoteOfATextElement)
{
    // The attribute getters run before the setters, so the first three entries show the elements
    // as created and the last two show what was stored.
    ScriptRun run = Script("dim names[2]\ndim values[2]\ndim few[1]\n"
                     "names[0] = \"Owner\"\nnames[1] = \"Use\"\nvalues[0] = \"county\"\nvalues[1] = 7\n"
                     "few[0] = \"x\"\n"
                     "r = orva_cadrectangle(1, 0, 0, 1, 1)\n"
                     "r = orva_cadtext(2, 0, 0, \"check fence\")\n"
                     "keep(orva_cadgetattribnames(1))\n"
                     "keep(orva_cadgetattribnames(2))\n"
                     "keep(orva_cadgetattribvalues(2))\n"
                     "keep(orva_cadsetattributes(1, names, values))\n"
                     "keep(orva_cadsetattributes(2, names, few))\n"
                     "keep(orva_cadgetattribnames(1))\n"
                     "keep(orva_cadgetattribvalues(1))\n");
    ASSERT_TRUE(run.errors.empty());
    ASSERT_EQ(run.kept.size(), 7u);
    EXPECT_TRUE(IsUnset(run.kept[0])) << "no attributes and no text";
    EXPECT_EQ(Texts(run.kept[1]), (std::vector<std::wstring>{L"Note"}));
    EXPECT_EQ(Texts(run.kept[2]), (std::vector<std::wstring>{L"check fence"}));
    EXPECT_EQ(ItemNumber(run.kept[3]), 1.0);
    EXPECT_TRUE(IsFailure(run.kept[4])) << "lists of different lengths";
    // The Note pair is made up from the element's text when it is read and is not a stored
    // attribute. The count of 0 also shows that the refused call stored none of its pairs.
    EXPECT_EQ(m_Redlining.GetElement(2)->GetAttributeCount(), 0);
    EXPECT_EQ(Texts(run.kept[5]), (std::vector<std::wstring>{L"Owner", L"Use"}));
    // Values are stored as text, so the number 7 comes back with six decimals.
    EXPECT_EQ(Texts(run.kept[6]), (std::vector<std::wstring>{L"county", L"7.000000"}));
}

TEST_F(RedliningScripts, WithoutTheApplicationsLayersEveryFunctionFails)
{
    // Undoes the registration made by the fixture; its destructor clears it once more afterwards.
    SetScriptRedlining(nullptr);
    ScriptRun run = Script("keep(orva_cadrectangle(1, 0, 0, 1, 1))\nkeep(orva_cadnumobjects())\n"
                     "keep(orva_cadfind(0, 0, 1, 1))\nkeep(orva_cadsetwidth(1, 2))\n");
    // Four kept values show that a failing call gives back a failure value and the script runs on,
    // through creating, counting, finding and setting a property.
    ASSERT_EQ(run.kept.size(), 4u);
    for (const CBasicVariable& v : run.kept)
        EXPECT_TRUE(IsFailure(v));
}
