// Dialogs and property pages made from binary templates built in memory, as the script
// interpreter builds them.
#include "ui/DialogTemplate.h"
#include "ui/PropertySheet.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Writes the binary form byte by byte, little-endian, strings as 16-bit units.
class TemplateBytes
{
public:
    // Get() points straight into this buffer, so an append after Get() may move the storage and
    // leave that pointer dangling.
    std::vector<uint8_t> bytes;
    // Keeps the low 16 bits, low byte first: 0x0082 is stored as 82 00, and a negative coordinate
    // wraps to its two's complement form.
    void W16(unsigned v)
    {
        bytes.push_back(static_cast<uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    void W32(uint32_t v)
    {
        W16(v & 0xFFFF);
        W16(v >> 16);
    }
    // Each character becomes one unit, so texts must stay within 16-bit characters. An empty
    // string still writes its terminating zero, which the reader needs to find the next field.
    void Str(const std::wstring& s)
    {
        for (wchar_t c : s)
            W16(static_cast<unsigned>(c));
        W16(0);
    }
    // Pads by the offset from the start of the buffer. In ScriptDialog() the second item ends at
    // offset 122, so two zero bytes move the third to 124.
    void Align()
    {
        while (bytes.size() % 4)
            bytes.push_back(0);
    }
    // The count is written as given and not compared with the Item() calls that follow, so the
    // caller must keep them equal. Point size and face are written only when the style holds
    // DS_SETFONT (0x40): 0x80CC00C0 has that bit, 0x80CC0080 does not and drops both arguments.
    void Header(uint32_t style, int count, int x, int y, int cx, int cy, const std::wstring& title,
                int points, const std::wstring& face)
    {
        W32(style);
        W32(0);
        W16(static_cast<unsigned>(count));
        for (int v : {x, y, cx, cy})
            W16(static_cast<unsigned>(v));
        W16(0); // menu
        W16(0); // class
        Str(title);
        if (style & DS_SETFONT)
        {
            W16(static_cast<unsigned>(points));
            Str(face);
        }
    }
    // atom > 0: a predefined class; else the class name.
    void Item(uint32_t style, int x, int y, int cx, int cy, int id, int atom, const std::wstring& cls,
              const std::wstring& text)
    {
        Align();
        W32(style);
        W32(0);
        for (int v : {x, y, cx, cy})
            W16(static_cast<unsigned>(v));
        W16(static_cast<unsigned>(id));
        // The unit 0xFFFF tells the reader that a class number follows; anything else in this
        // place is the start of a class name.
        if (atom > 0)
        {
            W16(0xFFFF);
            W16(static_cast<unsigned>(atom));
        }
        else
        {
            Str(cls);
        }
        Str(text);
        W16(0); // no creation data
    }
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(bytes.data()); }
};

// The count of 4 must match the items below. The last one has id 1, which is IDOK, and a style
// whose lowest bits are BS_DEFPUSHBUTTON, so Enter can end the dialog with IDOK.
TemplateBytes ScriptDialog()
{
    TemplateBytes b;
    b.Header(0x80CC00C0, 4, 10, 10, 120, 90, L"Survey", 9, L"Tahoma");
    b.Item(0x10000000, 4, 4, 60, 10, 100, 0x0082, L"", L"Pick one:");
    b.Item(0x10B10041, 4, 16, 100, 40, 101, 0x0083, L"", L"");
    b.Item(0x10010020, 4, 60, 80, 12, 102, 0, L"SysDateTimePick32", L"");
    b.Item(0x10010001, 4, 76, 40, 12, 1, 0x0080, L"", L"OK");
    return b;
}
} // namespace

TEST(BinaryTemplate, ReadsHeaderFontAndItems)
{
    TemplateBytes b = ScriptDialog();
    DialogTemplate t;
    ASSERT_TRUE(ParseDialogTemplate(b.bytes.data(), b.bytes.size(), t));
    EXPECT_EQ(t.caption, L"Survey");
    EXPECT_EQ(t.style, 0x80CC00C0u);
    EXPECT_EQ(t.fontPointSize, 9);
    EXPECT_EQ(t.fontName, L"Tahoma");
    EXPECT_EQ(t.cx, 120);
    ASSERT_EQ(t.items.size(), 4u);
    EXPECT_EQ(t.items[0].className, WC_STATIC);
    EXPECT_EQ(t.items[0].caption, L"Pick one:");
    EXPECT_EQ(t.items[1].className, WC_LISTBOX);
    EXPECT_EQ(t.items[1].style, 0x10B10041u);
    EXPECT_EQ(t.items[2].className, L"SysDateTimePick32");
    EXPECT_EQ(t.items[3].id, 1);
    EXPECT_EQ(t.items[3].y, 76);
}

TEST(BinaryTemplate, DamagedTemplatesAreRefused)
{
    TemplateBytes b = ScriptDialog();
    DialogTemplate t;
    // A mark that shows whether a failed parse touched the output. The whole template has 214
    // bytes: the cut at 18 ends just after the fixed header, the one at 30 lies inside the title,
    // and 213 lacks only the last byte.
    t.caption = L"unchanged";
    // Every cut short of the whole template fails, and leaves the output alone.
    for (size_t n : {size_t{0}, size_t{7}, size_t{18}, size_t{30}, b.bytes.size() - 1})
        EXPECT_FALSE(ParseDialogTemplate(b.bytes.data(), n, t)) << n;
    EXPECT_EQ(t.caption, L"unchanged");
    // An unknown predefined class number.
    TemplateBytes bad;
    bad.Header(0x80CC0080, 1, 0, 0, 50, 50, L"x", 0, L"");
    bad.Item(0x10000000, 0, 0, 10, 10, 5, 0x0099, L"", L"?");
    EXPECT_FALSE(ParseDialogTemplate(bad.bytes.data(), bad.bytes.size(), t));
    // The extended form.
    TemplateBytes ex;
    // In memory this is 01 00 FF FF, the version and signature that open an extended template,
    // where the plain form has its style.
    ex.W32(0xFFFF0001);
    ex.W32(0);
    EXPECT_FALSE(ParseDialogTemplate(ex.bytes.data(), ex.bytes.size(), t));
    EXPECT_FALSE(ParseDialogTemplate(nullptr, 100, t));
}

TEST(BinaryTemplate, ModalDialogFromMemoryRunsAndReportsTheList)
{
    TemplateBytes b = ScriptDialog();
    CDialog dlg;
    ASSERT_TRUE(dlg.InitModalIndirect(b.Get(), nullptr, b.bytes.size()));
    CTestDriver::Reset();
    // DoModal() does not return until the dialog ends, so the driver and its handler have to be in
    // place before it is called.
    CTestDriver::Arm();
    CString chosen;
    CTestDriver::OnText(L"Survey",
                        [&chosen](CWnd* p)
                        {
                            // A failed ASSERT leaves only this lambda, and the Enter key at its
                            // end is then not sent.
                            CWnd* list = p->GetDlgItem(101);
                            ASSERT_NE(list, nullptr);
                            for (LPCWSTR s : {L"Oak", L"Pine"})
                                list->SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
                            list->SendMessage(LB_SETCURSEL, 1);
                            // Item 100 is the static label, not the list. Its text is copied out
                            // here because the window is gone once DoModal() returns.
                            chosen = CTestDriver::GetText(p, 100);
                            EXPECT_TRUE(p->GetDlgItem(1)->GetStyle() & BS_DEFPUSHBUTTON);
                            CTestDriver::Key(VK_RETURN, p);
                        });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(chosen, CString(L"Pick one:"));
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
    CTestDriver::Reset();
}

TEST(BinaryTemplate, PropertyPagesFromMemoryTakeTheirTitles)
{
    // The pages hold pointers into these two buffers, so both must outlive the sheet and stay
    // unchanged.
    TemplateBytes first, second;
    first.Header(0x80CC0080, 1, 0, 0, 120, 60, L"One", 0, L"");
    first.Item(0x10010003, 4, 4, 60, 10, 300, 0x0080, L"", L"Check");
    second.Header(0x80CC0080, 1, 0, 0, 120, 60, L"Two", 0, L"");
    second.Item(0x10810080, 4, 4, 60, 12, 301, 0x0081, L"", L"text");
    CPropertyPage a, c;
    a.m_psp.dwFlags |= PSP_DLGINDIRECT;
    a.m_psp.pResource = first.Get();
    // PSP_USETITLE makes pszTitle win over the caption "Two" in the template; page a lacks the
    // flag and takes its caption "One".
    c.m_psp.dwFlags |= PSP_DLGINDIRECT | PSP_USETITLE;
    c.m_psp.pResource = second.Get();
    c.m_psp.pszTitle = L"Second page";
    EXPECT_EQ(a.GetTabTitle(), CString(L"One"));
    EXPECT_EQ(c.GetTabTitle(), CString(L"Second page"));
    CPropertySheet sheet(L"Script sheet");
    sheet.AddPage(&a);
    sheet.AddPage(&c);
    CTestDriver::Reset();
    CTestDriver::Arm();
    CTestDriver::OnText(L"Script sheet",
                        [&](CWnd*)
                        {
                            EXPECT_NE(a.GetDlgItem(300), nullptr);
                            // Page 1 is made active before its control is read, so the test does
                            // not depend on pages being created ahead of their first showing.
                            ASSERT_TRUE(sheet.SetActivePage(1));
                            EXPECT_EQ(CTestDriver::GetText(&c, 301), CString(L"text"));
                            wchar_t tab[32] = {};
                            TCITEM ti{};
                            ti.mask = TCIF_TEXT;
                            ti.pszText = tab;
                            ti.cchTextMax = 32;
                            sheet.GetTabControl()->GetItem(1, &ti);
                            EXPECT_EQ(CString(tab), CString(L"Second page"));
                            CTestDriver::PressButton(&sheet, IDCANCEL);
                        });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
    CTestDriver::Reset();
}
