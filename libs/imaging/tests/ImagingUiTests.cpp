// The two windows of the imaging library, with a headless main window: the reprojection's
// "Cancel" button (caption, placement, a tap on it cancelling) and the "JPEG Library Error" box,
// which only the user-interface thread shows (a worker hands the text to its sink).
#include "TestPaths.h"
#include "ImagingTestUtil.h"
#include "imaging/CSampleField.h"
#include "imaging/JpegCodec.h"
#include "imaging/TIFFImage.h"

#include "ui/TestDriver.h"
#include "ui/WinApp.h"

#include <gtest/gtest.h>

#include <cwchar>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace imgtest;

namespace
{
CWnd& MainWindow()
{
    static CWnd* main = []
    {
        if (!AfxGetApp())
            new CWinApp(L"Orva Imaging Test");
        auto* w = new CWnd;
        w->CreateEx(0, nullptr, L"Main", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr);
        return w;
    }();
    AfxGetApp()->m_pMainWnd = main;
    AfxGetApp()->AttachToCurrentThread();
    return *main;
}

// A source that, when a chosen row is read, taps the "Cancel" button (as the user would while
// the rows are sampled) and remembers the button's caption at that moment.
class TappingTiff : public TIFFImage
{
public:
    using TIFFImage::ReadLine;
    bool ReadLine(std::uint32_t row, std::uint32_t first, std::uint32_t count, void* buffer) override
    {
        if (row == m_nTapRow)
        {
            CWnd* button = MainWindow().GetDlgItem(49999);
            if (button)
            {
                button->GetWindowText(m_strCaption);
#ifdef ORVA_SNAPSHOT_DIR
                std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
                MainWindow().UpdateWindow();
                CTestDriver::SaveSnapshot(&MainWindow(), ORVA_SNAPSHOT_DIR "/imaging_cancel_button.png");
#endif
                CRect r;
                button->GetWindowRect(&r);
                m_Placement = r;
                // Queued, as a tap waits while the sampling runs.
                ::PostMessage(button->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
            }
        }
        m_nLastRow = row;
        return TIFFImage::ReadLine(row, first, count, buffer);
    }
    std::uint32_t m_nTapRow = 20;
    std::uint32_t m_nLastRow = 0;
    CString m_strCaption;
    CRect m_Placement;
};
} // namespace

TEST(ImagingUi, TappingCancelStopsTheReprojection)
{
    if (!HaveTool("gdal_translate"))
        GTEST_SKIP() << "GDAL's gdal_translate is not installed";
    // One reprojection at a time over the cache file (see ReprojectTests).
    const int lock = ::open(HostPath("reproject.lock").c_str(), O_CREAT | O_RDWR, 0644);
    ::flock(lock, LOCK_EX);
    CWnd& main = MainWindow();
    MakeOnce("ui_ll.tif", "gdal_translate -q -outsize 120 90 " + Quote(SourceRgb()) + " {tmp}");
    WriteHostFile(HostPath("ui_ll.tfw"), std::string("0.0005\n0\n0\n-0.0004\n14.00025\n46.0998\n"));
    Input_Trans_Params forward, inverse;
    LatLonToUtmParams(forward, inverse);
    TappingTiff source;
    ASSERT_TRUE(source.Open(HandheldPath("ui_ll.tif"), false));
    CImage* result =
        CImage::TransformFromLLToProj(HandheldPath("ui_ll.oif"), source, forward, inverse, nullptr);
    EXPECT_EQ(result, nullptr);
    delete result;
    // The tap was taken at the next row of the copy: sampling stopped there. The copy's rows run
    // over the source's as their centres fall (it has a row more here, its grid passing through the
    // source's corner), so the percent shown is that of a row next to source row 20 (of 90).
    EXPECT_EQ(source.m_nLastRow, source.m_nTapRow);
    int percent = -1;
    EXPECT_EQ(std::swscanf(source.m_strCaption.GetString(), L"Loading ui_ll.tif (%d%%)", &percent), 1);
    EXPECT_GE(percent, 21);
    EXPECT_LE(percent, 24);
    // 220 x 50, centred on the main window; gone afterwards.
    CRect frame;
    main.GetWindowRect(&frame);
    EXPECT_EQ(source.m_Placement.Width(), 220);
    EXPECT_EQ(source.m_Placement.Height(), 50);
    EXPECT_EQ(source.m_Placement.left - frame.left, (480 - 220) / 2);
    EXPECT_EQ(source.m_Placement.top - frame.top, (640 - 50) / 2);
    EXPECT_EQ(main.GetDlgItem(49999), nullptr);
    EXPECT_FALSE(Exists(HostPath("ui_ll.oif")));
    ::flock(lock, LOCK_UN);
    ::close(lock);
    AfxGetApp()->m_pMainWnd = nullptr; // later tests in this process run without a main window
}

TEST(ImagingUi, JpegErrorBoxOnTheUserInterfaceThreadAndWorkersHandTheTextOn)
{
    MainWindow();
    CTestDriver::Reset();
    CTestDriver::Arm();
    int answered = 0;
    CTestDriver::OnText(L"JPEG Library Error",
                        [&](CWnd* box)
                        {
                            ++answered;
                            CTestDriver::PressButton(box, IDOK);
                        });
    std::uint8_t pixel = 0;
    // A worker thread gets the failure by result and shows no box itself; with a sink, the text
    // goes to the sink (which brings it to the user-interface thread), without one only to the log.
    struct Received
    {
        std::vector<std::string> texts;
        static void Sink(void* context, const char* text)
        {
            static_cast<Received*>(context)->texts.emplace_back(text);
        }
    } received;
    for (bool withSink : {false, true})
    {
        int workerResult = 0;
        std::thread worker(
            [&]
            {
                if (withSink)
                    OrvaJpeg::SetThreadMessageSink(&Received::Sink, &received);
                workerResult = JPEGExpandImage(&pixel, 0, 1, 1, 8, &pixel, 0);
            });
        worker.join();
        EXPECT_EQ(workerResult, -1);
        EXPECT_EQ(answered, 0);
        EXPECT_TRUE(CTestDriver::Unanswered().empty());
        ASSERT_EQ(received.texts.size(), withSink ? 1u : 0u);
    }
    EXPECT_NE(received.texts[0].find("Empty input file"), std::string::npos) << received.texts[0];
    // The user-interface thread shows "Empty input file" in the box.
    EXPECT_EQ(JPEGExpandImage(&pixel, 0, 1, 1, 8, &pixel, 0), -1);
    EXPECT_EQ(answered + static_cast<int>(CTestDriver::Unanswered().size()), 1);
    EXPECT_NE(std::string(OrvaJpeg::LastMessage()).find("Empty input file"), std::string::npos);
    CTestDriver::Reset();
    AfxGetApp()->m_pMainWnd = nullptr;
}
