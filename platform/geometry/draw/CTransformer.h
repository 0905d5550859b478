// The map-to-screen transformation of a map window: world (map) coordinates to device pixels of
// a client rectangle and back.
//
// A transformer is an affine map from world to device. The usual views are axis-parallel with
// square pixels; SetTransformation also accepts a rotated or sheared affine. An "inverted"
// transformer has world y growing upward (north up on the screen, the map's case); a transformer
// that is not inverted has world y growing downward like the device (image pixels).
//
// The world window and argument orders:
// - A world window is passed as four values x1, x2, y1, y2: two x limits, then two y limits, each
//   pair in either order (callers pass "min X, max X, max Y, min Y" as well as "min X, max X,
//   min Y, max Y"; both give the same view). Which y edge goes to the top of the rectangle follows
//   from the inversion, not from the order.
// - The device rectangle's left edge (pixel column `left`) shows the window's minimum x and its
//   right edge (column `right`) the maximum x; the rectangle is right - left pixels wide.
// - Every operation that changes the view takes the current client rectangle first and keeps it.
//
// Device points are rounded to the nearest pixel (halves up) and kept within +-100,000,000, so
// that far-away or invalid (NaN) world points land far outside any window instead of overflowing.
// A transformer that has not been given a view yet is not valid: its world limits and dimensions
// are NaN, its clip rectangle is empty and its affine is not set.
#pragma once

#include "geometry/CAffine.h"
#include "geometry/CPoint2D.h"
#include "geometry/CRect2D.h"
#include "geometry/Mat3x3.h"
#include "ui/Rect.h"

class CTransformer
{
public:
    // No view yet (not valid). `inverted`: world y grows upward.
    explicit CTransformer(bool inverted = true);
    // A view at once: Reset(device, x1, x2, y1, y2) with the given pixel aspect (height of a
    // pixel in world units divided by its width; 1.0 for square pixels). With keepAspect false the
    // window fills the rectangle exactly, each axis with its own scale.
    CTransformer(const CRect& device, double x1, double x2, double y1, double y2, double aspect = 1.0,
                 bool inverted = true, bool keepAspect = true);

    bool IsValid() const { return m_bValid; }
    bool IsInverted() const { return m_bInverted; }
    const CRect& GetDeviceRect() const { return m_rcDevice; }

    // Views. Each returns false and leaves the view unchanged when the arguments give no view (an
    // empty rectangle, a window without width and height, a factor not above 0, NaN).
    //
    // Reset: forgets the old view; the window (x1, x2, y1, y2; see above) fits the rectangle with
    // the transformer's aspect, centred, so the whole window is visible.
    bool Reset(const CRect& device, double x1, double x2, double y1, double y2);
    // ZoomToFit: the same fit as Reset (also on a transformer that is not valid yet).
    bool ZoomToFit(const CRect& device, double x1, double x2, double y1, double y2);
    bool ZoomToFit(const CRect& device, const CRect2D& window);
    // Enlarges the picture by fx and fy (a factor above 1 zooms in) about the rectangle's centre.
    bool Zoom(const CRect& device, double fx, double fy);
    // Enlarges by fx, fy so that afterwards the world point lies under the device point.
    bool Zoom(const CRect& device, const CPoint2D& world, const CPoint& devicePoint, double fx, double fy);
    // Moves the picture by the world vector (dx, dy): afterwards the world point (x, y) shows
    // where (x + dx, y + dy) showed before; the world window moves by (-dx, -dy). To bring the
    // world point under a press to the release point, pass release world minus press world (both
    // taken before the move); to move the picture by (px, py) pixels, pass (px, py) times the
    // pixel size (py negated on an inverted view).
    bool Offset(const CRect& device, double dx, double dy);
    // Moves the view so that the world point is at the rectangle's centre; the scale stays.
    bool CenterToPoint(const CRect& device, const CPoint2D& world);
    bool CenterToPoint(const CRect& device, double x, double y)
    {
        return CenterToPoint(device, CPoint2D(x, y));
    }
    // Sets the pixel size (world units per pixel) of both axes, keeping the world point at the
    // centre and the orientation.
    bool SetPixelSize(const CRect& device, double size);
    // Takes a world-to-device affine (as GetAffine gives it, e.g. from a zoom history); false when
    // it is not set or not invertible.
    bool SetTransformation(const CRect& device, const CAffine& worldToDevice);
    // The world-to-device affine: ForwardTransform maps world to device, ReverseTransform back.
    // Not set while the transformer is not valid.
    CAffine GetAffine() const;

    // World to device (rounded, see above).
    CPoint WorldToDevice(double x, double y) const;
    CPoint WorldToDevice(const CPoint2D& world) const { return WorldToDevice(world.x, world.y); }
    void WorldToDevice(double x, double y, int& dx, int& dy) const;
    // Converts count points into the buffer (which holds at least count entries); returns count.
    int WorldToDevice(const CPoint2D* world, int count, POINT* device) const;
    // Unrounded device coordinates.
    void WorldToDeviceExact(double x, double y, double& dx, double& dy) const;
    // Device to world: the world point shown at the pixel's position.
    CPoint2D DeviceToWorld(int x, int y) const;
    CPoint2D DeviceToWorld(const POINT& device) const { return DeviceToWorld(device.x, device.y); }
    void DeviceToWorld(int x, int y, double& wx, double& wy) const;
    void DeviceToWorldExact(double x, double y, double& wx, double& wy) const;

    // The world window that the device rectangle shows (its bounding box when rotated).
    double GetMinWorldX() const;
    double GetMaxWorldX() const;
    double GetMinWorldY() const;
    double GetMaxWorldY() const;
    // As a rectangle (min x, min y, max x, max y); the empty rectangle while not valid.
    CRect2D GetClipRect() const;
    // The world point at the rectangle's centre.
    CPoint2D GetCenterWorld() const;
    // Smaller and larger of the world window's width and height (map units).
    double GetMinDimension() const;
    double GetMaxDimension() const;
    // World units per device pixel along the device's x axis; NaN while not valid.
    double GetPixelSize() const;
    // The mean of the x and y pixel sizes; equals GetPixelSize for square pixels.
    double ComputePixelSize() const;
    // A world length in device pixels (along x); 0 while not valid.
    double WorldToDeviceLength(double length) const;

    // True when the world rectangle (any corner order) or point lies in the visible window, edges
    // included. False while not valid.
    bool IsVisible(const CRect2D& world) const;
    bool IsVisible(double x, double y) const;

private:
    bool SetMatrix(const CRect& device, const Mat3x3& worldToDevice);
    bool Fit(const CRect& device, double x1, double x2, double y1, double y2);

    CRect m_rcDevice;
    Mat3x3 m_W2D;
    Mat3x3 m_D2W;
    double m_dAspect = 1.0;
    bool m_bInverted = true;
    bool m_bKeepAspect = true;
    bool m_bValid = false;
};
