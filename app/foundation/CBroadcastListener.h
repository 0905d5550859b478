// The update-listener registry: objects that are not views (map controls, dialogs, the basemap,
// the GPS track, ...) take CBroadcastListener as a further base class, join one process-wide
// registry when they are constructed, leave it when they are destroyed, and receive every hint
// that BroadcastUpdate sends. A listener owned by a window hears nothing while that window has no
// live handle.
#pragma once

#include "core/WinTypes.h"

class CWnd;

class CBroadcastListener
{
public:
    CBroadcastListener();
    // A copy is a listener of its own: it joins the registry too (with no owner window).
    CBroadcastListener(const CBroadcastListener&);
    CBroadcastListener& operator=(const CBroadcastListener&) { return *this; }
    virtual ~CBroadcastListener();

    // One hint; the data may be read during the call only.
    virtual void OnUpdate(UINT hint, LPARAM data);

    // The window that owns the listener, set by window classes in their constructor.
    CWnd* m_pOwnerWnd = nullptr;
};

// Calls every registered listener, oldest first. Listeners may join or leave from inside
// OnUpdate: the walk covers the listeners registered when it began and skips those that have
// left since.
void BroadcastUpdate(UINT hint, LPARAM data);
