// One way point of the application's list or of a way-point file: name, description, icon,
// position and the flags of the line it may belong to.
#pragma once

#include "core/CString.h"
#include "core/WinTypes.h"

#include <cstddef>
#include <memory>
#include <utility>

class CWaypoint;
class CLoggingApp;

// Frees a way point that its holder owns. A way point on the heap is freed only by its owner: the
// application's list (CLoggingApp, which retires the way points it lets go, as the document does
// with logged records) or a CWaypointOwner; `new` and `delete` elsewhere do not compile.
struct CWaypointDeleter
{
    void operator()(CWaypoint* waypoint) const noexcept;
    // A new way point, owned by the caller until it hands it on.
    template <class... Args> static std::unique_ptr<CWaypoint, CWaypointDeleter> Make(Args&&... args);
};
using CWaypointOwner = std::unique_ptr<CWaypoint, CWaypointDeleter>;

class CWaypoint
{
public:
    CWaypoint() = default;
    CWaypoint(const CWaypoint&) = default;
    CWaypoint& operator=(const CWaypoint&) = default;

    CString m_strName;
    CString m_strDescription;
    int m_nIcon = 34;          // 34: no icon
    double m_dLatitude = 0.0;  // radians
    double m_dLongitude = 0.0; // radians
    double m_dHeight = 0.0;    // metres
    BYTE m_bVisited = 0;
    BYTE m_bInLine = 0;    // belongs to a line of several points
    BYTE m_bLastPoint = 0; // ends its line

private:
    friend struct CWaypointDeleter;
    friend class CLoggingApp;
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* p) noexcept { ::operator delete(p); }
};

inline void CWaypointDeleter::operator()(CWaypoint* waypoint) const noexcept
{
    delete waypoint;
}

template <class... Args> CWaypointOwner CWaypointDeleter::Make(Args&&... args)
{
    return CWaypointOwner(new CWaypoint(std::forward<Args>(args)...));
}
