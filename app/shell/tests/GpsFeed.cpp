#include "GpsFeed.h"

#include "gps/CGPSData.h"
#include "gps/GPSMessages.h"
#include "ui/Wnd.h"

#include <cstring>

void SendProprietarySentence(CWnd* frame, const char* sentence, std::int32_t time)
{
    // The frame frees the record after its hint.
    auto* data = new CGPSData;
    data->Clear();
    data->m_bProprietary = true;
    std::strncpy(data->m_szProprietary, sentence, CGPSData::PROPRIETARY_LEN);
    data->m_Time = time;
    frame->SendMessage(WM_GPS_NEW_DATA, reinterpret_cast<WPARAM>(data), 0);
}

void SendFix(CWnd* frame, double lat, double lon, std::int32_t time)
{
    auto* data = new CGPSData;
    data->Clear();
    data->m_nQuality = 1;
    data->m_bNewPosition = true;
    data->m_dLatitude = lat;
    data->m_dLongitude = lon;
    data->m_Time = time;
    frame->SendMessage(WM_GPS_NEW_DATA, reinterpret_cast<WPARAM>(data), 0);
}
