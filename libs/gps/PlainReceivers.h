// Receivers that need no commands of their own: they differ only in name and baud rate.
#pragma once

#include "gps/CGPSReceiver.h"

// These receivers inherit all their behaviour from CGPSReceiver and override only the name and,
// for Garmin and Omnistar, the default baud rate of 4800.
class CGarmin : public CGPSReceiver
{
    DECLARE_DYNAMIC(CGarmin)

public:
    CString GetName() override { return L"Garmin 17-N"; }
    int GetDefaultBaudrate() override { return 4800; }
};

class CJavad : public CGPSReceiver
{
    DECLARE_DYNAMIC(CJavad)

public:
    // No baud rate is given here, so the base class's GetDefaultBaudrate applies, as it does for
    // CSatloc and COtherGps.
    CString GetName() override { return L"Javad"; }
};

class COmnistar : public CGPSReceiver
{
    DECLARE_DYNAMIC(COmnistar)

public:
    CString GetName() override { return L"Omnistar"; }
    int GetDefaultBaudrate() override { return 4800; }
};

class CSatloc : public CGPSReceiver
{
    DECLARE_DYNAMIC(CSatloc)

public:
    CString GetName() override { return L"Satloc"; }
};

class COtherGps : public CGPSReceiver
{
    DECLARE_DYNAMIC(COtherGps)

public:
    CString GetName() override { return L"Other"; }
};
