/*
 * Pairs each receiver name with a function that creates its class, and hands out the constant
 * table through GpsReceiverTable.
 */
#include "gps/GPSReceiverRegistry.h"

#include "gps/CAshtech.h"
#include "gps/CHalvern.h"
#include "gps/CLeica.h"
#include "gps/CSirf.h"
#include "gps/CStarlink.h"
#include "gps/CZelkor.h"
#include "gps/CZelkorVundra3.h"
#include "gps/Cmrv4180tq.h"
#include "gps/PlainReceivers.h"

IMPLEMENT_DYNAMIC(CGarmin, CObject)
IMPLEMENT_DYNAMIC(CJavad, CObject)
IMPLEMENT_DYNAMIC(COmnistar, CObject)
IMPLEMENT_DYNAMIC(CSatloc, CObject)
IMPLEMENT_DYNAMIC(COtherGps, CObject)

namespace
{
// Gives each class a function of one common type that the table can store. T needs a constructor
// without arguments; the caller owns the new object.
template <class T> CGPSReceiver* Make()
{
    return new T;
}

// A new receiver needs a row here, placed before "Other".
const GpsReceiverFactory kReceivers[] = {
    {L"Ashtech", &Make<CAshtech>},
    {L"CSI", &Make<CCSI>},
    {L"CSI - MAX", &Make<CCSImax>},
    {L"Garmin 17-N", &Make<CGarmin>},
    {L"Holux", &Make<CHolux>},
    {L"Javad", &Make<CJavad>},
    {L"Leica", &Make<CLeica>},
    {L"Omnistar", &Make<COmnistar>},
    {L"Racal", &Make<CRacal>},
    {L"Satloc", &Make<CSatloc>},
    {L"SiRF", &Make<CSirf>},
    {L"Zelkor Vundra", &Make<CZelkor>},
    {L"Zelkor Vundra3", &Make<CZelkorVundra3>},
    {L"MRV4180 TQ", &Make<Cmrv4180tq>},
    {L"Starlink", &Make<CStarlink>},
    {L"Toughbook GPS01", &Make<CToughbookGPS01>},
    {L"Halvern", &Make<CHalvern>},
    {L"Halvern Pocket", &Make<CHalvernPocketGps>},
    {L"Other", &Make<COtherGps>},
};
} // namespace

const GpsReceiverFactory* GpsReceiverTable(int& count)
{
    // Taken from the array itself, so added rows are counted without a change here; the table now
    // gives 19.
    count = static_cast<int>(sizeof(kReceivers) / sizeof(kReceivers[0]));
    return kReceivers;
}
