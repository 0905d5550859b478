// The Move Basemap Point dialog: shows how far a vertex of an editable layer will move, moves the
// vertex (optionally with the coincident vertices of the same layer within a search radius) or
// shifts its whole element, after a confirmation. Every vertex to move is checked before the
// first is moved, and a move that fails part-way puts the moved vertices back, so the layer is
// never left half-edited.
#pragma once

#include "foundation/CGeoPosition.h"
#include "foundation/CStackDialog.h"
#include "foundation/CustomControls.h"
#include "geometry/CPoint2D.h"

#include <cstdint>
#include <utility>
#include <vector>

// The editing operations of a vector layer that the dialog uses (element numbers and vertex
// indexes of the layer).
class IMapVertexLayer
{
public:
    virtual ~IMapVertexLayer() = default;
    virtual bool GetVertex(std::uint32_t element, int vertex, CPoint2D& point) const = 0;
    // The length in metres of one map unit of the layer at a point; 0 when it is not known.
    virtual double MapUnitMetres(const CPoint2D& at) const = 0;
    // The vertices of other elements within the radius (map units) of the vertex (the vertex
    // itself excluded).
    virtual bool FindElementsAtVertex(std::uint32_t element, int vertex, double radius,
                                      std::vector<std::pair<std::uint32_t, int>>& hits) const = 0;
    virtual bool MoveVertex(std::uint32_t element, int vertex, double dx, double dy) = 0;
    // After MoveVertex moved these vertices (the first one first) by one offset: makes the undo
    // of the last edit put all of them back.
    virtual void RecordVerticesMoved(const std::vector<std::pair<std::uint32_t, int>>& moved, double dx,
                                     double dy) = 0;
    virtual bool MoveElement(std::uint32_t element, double dx, double dy) = 0;
};

class CMoveBasemapPointDlg : public CStackDialog
{
public:
    CMoveBasemapPointDlg(const CGeoPosition& newPosition, int vertex, std::uint32_t element, IMapVertexLayer* layer,
                         CWnd* parent);

    int m_nMoveMode = -1;
    double m_dShift = 0.0;
    double m_dSearchRadius = 0.1;
    int m_bMoveCoincident = 0;
    // The display unit beside the radius.
    CDistanceUnitCaption m_unitCaption;

    // The confirmation is asked until the user ticks "Don't show this message again".
    static bool s_bConfirm;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void UpdateControls();
    void OnOptionClicked();
    bool MoveAll(double dx, double dy, const std::vector<std::pair<std::uint32_t, int>>& hits);
    // Metres per map unit at the vertex (1 when the layer cannot tell): the shift and the radius
    // are shown and typed in the display unit, the layer works in map units.
    double UnitMetres() const;
    DECLARE_MESSAGE_MAP()

private:
    CGeoPosition m_newPosition;
    int m_nVertex;
    std::uint32_t m_nElement;
    IMapVertexLayer* m_pLayer;
};
