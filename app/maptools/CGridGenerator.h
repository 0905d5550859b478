// Grid generation: a regular lattice of square or hexagonal cells laid over an area, aligned to
// a point, with way points placed into cells by the rules and labelled, written with the cell
// outlines to a point text file; and the counts of the cells of a planned grid.
//
// All coordinates are projected (x easting, y northing, metres); output points are converted to
// latitude and longitude just before they are written. The engine keeps no state between calls;
// its outside needs (the confirmation question, the random generator and its seed clock, the
// conversion) are hooks with the program's behaviour as defaults.
#pragma once

#include "maptools/CGridRule.h"
#include "maptools/PointTextWriter.h"

#include "core/CString.h"
#include "geometry/CPolyline.h"

#include <ctime>
#include <functional>
#include <vector>

// The point-in-area test of the grid over many points: the same crossing rule as
// CGridGenerator::PointInRing, with each ring's edges sorted into bands of y so that a point
// meets only the edges of its band. The parity of the crossings does not depend on their order,
// so the answers are those of the plain test.
class CAreaTester
{
public:
    explicit CAreaTester(const std::vector<CPolyline>& rings);
    bool Contains(const CPoint2D& p) const;

private:
    struct Ring
    {
        double minX, minY, maxX, maxY, band;
        std::vector<std::pair<CPoint2D, CPoint2D>> edges; // (prev, cur)
        std::vector<std::vector<int>> bands;
        bool valid = false;
    };
    std::vector<Ring> m_rings;
};

struct CGridHooks
{
    // Asked before more than 400 cells are laid; default: the Yes/No question 622.
    std::function<bool(int cells)> confirm;
    // The pseudo-random generator and its seeding; default: rand and srand.
    std::function<int()> random;
    std::function<void(unsigned)> seed;
    // Seconds of the seed; default: time(nullptr).
    std::function<std::time_t()> clock;
    // Grid to latitude/longitude in radians; default: the program's coordinate system.
    std::function<bool(double x, double y, double& lat, double& lon)> toLatLon;
};

class CGridGenerator
{
public:
    enum Result
    {
        GRID_SIZE_TOO_SMALL = -1,
        GRID_ALIGN_FAILED = -2,
        GRID_LINE_FAILED = -3,
        GRID_ENVELOPE_FAILED = -4,
        GRID_NOTHING = 0,
    };
    enum CountStatus
    {
        COUNT_OK = 0,
        COUNT_TOO_MANY = 1,
        COUNT_ERROR = 2
    };
    enum OutputFlags
    {
        OUT_CELLS = 1,
        OUT_WAYPOINTS = 2,
        OUT_LABELS = 4
    };

    CGridGenerator();
    explicit CGridGenerator(CGridHooks hooks);

    // Results: the number of items written (way points and cell outlines whose write succeeded),
    // 0 when declined or nothing was written, or one of the negative failure codes.
    int GenerateSquareGrid(CString prefix, const std::vector<CPolyline>& rings, const CPolyline& outline,
                           double width, double height, const CPoint2D& baseStart, const CPoint2D& baseEnd,
                           double angleDeg, IPointTextFile& file, const CPoint2D& align, int flags, int labelOrder,
                           const std::vector<CGridRule*>& rules, int startX, int startY);
    int GenerateHexGrid(CString prefix, const std::vector<CPolyline>& rings, const CPolyline& outline, double side,
                        const CPoint2D& baseStart, const CPoint2D& baseEnd, IPointTextFile& file,
                        const CPoint2D& align, int flags, int labelOrder, const std::vector<CGridRule*>& rules,
                        int startX, int startY);

    // Count mode: 0 cells whose centre is in the area, 1 cells with all corners in, 2 cells with
    // at least one corner in. With limit, more than 5000 cells answer COUNT_TOO_MANY and leave the
    // count; without it the count stops at 10,000,000 cells the same way.
    int CountSquareCells(int& count, const std::vector<CPolyline>& rings, const CPolyline& outline,
                         const CPoint2D& align, double angleDeg, double width, double height, int mode, bool limit);
    int CountHexCells(int& count, const std::vector<CPolyline>& rings, const CPolyline& outline,
                      const CPoint2D& align, double angleDeg, double side, int mode, bool limit);

    static bool PointInRing(const CPolyline& ring, const CPoint2D& p);
    static bool PointInArea(const std::vector<CPolyline>& rings, const CPoint2D& p);
    static bool AlignFrame(CPoint2D c[4], const CPoint2D& align, double along03, double along01);
    // Whether rule r places a way point in cell (x, y) against the other rules' weights. Rules
    // that cannot be evaluated (every below 1, an empty or ragged pattern) match nothing.
    static bool RuleAppliesToCell(int columns, int x, int y, const std::vector<CGridRule*>& rules, size_t r);
    static CPoint2D LatticePoint(const CPoint2D& c0, const CPoint2D& u, const CPoint2D& v, int a, int b);
    static void HexCellCorners(const CPoint2D& c0, const CPoint2D& u, const CPoint2D& v, int a, int b,
                               CPoint2D out[6]);
    double Random01();
    CPoint2D PlaceInHexCell(int placement, const CPoint2D corners[6], double side, const CPoint2D& b0,
                            const CPoint2D& b1, double fraction);

    // Tries of the random placement in a hexagon before it falls back to the centre.
    static const int kMaxRandomTries = 1000;

private:
    struct OffsetSlot
    {
        std::vector<double> x, y;
    };
    int Frame(const CPolyline& outline, const CPoint2D& b0, const CPoint2D& b1, CPoint2D c[4]);
    CPoint2D PlaceInSquareCell(int placement, const CPoint2D q[4], double w, double h, double angleDeg,
                               double fraction, int j, int i, OffsetSlot& slot, int rows, int cols);
    bool WriteWaypoint(IPointTextFile& file, const CPoint2D& p, const CString& name, const CGridRule& rule);
    bool WriteOutline(IPointTextFile& file, const CPoint2D* pts, int n);
    bool Confirm(double cells);

    CGridHooks m_hooks;
};
