/*
 * Passes each call straight to the adapter's own CPowerNotify.
 */
#include "services/CProjectPowerAdapter.h"

// Poll() returns the code through a plain int, so differing values must stop the build.
static_assert(static_cast<int>(CPowerNotify::PollNothing) ==
              static_cast<int>(CProjectPowerSource::PollNothing));
static_assert(static_cast<int>(CPowerNotify::PollResume) ==
              static_cast<int>(CProjectPowerSource::PollResume));

bool CProjectPowerAdapter::Open()
{
    return m_notify.Open();
}

int CProjectPowerAdapter::Poll()
{
    return m_notify.Poll();
}

void CProjectPowerAdapter::Close()
{
    m_notify.Close();
}
