// Log Laser Offset with the GPS as the source: the reference point is the average of the fixes the
// GPS Reference Point dialog receives on the map control's averaging control, and the typed laser
// values place the logged point from it. (The GPS classes name the signal codes as the project
// records do, so this file includes no project header.)
#include "ShellTestUtil.h"

#include "foundation/FoundationServices.h"
#include "foundation/MessageDialogs.h"
#include "res/FoundationRes.h"
#include "gps/CGPSData.h"
#include "res/DevicesRes.h"

#include <string>
#include <vector>

bool LastLoggedGridPoint(double& x, double& y, double& z, int& quality);
void AnswerLaserInputWithTypedValues(const wchar_t* horizontal, const wchar_t* vertical,
                                     const wchar_t* azimuth, const wchar_t* targetHeight);

TEST_F(ShellFixture, LaserOffsetFromAnAveragedGpsReference)
{
    UsePrivateRoot();
    StartFrame();
    ASSERT_TRUE(NewProject(L"offset.udf"));
    // The GPS group with its offset use off (the command is offered only then): Azimuth method,
    // the reference from the GPS, no height of instrument. Laser values typed by hand.
    app->WriteProfileInt(L"Persist", L"LsrUseGps", 0);
    app->WriteProfileInt(L"Persist", L"LsrMethodGps", 2);
    app->WriteProfileInt(L"Persist", L"LsrAzimuthGps", 0);
    app->WriteProfileInt(L"Persist", L"LsrRefGps", 2);
    app->WriteProfileString(L"Persist", L"LaserHeight", L"0.0");
    app->m_NoLaser = true;
    app->m_LaserPort = 44;
    app->m_ReceiverPort = 3;
    app->m_AskForAttributes = false;
    app->m_AskForPointName = false;
    app->m_AskForLakeDepth = 0;
    app->SetLogWith(1);

    const double lat = 0.8, lon = -2.1, height = 100.0;
    double refX = 0, refY = 0, refZ = 0;
    ASSERT_TRUE(FoundationServices().LatLonToGrid(lat, lon, height, refX, refY, refZ));

    CString count;
    CTestDriver::OnDialog(IDD_GPS_REF_POINT,
                          [&](CWnd* dlg)
                          {
                              // Three corrected fixes at the same place.
                              for (int i = 0; i < 3; ++i)
                              {
                                  CGPSData fix;
                                  fix.m_dLatitude = lat;
                                  fix.m_dLongitude = lon;
                                  fix.m_dAltitude = height;
                                  fix.m_dHDOP = 1.0;
                                  fix.m_dPDOP = 2.0;
                                  fix.m_nSatsUsed = 8;
                                  fix.m_nQuality = 2;
                                  fix.m_bNewPosition = true;
                                  fix.m_dTimeOfDay = 3600.0 + i;
                                  ShellHint(12, reinterpret_cast<LPARAM>(&fix));
                              }
                              count = CTestDriver::GetText(dlg, IDC_GR_COUNT);
                              CTestDriver::PressButton(dlg, IDC_GR_RECORD);
                          });
    AnswerLaserInputWithTypedValues(L"25", L"-2", L"90", L"0");
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_LASER_OFFSET, 0);
    EXPECT_NE(count.Find(L"3"), -1);
    double x = 0, y = 0, z = 0;
    int quality = 0;
    ASSERT_TRUE(LastLoggedGridPoint(x, y, z, quality));
    EXPECT_NEAR(x, refX + 25.0, 1e-3) << "azimuth 90: grid east of the averaged position";
    EXPECT_NEAR(y, refY, 1e-3);
    EXPECT_NEAR(z, refZ - 2.0, 1e-3);
    EXPECT_EQ(quality, 3);
    EXPECT_TRUE(app->IsReferencePointSet(1));
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// Record Reference Point before any fix reached the dialog: the averaging control's own message
// says that no measurement was averaged, and the dialog stays open with nothing recorded.
TEST_F(ShellFixture, RecordingAReferenceWithoutAnEpochSaysWhy)
{
    UsePrivateRoot();
    StartFrame();
    ASSERT_TRUE(NewProject(L"noepoch.udf"));
    app->WriteProfileInt(L"Persist", L"LsrUseGps", 0);
    app->WriteProfileInt(L"Persist", L"LsrMethodGps", 2);
    app->WriteProfileInt(L"Persist", L"LsrAzimuthGps", 0);
    app->WriteProfileInt(L"Persist", L"LsrRefGps", 2);
    app->m_NoLaser = true;
    app->m_LaserPort = 44;
    app->m_AskForAttributes = false;
    app->m_AskForPointName = false;
    app->m_AskForLakeDepth = 0;
    app->SetLogWith(1);

    std::vector<std::wstring> messages;
    bool openAfterRecord = false;
    CTestDriver::OnDialog(IDD_GPS_REF_POINT,
                          [&](CWnd* dlg)
                          {
                              CTestDriver::OnDialog(
                                  IDD_MESSAGEBOX,
                                  [&](CWnd* box)
                                  {
                                      messages.push_back(static_cast<CMessageBoxDlg*>(box)->m_strText.Str());
                                      static_cast<CDialog*>(box)->EndDialog(IDOK);
                                  },
                                  0);
                              CTestDriver::PressButton(dlg, IDC_GR_RECORD);
                              openAfterRecord = ::IsWindow(dlg->m_hWnd) && dlg->IsWindowVisible();
                              dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_LASER_OFFSET, 0);
    ASSERT_EQ(messages.size(), 1u) << "Record Reference Point said nothing";
    EXPECT_NE(messages[0].find(L"Only 0 measurements (epochs) have been averaged"), std::wstring::npos)
        << messages[0];
    EXPECT_TRUE(openAfterRecord);
    EXPECT_FALSE(app->IsReferencePointSet(1));
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}
