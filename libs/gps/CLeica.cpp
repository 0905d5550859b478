/*
 * Initialize runs the base set-up first and sends its four commands only if that succeeded;
 * KeepAlive writes one fixed line.
 */
#include "gps/CLeica.h"

IMPLEMENT_DYNAMIC(CLeica, CObject)

bool CLeica::Initialize()
{
    if (!CGPSReceiver::Initialize())
        return false;
    Write(L"$PMVXG,007,,1,,,,,\r\n", 200);
    Write(L"$PMVXG,007,GGA,0,1,,1,6,2\r\n", 200);
    Write(L"$PMVXG,007,GSA,0,1,,1,,,\r\n", 200);
    Write(L"$PMVXG,007,GSV,0,1,,5,,,\r\n", 200);
    return true;
}

void CLeica::KeepAlive()
{
    Write(L"QNV Orva\r\n", 0);
}
