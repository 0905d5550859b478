// Helpers of the basemap object tests: a host that stands for the program (a map window's view,
// the map mode, recorded thread messages and hints, an image list), a map window, layers of the
// fake driver held by a basemap, and a picture's pixels.
#pragma once

#include "BasemapTestUtil.h"
#include "FakeDriver.h"

#include "basemap/tests/TestBasemapServices.h"
#include "basemap/CBasemap.h"
#include "basemap/CVectorLayer.h"

#include "foundation/MessageDialogs.h"
#include "imaging/CImageSequence.h"
#include "res/FoundationRes.h"
#include "ui/Gdi.h"
#include "ui/Wnd.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace bmtest
{
class CTestBasemapHost : public CBasemapTestHost
{
public:
    int GetMapMode() override { return mapMode; }
    void PostDrawMessage(WPARAM wParam) override
    {
        std::lock_guard<std::mutex> lock(m);
        (wParam ? progress : completions)++;
        cv.notify_all();
    }
    bool GetTargetView(CWnd*, CRect& r, CTransformer& t) override
    {
        r = rect;
        t = transformer;
        return transformer.IsValid();
    }
    bool IsGpsActive() override { return gpsActive; }
    void PauseGps() override
    {
        ++pauses;
        gpsActive = false;
    }
    bool StartGps() override
    {
        ++starts;
        gpsActive = true;
        return startOk;
    }
    void UpdateAll(UINT hint, LPARAM data) override
    {
        hints.emplace_back(hint, data);
        CBasemapTestHost::UpdateAll(hint, data);
    }
    CImageSequence& GetImages() override { return images; }
    void ZoomToElement(CWnd*, CBasemapElement* e, double margin) override
    {
        zoomed = e;
        zoomMargin = margin;
    }

    // Waits until n completions were posted (generous time: the machine may be loaded).
    bool WaitCompletions(int n, int seconds = 60)
    {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, std::chrono::seconds(seconds), [&] { return completions >= n; });
    }
    int Completions()
    {
        std::lock_guard<std::mutex> lock(m);
        return completions;
    }
    int Progress()
    {
        std::lock_guard<std::mutex> lock(m);
        return progress;
    }
    void ResetCounts()
    {
        std::lock_guard<std::mutex> lock(m);
        completions = progress = 0;
    }

    int mapMode = 4;
    CRect rect{0, 0, 200, 150};
    CTransformer transformer;
    bool gpsActive = false;
    bool startOk = true;
    int pauses = 0;
    int starts = 0;
    std::vector<std::pair<UINT, LPARAM>> hints;
    CImageSequence images;
    CBasemapElement* zoomed = nullptr;
    double zoomMargin = 0;

private:
    std::mutex m;
    std::condition_variable cv;
    int completions = 0;
    int progress = 0;
};

struct HostScope
{
    CTestBasemapHost host;
    HostScope() { SetBasemapHost(&host); }
    ~HostScope() { SetBasemapHost(&TestBasemapHostDefaults()); }
};

// Records the message boxes a test sees and answers them with OK.
struct Messages
{
    std::vector<std::string> texts;
    Messages()
    {
        CTestDriver::Reset();
        CTestDriver::OnDialog(
            IDD_MESSAGEBOX,
            [this](CWnd* box)
            {
                texts.push_back(Narrow(static_cast<CMessageBoxDlg*>(box)->m_strText));
                static_cast<CDialog*>(box)->EndDialog(IDOK);
            },
            0);
        CTestDriver::Arm();
    }
    ~Messages()
    {
        CTestDriver::Reset();
        CTestDriver::Arm();
    }
};

// A map window of the given client size.
inline std::unique_ptr<CWnd> MakeMapWindow(int width = 200, int height = 150)
{
    TestMainWindow();
    auto w = std::make_unique<CWnd>();
    w->CreateEx(0, nullptr, L"Map", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr);
    return w;
}

// Adds a layer of the fake driver's elements to the basemap and loads it.
inline CVectorLayer* AddFakeLayer(CBasemap& basemap, ServicesScope& scope, uint32_t count,
                                  std::function<CBasemapElement*(uint32_t)> make, const wchar_t* path = L"\\data\\layer.way")
{
    scope.services.makeWaypoint = [=] { return new CFakeDriver(count, make); };
    CVectorLayer* layer = basemap.NewLayer();
    layer->SetFullPath(path);
    layer->SetShown(true);
    basemap.m_AutoPreview = false;
    basemap.LoadLayers(layer);
    basemap.RefreshLayerState();
    return layer;
}

// The pixels of a DC's selected bitmap (rows top-down, 0x00RRGGBB).
inline std::vector<DWORD> PixelsOf(CBitmap& bitmap, int width, int height)
{
    std::vector<DWORD> bits(static_cast<size_t>(width) * static_cast<size_t>(height));
    bitmap.GetBitmapBits(static_cast<DWORD>(bits.size() * sizeof(DWORD)), bits.data());
    return bits;
}

inline std::vector<DWORD> PixelsOfDC(CDC& dc, int width, int height)
{
    CBitmap* bitmap = static_cast<CBitmap*>(dc.GetCurrentBitmap());
    return bitmap ? PixelsOf(*bitmap, width, height) : std::vector<DWORD>();
}

// A picture the size of the basemap's, drawn single-threaded for the host's view.
struct ReferencePicture
{
    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
    int width, height;
    ReferencePicture(CWnd& window, CBasemap& basemap) : width(basemap.GetScreenWidth()), height(basemap.GetScreenHeight())
    {
        CClientDC client(&window);
        dc.CreateCompatibleDC(&client);
        bitmap.CreateCompatibleBitmap(&client, width, height);
        old = dc.SelectObject(&bitmap);
        dc.SetBkColor(RGB(255, 255, 255));
        dc.SetTextColor(0);
        basemap.DrawPass(&dc, width, height, basemap.CurrentView(&window), false);
    }
    ~ReferencePicture() { dc.SelectObject(old); }
    std::vector<DWORD> Pixels() { return PixelsOf(bitmap, width, height); }
};
} // namespace bmtest
