// Map markers: small bitmaps drawn over the map at a position (the last logged point, the two
// laser reference points). The bitmap id is the marker's key.
#pragma once

#include "foundation/CGeoPosition.h"
#include "ui/WndTypes.h"

#include <vector>

class CDC;
class CTransformer;
class CWnd;

// Marker bitmaps.
#define IDB_MARKER_REFERENCE1 310
#define IDB_MARKER_REFERENCE2 311
#define IDB_MARKER_LAST_POINT 312

class CMapMarker
{
public:
    CMapMarker(const CGeoPosition& position, int bitmapId) : m_position(position), m_nBitmapId(bitmapId) {}
    CGeoPosition GetPosition() const { return m_position; }
    int GetBitmapId() const { return m_nBitmapId; }

    CGeoPosition m_position;
    int m_nBitmapId = 0;
};

class CMapMarkerList
{
public:
    CMapMarkerList() = default;
    CMapMarkerList(const CMapMarkerList&) = delete;
    CMapMarkerList& operator=(const CMapMarkerList&) = delete;
    ~CMapMarkerList() { RemoveAll(); }

    void SetVisible(bool visible) { m_bVisible = visible; }
    bool IsVisible() const { return m_bVisible; }
    void AddMarker(const CGeoPosition& position, int bitmapId);
    void RemoveMarker(int bitmapId);
    void RemoveAll();
    int GetCount() const { return static_cast<int>(m_markers.size()); }
    const CMapMarker* GetAt(int i) const { return m_markers[static_cast<size_t>(i)]; }
    void Draw(CDC* dc, const CTransformer& transformer, CWnd* control = nullptr);

    // The marker picture of a bitmap id (white background); the caller deletes it.
    static HBITMAP LoadMarkerBitmap(int bitmapId);

    bool m_bVisible = false;
    std::vector<CMapMarker*> m_markers;
};
