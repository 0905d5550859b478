// Resolves a set of weighted, directed plane segments into the closed outlines of the region they
// wind around positively. Every segment is cut at its crossings with the others (found through a
// uniform grid, so the work grows with the number of segments and crossings, not its square),
// the pieces form a plane graph, the winding number of each face follows from the weights of the
// edges between faces, and the outlines are walked along the edges that separate faces inside
// the region (winding > 0) from faces outside. Outer outlines run counter-clockwise, holes
// clockwise; outlines that touch at a vertex are walked as separate rings.
//
// Buffers feed the offset outline (weight +1 in its winding sense), merges the two area
// boundaries, splits the area boundary (weight +1) and the split line (weight 0): the faces
// inside the area then are the pieces.
#pragma once

#include "maptools/PlaneGeometry.h"

#include <unordered_map>
#include <vector>

class CPlanarOverlay
{
public:
    using Ring = std::vector<CVector2D>; // without the closing point

    void AddSegment(const CVector2D& a, const CVector2D& b, int weight, int group = 0);
    // Adds the closed ring (closing segment included when the last point is not the first).
    void AddRing(const std::vector<CVector2D>& pts, int weight, int group = 0);

    // Cuts every segment at its crossings with the others and builds the graph.
    void Build();
    // True when a segment of group a crossed or touched one of group b during Build.
    bool GroupsMet() const { return m_groupsMet; }
    // Removes, repeatedly, every edge that ends at a vertex of no other edge.
    void PruneDangling();
    // The outlines of the region of winding > 0.
    std::vector<Ring> RegionOutlines();
    // Each bounded face of winding > 0 as one counter-clockwise ring.
    std::vector<Ring> InsideFaces();
    int FaceCount() const { return m_faceCount; }

private:
    struct Seg
    {
        CVector2D a, b;
        int weight;
        int group;
    };
    struct Half
    {
        int from, to;
        int weight;   // net weight in the direction from -> to
        int twin;
        int next = -1;
        int face = -1;
        double angle;
        bool alive = true;
    };

    int VertexOf(const CVector2D& p);
    void Node(std::vector<std::vector<std::pair<double, CVector2D>>>& cuts);
    void BuildHalfEdges();
    void LinkFaces();
    void ComputeWinding();
    double WindingAt(const CVector2D& p, const std::vector<int>& componentOf, int component) const;

    std::vector<Seg> m_segs;
    std::vector<CVector2D> m_verts;
    std::vector<Half> m_half;
    std::vector<std::vector<int>> m_out; // outgoing half-edges per vertex, by angle
    std::vector<int> m_faceWinding;
    std::vector<double> m_faceArea;
    int m_faceCount = 0;
    bool m_groupsMet = false;
    double m_snap = 1e-7;
    // Vertex lookup grid of the snapping size.
    struct Key
    {
        long long x, y;
        bool operator==(const Key& o) const { return x == o.x && y == o.y; }
    };
    struct KeyHash
    {
        size_t operator()(const Key& k) const { return std::hash<long long>()(k.x * 1000003LL ^ k.y); }
    };
    std::unordered_map<Key, int, KeyHash> m_lookup;
};
