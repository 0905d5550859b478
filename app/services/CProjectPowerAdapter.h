// The project data file's power-notification queue on the foundation's power notifications: each
// data file gets a CPowerNotify queue of its own, so every open file hears every broadcast.
#pragma once

#include "foundation/CPowerNotify.h"
#include "project/ProjectServices.h"

class CProjectPowerAdapter : public CProjectPowerSource
{
public:
    bool Open() override;
    // The CPowerNotify poll result; its "nothing" and "resume" codes are the project's.
    int Poll() override;
    void Close() override;

private:
    CPowerNotify m_notify;
};
