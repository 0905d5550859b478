// A 3 x 3 matrix of doubles, row by row, for homogeneous plane transformations: a point (x, y)
// maps to (m[0][0] x + m[0][1] y + m[0][2], m[1][0] x + m[1][1] y + m[1][2]).
#pragma once

class Mat3x3
{
public:
    double m[3][3];

    // The identity.
    Mat3x3() { SetIdentity(); }
    Mat3x3(double a, double b, double c, double d, double e, double f, double g = 0.0, double h = 0.0,
           double i = 1.0);

    void SetIdentity();
    bool IsIdentity() const;
    double Determinant() const;
    // Writes the inverse into out; false (out untouched) when the matrix is singular.
    bool Inverse(Mat3x3& out) const;
    // The product this x other: applying the result applies other first, then this.
    Mat3x3 operator*(const Mat3x3& other) const;
    // Applies the matrix to a point (affine part; the last row is taken as 0 0 1).
    void Transform(double x, double y, double& outX, double& outY) const;

    bool operator==(const Mat3x3& o) const;
    bool operator!=(const Mat3x3& o) const { return !(*this == o); }
};

static_assert(sizeof(Mat3x3) == 9 * sizeof(double), "Mat3x3 must stay nine packed doubles");
