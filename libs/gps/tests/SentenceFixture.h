// A receiver in emulation (no port) with a headless main window, fed sentences the way the engine
// feeds them: message text ending in "\r\n".
#pragma once

#include "GpsTestUtil.h"

#include "core/FileApi.h"
#include "core/KernelObject.h"
#include "gps/GPSSupport.h"
#include "gps/PlainReceivers.h"

#include <cstdio>

namespace gpstest
{
// "$" + body + "*hh\r\n" with the NMEA checksum of the body.
inline std::string Nmea(const std::string& body)
{
    unsigned x = 0;
    for (char c : body)
        x ^= static_cast<unsigned char>(c);
    char cs[8];
    std::snprintf(cs, sizeof(cs), "*%02X\r\n", x);
    return "$" + body + cs;
}

class SentenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetSharedRecords();
        m_Receiver.SetupReceiver(0, 0, 0.0, L"", true);
        ASSERT_TRUE(m_Receiver.Initialize());
        m_Receiver.SetMinSatellites(4);
    }

    // Parses one message text; true when the receiver reported new data.
    bool Feed(const std::string& text)
    {
        CString s(text.c_str(), static_cast<int>(text.size()));
        return m_Receiver.Parse(s);
    }
    // Frames raw bytes like the engine (with the raw attachment) and parses the message.
    bool FeedBinary(const std::string& bytes)
    {
        CBinBuffer b(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(bytes.size()));
        if (!b.GetCurrentMessage())
            return false;
        int n = 0;
        const BYTE* raw = b.GetMessageBin(n);
        m_Receiver.AttachRawData(raw, n);
        CString text;
        b.GetMessageText(text);
        return m_Receiver.Parse(text);
    }
    std::vector<CGPSData>& Posted()
    {
        m_Main.Pump();
        return m_Main.m_Fixes;
    }
    CGPSData& Shared() { return CGPSReceiver::m_GPSData; }

    TempDeviceRoot m_Root;
    MainWindow m_Main;
    COtherGps m_Receiver;
};
} // namespace gpstest
