/*
 * Pokes the receiver by writing one fixed line of text.
 */
#include "gps/CHalvern.h"

IMPLEMENT_DYNAMIC(CHalvern, CObject)
IMPLEMENT_DYNAMIC(CHalvernPocketGps, CObject)

void CHalvern::KeepAlive()
{
    Write(L"QNV Orva\r\n", 0);
}
