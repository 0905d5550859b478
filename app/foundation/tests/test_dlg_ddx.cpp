// Data exchange in the user's units: typed texts under display settings with the values that
// reach the members and the messages shown, the texts shown back in edit controls and statics,
// latitudes, angles, position coordinates, areas and the limit texts of attribute definitions.
#include "DlgTestUtil.h"

#include "foundation/CGeoPosition.h"
#include "foundation/tests/TestFoundationServices.h"
#include "foundation/UnitsDDX.h"

#include "ui/DDX.h"
#include "ui/Dialog.h"
#include "ui/DialogTemplate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace
{
constexpr UINT IDD_TEST_DDX = 9201;
constexpr int IDC_VALUE = 1001;
constexpr int IDC_SHOWN = 1002;
// Supplies the display settings and a simple projection, both of which a test can change between
// two exchanges.
class CSettingsServices : public CTestFoundationServices
{
public:
    CDisplaySettings settings;
    bool canProject = true;
    CDisplaySettings GetDisplaySettings() override { return settings; }
    bool LatLonToGrid(double lat, double lon, double height, double& x, double& y, double& z) override
    {
        // On failure the output values are left untouched.
        if (!canProject)
            return false;
        x = lon * 1000.0;
        y = lat * 1000.0;
        z = height;
        return true;
    }
};

// A dialog whose data exchange is a function set by the test. UpdateData leads to DoDataExchange,
// which hands the same exchange object on, so one dialog serves every DDX routine in both
// directions.
class CExchangeDlg : public CDialog
{
public:
    CExchangeDlg() : CDialog(IDD_TEST_DDX, nullptr) { m_bFullScreen = FALSE; }
    // The tests' functions capture local variables by reference, so a function must be replaced
    // before the dialog exchanges data again once those locals are gone.
    std::function<void(CDataExchange*)> exchange;
    void DoDataExchange(CDataExchange* pDX) override
    {
        CDialog::DoDataExchange(pDX);
        // The function is empty until a test sets it, and calling an empty std::function throws.
        if (exchange)
            exchange(pDX);
    }
};

// Creates a fresh dialog for each test and installs settings owned by the fixture. Save drives the
// path from typed text to member, and Load the path from member to shown text.
class UnitsExchangeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DialogTemplate t;
        t.caption = L"Values";
        t.cx = 140;
        t.cy = 60;
        t.style = WS_POPUP | WS_CAPTION;
        // One edit control and one static, because several exchange routines format the same value
        // differently for the two kinds and read back only the edit control.
        t.items = {{IDC_VALUE, WC_EDIT, L"", 4, 4, 80, 12, WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0},
                   {IDC_SHOWN, WC_STATIC, L"", 4, 20, 120, 12, WS_VISIBLE, 0}};
        // The template must be registered before Create looks it up by its id.
        RegisterDialogTemplate(IDD_TEST_DDX, t);
        TestMainWindow();
        CTestDriver::Reset();
        CTestDriver::Arm();
        SetFoundationServices(&m_services);
        ASSERT_TRUE(m_dlg.Create(IDD_TEST_DDX, nullptr));
    }
    void TearDown() override
    {
        // The dialog is destroyed while the fixture's services are still installed. The defaults
        // come back next, because m_services dies with the fixture.
        m_dlg.DestroyWindow();
        SetFoundationServices(&TestFoundationDefaults());
        EXPECT_TRUE(CTestDriver::Unanswered().empty());
        CTestDriver::Reset();
    }
    // Types text into the edit control and saves; the message shown (empty: none).
    CString Save(const CString& typed, std::function<void(CDataExchange*)> exchange, bool& ok)
    {
        m_dlg.SetDlgItemText(IDC_VALUE, typed);
        m_dlg.exchange = std::move(exchange);
        CString message;
        // The handler runs inside UpdateData when a check refuses the text. It notes the message
        // before closing the box, and if no box appears the message stays empty.
        OnMessageBox(
            [&](CWnd* box)
            {
                message = MessageBoxText(box);
                CTestDriver::PressButton(box, IDCANCEL);
            });
        // UpdateData returns FALSE when an exchange or validation routine fails the exchange, so
        // ok tells whether the text was accepted.
        ok = m_dlg.UpdateData(TRUE) != FALSE;
        // The handler refers to the local message, so it must not stay registered after this
        // function returns.
        CTestDriver::Reset();
        CTestDriver::Arm();
        return message;
    }
    // Shows the member's value and returns the resulting text. The id must name the same control
    // that the exchange function writes to.
    CString Load(std::function<void(CDataExchange*)> exchange, int id = IDC_VALUE)
    {
        m_dlg.exchange = std::move(exchange);
        m_dlg.UpdateData(FALSE);
        return CTestDriver::GetText(&m_dlg, id);
    }
    CSettingsServices m_services;
    CExchangeDlg m_dlg;
};

// The complete message expected when a number is followed by something that is not a known unit.
const wchar_t* const kUnitsHelp = L"Valid distance units (placed after the number) are:\nUS Feet:    f, ft, "
                                  L"feet\nmeters:     m, meter, meters";

TEST_F(UnitsExchangeTest, TypedDistancesReachTheMemberInMetres)
{
    // A unit typed after the number overrides the display unit: with unit 1, 10 means feet and
    // gives 3.048006, but 10 m gives 10. Case, a missing space and a trailing blank do not matter.
    // Text with no leading number asks for a number, while a number with an unknown rest, such as
    // 10 yd or 12,5, brings up the unit help.
    struct Case
    {
        int unit; // display distance unit
        int kind; // 0 positive, 1 not negative, 2 any
        const wchar_t* typed;
        double metres;          // expected when accepted
        const wchar_t* message; // expected when refused
    } cases[] = {
        {1, 2, L"10", 3.0480060960121924, nullptr},
        {1, 2, L"10 m", 10.0, nullptr},
        {1, 2, L"10 FEET", 3.0480060960121924, nullptr},
        {0, 2, L"10 ft", 3.0480060960121924, nullptr},
        {0, 2, L"10f", 3.0480060960121924, nullptr},
        {2, 2, L"10 meters", 10.0, nullptr},
        {2, 2, L"10", 3.048, nullptr}, // to the formatting's own foot factor, within 1e-9
        {0, 2, L"7.25 Meter ", 7.25, nullptr},
        {0, 2, L"-4.5", -4.5, nullptr},
        {4, 2, L"1.5", 1500.0, nullptr},
        {1, 2, L"10 yd", 0, kUnitsHelp},
        {0, 2, L"12,5", 0, kUnitsHelp},
        {0, 2, L"", 0, L"Please enter a number."},
        {0, 2, L"abc", 0, L"Please enter a number."},
        {0, 0, L"0", 0, L"Choose a value greater than zero."},
        {0, 0, L"-2 m", 0, L"Choose a value greater than zero."},
        {0, 0, L"0.01", 0.01, nullptr},
        {0, 1, L"0", 0.0, nullptr},
        {0, 1, L"-1", 0, L"Choose a value greater than or equal to zero."},
    };
    for (const Case& c : cases)
    {
        m_services.settings.nDistanceUnit = c.unit;
        // 999 is not the result of any row, so finding it afterwards proves that a refused text
        // never reached the member.
        double metres = 999.0;
        bool ok = false;
        CString message = Save(
            c.typed, [&](CDataExchange* pDX) { DDX_DistanceWithUnits(pDX, IDC_VALUE, metres, c.kind); }, ok);
        if (c.message)
        {
            EXPECT_FALSE(ok) << CString(c.typed).GetString();
            EXPECT_EQ(message, CString(c.message)) << CString(c.typed).GetString();
            EXPECT_EQ(metres, 999.0) << "the member keeps its value";
            EXPECT_EQ(CWnd::GetFocus(), m_dlg.GetDlgItem(IDC_VALUE));
        }
        else
        {
            EXPECT_TRUE(ok) << CString(c.typed).GetString();
            EXPECT_TRUE(message.IsEmpty()) << message.GetString();
            EXPECT_NEAR(metres, c.metres, 1e-9) << CString(c.typed).GetString();
        }
    }
}

TEST_F(UnitsExchangeTest, DistancesShownInTheDisplayUnit)
{
    // The edit text has neither unit nor thousands separator, so it can be typed back: 1234.50 is
    // readable, whereas a comma in a number is refused, as the 12,5 case above shows. The static
    // adds both.
    struct Case
    {
        int unit;
        double metres;
        const wchar_t* edit;
        const wchar_t* shown;
    } cases[] = {
        {1, 3.0480060960121924, L"10.00", L"10.00 ft"},
        {0, 1234.5, L"1234.50", L"1,234.50  m"},
        {0, -2.0, L"-2.00", L"-2.00  m"},
    };
    for (const Case& c : cases)
    {
        m_services.settings.nDistanceUnit = c.unit;
        double metres = c.metres;
        EXPECT_EQ(Load([&](CDataExchange* pDX) { DDX_Distance(pDX, IDC_VALUE, metres); }), CString(c.edit));
        EXPECT_EQ(Load([&](CDataExchange* pDX) { DDX_Distance(pDX, IDC_SHOWN, metres); }, IDC_SHOWN),
                  CString(c.shown));
    }
    // A static is never read back.
    double metres = 5.0;
    bool ok = false;
    // Reading this text as a distance would fail the exchange, so success with metres still at 5
    // shows that the static was skipped.
    m_dlg.SetDlgItemText(IDC_SHOWN, L"junk");
    m_dlg.exchange = [&](CDataExchange* pDX) { DDX_PositiveDistance(pDX, IDC_SHOWN, metres); };
    ok = m_dlg.UpdateData(TRUE);
    EXPECT_TRUE(ok);
    EXPECT_EQ(metres, 5.0);
    // The edit control takes at most 30 characters.
    EXPECT_EQ(m_dlg.GetDlgItem(IDC_VALUE)->SendMessage(EM_GETLIMITTEXT), 30);
}

TEST_F(UnitsExchangeTest, LatitudesAndLongitudesAsPackedDegrees)
{
    // Typed degrees are packed, with two digits of minutes and then seconds after the point.
    // 12.153000 is 12 degrees 15 minutes 30 seconds, or 12 + 15/60 + 30/3600 = 12.258333. 180.3000
    // is therefore 180.5 degrees and out of range. The limits themselves are accepted.
    struct Case
    {
        bool latitude;
        const wchar_t* typed;
        double degrees; // expected when accepted
        const wchar_t* message;
    } cases[] = {
        {true, L"-45.3000", -45.5, nullptr},
        {true, L"90", 90.0, nullptr},
        {true, L"91.0000", 0, L"Value must be between  -90 and   90"},
        {false, L"-180.0000", -180.0, nullptr},
        {false, L"180.3000", 0, L"Value must be between -180 and  180"},
        {false, L"12.153000", 12.258333333333333, nullptr},
    };
    for (const Case& c : cases)
    {
        // 7 radians is more than a full turn, so no accepted value can be mistaken for the
        // untouched member.
        double radians = 7.0;
        bool ok = false;
        CString message = Save(
            c.typed, [&](CDataExchange* pDX) { DDX_LatLong(pDX, IDC_VALUE, radians, c.latitude); }, ok);
        if (c.message)
        {
            EXPECT_FALSE(ok);
            EXPECT_EQ(message, CString(c.message));
            EXPECT_EQ(radians, 7.0);
        }
        else
        {
            EXPECT_TRUE(ok) << message.GetString();
            EXPECT_NEAR(radians, c.degrees * std::numbers::pi / 180.0, 1e-12);
        }
    }
    // -0.5 radians is -28.64789 degrees, which is 28 degrees 38 minutes 52.40 seconds south. The
    // edit control packs this with a minus sign, and the static writes it out with the hemisphere
    // letter.
    double lat = -0.5;
    EXPECT_EQ(Load([&](CDataExchange* pDX) { DDX_LatLong(pDX, IDC_VALUE, lat, true); }),
              CString(L"-28.385240"));
    EXPECT_EQ(Load([&](CDataExchange* pDX) { DDX_LatLong(pDX, IDC_SHOWN, lat, true); }, IDC_SHOWN),
              CString(L"28\u00B038'52.40\" S"));
}

TEST_F(UnitsExchangeTest, AnglesAreTypedAsAzimuths)
{
    // Format 0 takes decimal degrees and format 1 packed degrees, so 45.5 and 45.3000 are the same
    // azimuth.
    struct Case
    {
        int format;
        const wchar_t* typed;
        double azimuthDegrees;
    } cases[] = {
        {0, L"90", 90.0},
        {0, L"45.5", 45.5},
        {1, L"45.3000", 45.5},
        {1, L"0", 0.0},
    };
    for (const Case& c : cases)
    {
        m_services.settings.nAngleFormat = c.format;
        double angle = 0.0;
        bool ok = false;
        Save(
            c.typed, [&](CDataExchange* pDX) { DDX_Angle(pDX, IDC_VALUE, angle); }, ok);
        EXPECT_TRUE(ok);
        // The member holds radians counted anticlockwise from east, while an azimuth runs
        // clockwise from north. An azimuth of 45.5 degrees is thus stored as 90 - 45.5 = 44.5
        // degrees, about 0.7767 radians.
        EXPECT_NEAR(angle, std::numbers::pi / 2 - c.azimuthDegrees * std::numbers::pi / 180.0, 1e-12)
            << CString(c.typed).GetString();
    }
    m_services.settings.nAngleFormat = 0;
    double east = 0.0; // internal angle 0 is an azimuth of 90 degrees
    EXPECT_EQ(Load([&](CDataExchange* pDX) { DDX_Angle(pDX, IDC_VALUE, east); }), CString(L"90.000000"));
}

TEST_F(UnitsExchangeTest, AreasShownInTheAreaUnitWithoutChangingTheMember)
{
    // The small form uses square metres for units 0, 2 and 4 and square feet for the others
    // listed. An unknown unit such as 9 leaves the normal text empty, but the small one still
    // shows square feet.
    struct Case
    {
        int unit;
        double m2;
        const wchar_t* text;
        const wchar_t* small;
    } cases[] = {
        {3, 4046.8564224, L"1.00 acres", L"43559.83 sq. ft."},
        {0, 1234.5, L"1234.50 sq. m.", L"1234.50 sq. m."},
        {2, 25000.0, L"2.50 hectares", L"25000.00 sq. m."},
        {4, 2500000.0, L"2.50 sq. km.", L"2500000.00 sq. m."},
        {1, 1.0, L"10.76 sq. ft.", L"10.76 sq. ft."},
        {9, 1.0, L"", L"10.76 sq. ft."},
    };
    for (const Case& c : cases)
    {
        m_services.settings.nAreaUnit = c.unit;
        double m2 = c.m2;
        // The value is shown twice because a conversion stored back into the member would show up
        // in the second text: 25000 square metres would read 2.50 hectares first and 0.00 after
        // that.
        for (int refresh = 0; refresh < 2; ++refresh)
            EXPECT_EQ(Load([&](CDataExchange* pDX) { DDX_AreaText(pDX, IDC_SHOWN, m2); }, IDC_SHOWN),
                      CString(c.text));
        EXPECT_EQ(Load([&](CDataExchange* pDX) { DDX_AreaTextSmall(pDX, IDC_SHOWN, m2); }, IDC_SHOWN),
                  CString(c.small));
        EXPECT_EQ(m2, c.m2);
    }
}

TEST_F(UnitsExchangeTest, LimitValuesShowAndReadTheNoLimitTexts)
{
    // The same variable runs through all the steps, from -1e+120 to 1e+120, then 12.5 and finally
    // 1. The two huge values stand for no limit and appear as words instead of numbers.
    double value = -1e+120;
    EXPECT_EQ(Load([&](CDataExchange* pDX) { DDX_LimitValue(pDX, IDC_VALUE, value, true, false); }),
              CString(L"Orva Min. Value"));
    bool ok = false;
    Save(
        L"Orva Max. Value", [&](CDataExchange* pDX) { DDX_LimitValue(pDX, IDC_VALUE, value, true, false); },
        ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(value, 1e+120);
    // Saving leaves the words in the edit control, so the user does not see the huge number behind
    // them.
    EXPECT_EQ(CTestDriver::GetText(&m_dlg, IDC_VALUE), CString(L"Orva Max. Value"));
    Save(
        L"12.5", [&](CDataExchange* pDX) { DDX_LimitValue(pDX, IDC_VALUE, value, true, false); }, ok);
    EXPECT_EQ(value, 12.5);
    Save(
        L"N/A", [&](CDataExchange* pDX) { DDX_LimitValue(pDX, IDC_VALUE, value, true, true); }, ok);
    EXPECT_TRUE(ok);
    // With the last argument true, N/A is accepted and stored as 1.
    EXPECT_EQ(value, 1.0);
    EXPECT_EQ(CTestDriver::GetText(&m_dlg, IDC_VALUE), CString(L"N/A"));
}

TEST_F(UnitsExchangeTest, MinimumChecks)
{
    // Equal values separate the two checks: 2.0 against a minimum of 2.0 is refused by the strict
    // one and accepted by the other.
    struct Case
    {
        bool above;
        double minimum, value;
        const wchar_t* message;
    } cases[] = {
        {true, 1.0, 2.0, nullptr},
        {true, 2.0, 2.0, L"Please enter a value greater than the minimum."},
        {false, 2.0, 2.0, nullptr},
        {false, 2.5, 2.0, L"Please enter a value greater than or equal to minimum."},
    };
    for (const Case& c : cases)
    {
        bool ok = false;
        CString message = Save(
            L"1",
            [&](CDataExchange* pDX)
            {
                // The checks compare only the numbers passed to them, so the typed 1 plays no
                // part. Naming the edit control first gives a failing check a control to return
                // the focus to.
                pDX->PrepareEditCtrl(IDC_VALUE);
                if (c.above)
                    DDV_AboveMinimum(pDX, c.minimum, c.value);
                else
                    DDV_NotBelowMinimum(pDX, c.minimum, c.value);
            },
            ok);
        EXPECT_EQ(ok, c.message == nullptr);
        // Save returns an empty text when no box appeared, so a row without a message is compared
        // with an empty string.
        EXPECT_EQ(message, CString(c.message ? c.message : L""));
    }
}

TEST_F(UnitsExchangeTest, PositionsByCoordinateMode)
{
    // Latitude and longitude are in radians. The record must stay as it is through every save
    // below, since typed values go to the separate out value.
    CGeoPosition position;
    position.m_Latitude = 0.5;
    position.m_Longitude = -1.0;
    position.m_Height = 12.0;
    // Projected mode with a record that cannot be projected: a static says so.
    m_services.settings.nCoordinateMode = 1;
    m_services.canProject = false;
    // A failed projection makes the routine return false, yet the static still receives a text.
    m_dlg.exchange = [&](CDataExchange* pDX)
    { EXPECT_FALSE(DDX_NorthingOrLatitude(pDX, IDC_SHOWN, position)); };
    m_dlg.UpdateData(FALSE);
    EXPECT_EQ(CTestDriver::GetText(&m_dlg, IDC_SHOWN), CString(L"Not Valid"));

    // Projected mode: the northing is a distance; a typed one goes to the out value.
    m_services.canProject = true;
    double typed = 0.0;
    bool ok = false;
    m_services.settings.nDistanceUnit = 0;
    // The shown northing is the latitude of 0.5 times 1000 from the test projection, in metres
    // because the distance unit is 0.
    EXPECT_EQ(Load([&](CDataExchange* pDX) { DDX_NorthingOrLatitude(pDX, IDC_VALUE, position); }),
              CString(L"500.00"));
    Save(
        L"750", [&](CDataExchange* pDX) { DDX_NorthingOrLatitude(pDX, IDC_VALUE, position, &typed); }, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(typed, 750.0);
    // The typed 750 went to the out value alone, so the record still projects to 500.
    EXPECT_EQ(position.GetY(), 500.0);

    // Geographic mode: typed latitude goes to the out value, never into the record.
    m_services.settings.nCoordinateMode = 0;
    Save(
        L"10.3000", [&](CDataExchange* pDX) { DDX_NorthingOrLatitude(pDX, IDC_VALUE, position, &typed); },
        ok);
    EXPECT_TRUE(ok);
    // 10.3000 is packed degrees, 10 degrees 30 minutes, so the out value is 10.5 degrees in
    // radians.
    EXPECT_NEAR(typed, 10.5 * std::numbers::pi / 180.0, 1e-12);
    EXPECT_EQ(position.m_Latitude, 0.5);
    // A height is read as a distance, so a typed unit is accepted here even though the coordinates
    // are geographic.
    Save(
        L"3 m", [&](CDataExchange* pDX) { DDX_Height(pDX, IDC_VALUE, position, &typed); }, ok);
    EXPECT_EQ(typed, 3.0);

    // Other modes exchange nothing.
    m_services.settings.nCoordinateMode = 5;
    m_dlg.exchange = [&](CDataExchange* pDX)
    { EXPECT_FALSE(DDX_EastingOrLongitude(pDX, IDC_VALUE, position)); };
    // Returning false only reports that nothing was exchanged. It does not fail the exchange, so
    // UpdateData still succeeds.
    EXPECT_TRUE(m_dlg.UpdateData(FALSE));
}
} // namespace
