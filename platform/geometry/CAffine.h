// The affine transformation between image pixels (column, row) and map coordinates, kept in both
// directions. Image files store it as it lies in memory (152 bytes): the forward matrix (pixel to
// map, 9 doubles row by row), the reverse matrix (map to pixel), a 32-bit "set" flag and 4 zero
// bytes. Its layout must therefore not change.
#pragma once

#include "geometry/CPoint2D.h"
#include "geometry/Mat3x3.h"

#include <cstdint>

class CRect2D;

// A tie point: an image point (column, row) and the map point it shows.
struct CGeorefPoint
{
    CPoint2D m_Image;
    CPoint2D m_Map;

    CGeorefPoint() = default;
    CGeorefPoint(const CPoint2D& image, const CPoint2D& map) : m_Image(image), m_Map(map) {}
    CGeorefPoint(double column, double row, double x, double y) : m_Image(column, row), m_Map(x, y) {}
};

class CAffine
{
public:
    // Both directions are the identity and the transformation counts as not set.
    CAffine() = default;

    // Both matrices back to the identity; IsSet becomes false.
    void SetToIdentity();
    // True once a transformation was given (SetScaleAndOffset, SetForward, SetReverse, Compute,
    // ComputeRectToRect); SetToIdentity clears it.
    bool IsSet() const { return m_nSet != 0; }

    // x = ox + column * sx, y = oy + row * sy, without rotation; the reverse is its inverse (the
    // identity when a scale is 0).
    void SetScaleAndOffset(double sx, double sy, double ox, double oy);
    double GetScaleX() const { return m_Forward.m[0][0]; }
    double GetScaleY() const { return m_Forward.m[1][1]; }
    double GetOffsetX() const { return m_Forward.m[0][2]; }
    double GetOffsetY() const { return m_Forward.m[1][2]; }

    // Set one direction only (rows a b c / d e f / 0 0 1: x = a column + b row + c, y = d column
    // + e row + f); the other direction is left as it is.
    void SetForward(const Mat3x3& forward);
    void SetReverse(const Mat3x3& reverse);
    const Mat3x3& GetForward() const { return m_Forward; }
    const Mat3x3& GetReverse() const { return m_Reverse; }

    // Fits the transformation to tie points (image point to map point) and sets both directions.
    // Two points give scale and offset per axis (no rotation; they must differ in column and in
    // row); three or more give the full affine by least squares (they must not lie on one line).
    // False, and nothing changed, when the points do not determine a transformation.
    bool Compute(const CGeorefPoint* points, int count);
    // Maps the image rectangle onto the map rectangle. With flipY the image's minimum y (row 0 of
    // an image) goes to the map rectangle's top edge (its maximum y); with keepAspect both axes
    // get the smaller of the two scales and the image is centred in the map rectangle. False when
    // a rectangle has no width or no height.
    bool ComputeRectToRect(const CRect2D& image, const CRect2D& map, bool flipY, bool keepAspect);

    // Pixel to map and map to pixel; false when the result is not a finite number.
    bool ForwardTransform(double column, double row, double& x, double& y) const;
    bool ForwardTransform(double& x, double& y) const;
    bool ForwardTransform(const CPoint2D& image, CPoint2D& map) const;
    bool ReverseTransform(double x, double y, double& column, double& row) const;
    bool ReverseTransform(double& x, double& y) const;
    bool ReverseTransform(const CPoint2D& map, CPoint2D& image) const;

    // This transformation becomes "first, then this one" (the argument is applied first).
    void CombineWith(const CAffine& first);
    // Shifts the pixel origin: afterwards pixel (c, r) maps where (c - dx, r - dy) mapped before,
    // so Move(-left, -top) makes pixel (left, top) the new (0, 0).
    void Move(double dx, double dy);
    // Swaps the two directions.
    void Reverse();

    bool operator==(const CAffine& o) const
    {
        return m_Forward == o.m_Forward && m_Reverse == o.m_Reverse && m_nSet == o.m_nSet;
    }
    bool operator!=(const CAffine& o) const { return !(*this == o); }

private:
    Mat3x3 m_Forward;
    Mat3x3 m_Reverse;
    std::int32_t m_nSet = 0;
    [[maybe_unused]] std::int32_t m_nReserved = 0; // pads the stored form to its size
};

static_assert(sizeof(CAffine) == 152, "the stored form of CAffine is 152 bytes");
