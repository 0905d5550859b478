// Values from outside on the entry form: the Query button looks a typed key up in a linked dBASE
// table and fills the linked rows; a user serial port fills its bound row; embedded NMEA fields
// fill their rows and the data-age rules are asked through the form.
#include "FormFixture.h"

#include "attributes/DataLinks.h"
#include "attributes/SerialInput.h"
#include "core/MessageWindow.h"

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using attrtest::FormFixture;
using attrtest::FormHost;

namespace
{
// The three text rows of Tree share one dBASE table: Species is searched as the key, and Tree
// height and Note take their values from the record found. Tests that need another source set it
// on note, or add a row to tree, before they build the form.
class FormSourcesTest : public FormFixture
{
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        attrtest::PutDeviceFile(L"\\data\\trees.dbf", attrtest::Fixture("trees.dbf"));
        tree = new CFeatureType;
        tree->m_strName = L"Tree";
        tree->m_nKind = 1;
        // The mode decides whether a row supplies the key or receives a value, and the field names
        // the column it is tied to.
        auto link = [](CAttributeDef* a, int mode, const wchar_t* field)
        {
            a->m_DataLink.SetMode(mode);
            a->m_DataLink.SetDatabaseFile(L"\\data\\trees.dbf");
            a->m_DataLink.SetFieldName(field);
            a->m_DataLink.SetFirstMatch(1);
        };
        species = attrtest::AddAttribute(*tree, L"Species", ATTR_KIND_TEXT);
        link(species, CDataLink::ModeKeyValue, L"NAME");
        treeHeight = attrtest::AddAttribute(*tree, L"Tree height", ATTR_KIND_TEXT);
        link(treeHeight, CDataLink::ModeLinkedValue, L"HEIGHT");
        note = attrtest::AddAttribute(*tree, L"Note", ATTR_KIND_TEXT);
        link(note, CDataLink::ModeLinkedValue, L"NOTE");
        GetProjectApp().m_Features.SetAt(tree->m_strName, tree);
        doc->m_LogTarget.m_pFeatureType = tree;
    }
    CFeatureType* tree = nullptr;
    CAttributeDef *species = nullptr, *treeHeight = nullptr, *note = nullptr;
};
} // namespace

// The typed key is in lower case with two trailing blanks, yet it finds the record and is itself
// replaced by PINE-22. So the key row is written back together with the linked rows.
TEST_F(FormSourcesTest, QueryFillsTheLinkedRowsFromTheKeyRecord)
{
    FormHost h;
    h.form.BuildControls(nullptr, true);
    CWnd* query = h.form.GetQueryButton();
    ASSERT_NE(query, nullptr);
    RECT q, first;
    query->GetWindowRect(&q);
    h.form.FindControl(L"Species")->GetWindowRect(&first);
    EXPECT_LT(q.top, first.top) << "the Query button stands above the first row";
    EXPECT_EQ(LabelText(h.form, L"Species"), CString(L"* Species"));
    EXPECT_EQ(LabelText(h.form, L"Note"), CString(L"@ Note"));

    h.form.FindControl(L"Species")->SetWindowText(L"pine  ");
    ASSERT_TRUE(CTestDriver::PressButton(&h.form, IDC_FORM_QUERY));
    CTestDriver::DispatchPending();
    EXPECT_EQ(Text(h.form.FindControl(L"Species")), CString(L"PINE-22"));
    EXPECT_EQ(Text(h.form.FindControl(L"Tree height")), CString(L"25"));
    EXPECT_EQ(Text(h.form.FindControl(L"Note")), CString(L"plain"));

    // The rows still hold the first query's values here, so a Note that stays at plain proves that
    // a failed search writes nothing to it. The answer is set up before the press because the
    // message box opens during it.
    h.form.FindControl(L"Species")->SetWindowText(L"baobab");
    Answer(L"Did not find key value:\nbaobab\nin field:\nNAME\n in database file:\ntrees.dbf", IDOK);
    CTestDriver::PressButton(&h.form, IDC_FORM_QUERY);
    CTestDriver::DispatchPending();
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(Text(h.form.FindControl(L"Note")), CString(L"plain")) << "nothing found: linked rows unchanged";
}

// A pseudo terminal stands in for the serial device: what is written to the master end arrives as
// port input on the slave end. The received line then travels by window message through main to
// the bound row.
TEST_F(FormSourcesTest, AUserPortFillsItsBoundRow)
{
    int master = -1, slave = -1;
    char name[128] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    // Without raw mode the terminal would turn the carriage return into a line feed and echo the
    // input back to the master.
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    // The number in the variable's name matches m_nPort below, which leads port 71 to this
    // terminal.
    setenv("ORVA_COM71", name, 1);
    InstallSerialInputHub();
    CMessageWindow main;
    main.Create([](UINT m, WPARAM w, LPARAM l) -> LRESULT
                { return m == WM_USER_SERIAL_LINE ? HandleSerialLineMessage(w, l) : 0; });
    SerialInputEnvironment().notifyWindow = [&main] { return main.GetSafeHwnd(); };
    UserSerialPort(0).m_bOn = true;
    UserSerialPort(0).m_nPort = 71;
    // Field 2 of DPT,12.5,M is 12.5, since this filter counts the leading DPT as field 1. Port and
    // filter are set before the form is built, because building it starts the port.
    note->m_SerialInput.SetUsePort1(true);
    note->m_SerialInput.SetFilter1(L"DPT", L",", 2);
    {
        FormHost h;
        h.form.BuildControls(nullptr, true);
        EXPECT_TRUE(UserSerialPort(0).IsRunning());
        const std::string line = "DPT,12.5,M\r\n";
        ASSERT_EQ(write(master, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        // The bytes arrive asynchronously, so the loop dispatches messages and looks again after 5
        // ms. The limit of 8 seconds keeps a lost line from hanging the test; the comparison after
        // the loop decides the result.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        while (Text(h.form.FindControl(L"Note")) != CString(L"12.5") &&
               std::chrono::steady_clock::now() < end)
        {
            CTestDriver::DispatchPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(Text(h.form.FindControl(L"Note")), CString(L"12.5"));
    }
    EXPECT_FALSE(UserSerialPort(0).IsRunning()) << "the rows going away stop the port";
    EXPECT_EQ(note->m_SerialInput.GetValue(), CString(L"12.5"));
    UserSerialPort(0).m_bOn = false;
    // notifyWindow refers to the local main, so it is replaced before that window is destroyed.
    SerialInputEnvironment() = CSerialInputEnvironment();
    main.Destroy();
    close(master);
    close(slave);
    unsetenv("ORVA_COM71");
}

// The GPS time of 990 lies between the two sentences: the one stamped 985 counts as older than the
// form, the one stamped 995 as current, although the store's clock stays at 1000.
TEST_F(FormSourcesTest, EmbeddedNmeaFieldsFillTheirRows)
{
    CEmbeddedNmeaStore store;
    uint32_t now = 1000;
    store.m_Clock = [&now] { return now; };
    AttributeFormContext().nmeaStore = [&store] { return &store; };
    AttributeFormContext().lastGpsTime = [] { return 990u; };
    note->m_bNmeaEnabled = 1;
    note->m_strNmeaMnemonic = L"DPT";
    note->m_strNmeaDelimiter = L",";
    // Here the counting starts after the sentence header: field 1 of $PDPT,13.25,M is 13.25. The
    // mnemonic is given without the leading $P.
    note->m_nNmeaField = 1;
    note->m_nNmeaHandling = 1; // newer than the form's opening
    auto* depth = attrtest::AddAttribute(*tree, L"Depth", ATTR_KIND_NUMBER);
    depth->m_dMax = 1000;
    depth->m_bNmeaEnabled = 1;
    depth->m_strNmeaMnemonic = L"DPT";
    depth->m_strNmeaDelimiter = L",";
    depth->m_nNmeaField = 1;
    FormHost h;
    h.form.BuildControls(nullptr, true);
    ASSERT_TRUE(h.form.UsesEmbeddedNmea());
    EXPECT_FALSE(h.form.IsEmbeddedNmeaDataCurrent()) << "nothing stored yet";
    ASSERT_TRUE(store.AddSentence(L"$PDPT,12.5,M", 985));
    EXPECT_FALSE(h.form.IsEmbeddedNmeaDataCurrent()) << "older than the form";
    ASSERT_TRUE(store.AddSentence(L"$PDPT,13.25,M", 995));
    EXPECT_TRUE(h.form.IsEmbeddedNmeaDataCurrent());
    // Both rows read the same field, but the text row keeps the characters as sent while the
    // number row shows six decimals.
    h.form.FillEmbeddedNmeaValues();
    EXPECT_EQ(Text(h.form.FindControl(L"Note")), CString(L"13.25"));
    EXPECT_EQ(Text(h.form.FindControl(L"Depth")), CString(L"13.250000"));
}

// Modes 0 and 1 have no open feature, so the row shows the word Auto. Modes 2 and 3 point at the
// stored record, which is matched by name, and its 12.25 with 3 decimals reads 12.250.
TEST_F(FormFixture, AutomaticAttributesInEachLogTargetMode)
{
    CUdfFeatureRecord stored;
    auto* r = new CUdfAttributeRecord;
    r->m_strName = L"Elevation";
    r->m_nValueKind = UDF_VALUE_NUMBER;
    r->m_dValue = 12.25;
    r->m_nDecimals = 3;
    stored.m_Attributes.AddTail(r);
    const struct
    {
        int mode;
        bool applyAutomatic;
        const wchar_t* text;
    } cases[] = {{0, true, L"Auto"}, {1, true, L"Auto"}, {3, false, L"12.250"}, {2, false, L"12.250"}};
    for (const auto& c : cases)
    {
        doc->m_LogTarget.m_nMode = c.mode;
        doc->m_LogTarget.m_pFeature = c.mode >= 2 ? &stored : nullptr;
        FormHost h;
        // Mode 2 with the type given (the Form Editor) shows input rows with the stored values.
        h.form.BuildControls(c.mode == 2 ? type : nullptr, c.applyAutomatic);
        CWnd* elev = h.form.FindControl(L"Elevation");
        ASSERT_NE(elev, nullptr) << c.mode;
        EXPECT_EQ(Text(elev), CString(c.text)) << "mode " << c.mode;
        EXPECT_FALSE(elev->IsWindowEnabled()) << "mode " << c.mode;
        EXPECT_TRUE(elevation->m_bAutomaticFlag);
    }
    // The document must not keep pointing at stored, which ends with this test.
    doc->m_LogTarget.m_pFeature = nullptr;
}

TEST_F(FormSourcesTest, TheLinkButtonFillsInTheNewestFileOfItsType)
{
    HyperlinkEnvironment().dataFolder = [] { return CString(L"\\ORVA\\Data\\"); };
    note->m_Hyperlink.SetLinkState(CHyperlinkSettings::StateOn);
    note->m_Hyperlink.SetShowLinkButton(1);
    note->m_Hyperlink.SetFolder(L"Photos");
    note->m_Hyperlink.SetFileType(L"JPG");
    attrtest::PutDeviceFile(L"\\ORVA\\Photos\\IMG_0042.JPG", "jpeg");
    FormHost h;
    h.form.BuildControls(nullptr, true);
    ASSERT_EQ(h.form.m_LinkButtons.size(), 1u);
    CHyperlinkButton* button = h.form.m_LinkButtons[0];
    RECT edit, other, br;
    h.form.FindControl(L"Note")->GetWindowRect(&edit);
    h.form.FindControl(L"Species")->GetWindowRect(&other);
    button->GetWindowRect(&br);
    // The button takes the 24 pixels the edit gives up: a gap of 1 and a width of 23, so it ends
    // flush with the right edge of the Species row.
    EXPECT_EQ(edit.right, other.right - 24) << "the value control makes room for the button";
    EXPECT_EQ(br.left, edit.right + 1);
    EXPECT_EQ(br.right - br.left, 23);
    EXPECT_NE(button->GetIconHandle(), nullptr) << "the button shows the link icon";
    h.form.FindControl(L"Note")->SetWindowText(L"");
    ASSERT_TRUE(CTestDriver::PressButton(&h.form, 3));
    CTestDriver::DispatchPending();
    EXPECT_EQ(Text(h.form.FindControl(L"Note")), CString(L"IMG_0042"));
    HyperlinkEnvironment() = CHyperlinkEnvironment();
}
