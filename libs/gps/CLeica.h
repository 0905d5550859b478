// Leica receivers: set up with "$PMVXG" commands and poked when silent.
#pragma once

#include "gps/CGPSReceiver.h"

class CLeica : public CGPSReceiver
{
    DECLARE_DYNAMIC(CLeica)

public:
    CString GetName() override { return L"Leica"; }
    bool Initialize() override;
    void KeepAlive() override;
};
