// The maker's own receivers: CHalvern (poked when silent) and CHalvernPocketGps.
#pragma once

#include "gps/CGPSReceiver.h"

class CHalvern : public CGPSReceiver
{
    DECLARE_DYNAMIC(CHalvern)

public:
    CString GetName() override { return L"Halvern"; }
    int GetDefaultBaudrate() override { return 4800; }
    void KeepAlive() override;
};

class CHalvernPocketGps : public CGPSReceiver
{
    DECLARE_DYNAMIC(CHalvernPocketGps)

public:
    CString GetName() override { return L"Halvern Pocket"; }
};
