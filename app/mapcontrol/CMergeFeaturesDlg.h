// The Merge Features dialog: two logged areas (or two shapefile regions) are picked on the
// dialog's own map, Merge previews the union of their outlines on that map's tool layer, OK
// creates the merged feature or features and, unless "Keep Original Features" is ticked, deletes
// the sources (logged sources through the project document, so they stay deleted).
// The outlines and previews live on the dialog's map alone: the program's redlining layer and its
// file are not touched, so no save of the redlining (Auto Backup, a project switch) writes them
// and no script reaches them.
#pragma once

#include "foundation/CStackDialog.h"
#include "geometry/CPolyline.h"
#include "mapcontrol/CMapControl.h"

#include <cstdint>
#include <vector>

class CMergeFeaturesDlg : public CStackDialog
{
public:
    explicit CMergeFeaturesDlg(CWnd* parent);

    // Builds the merged points of an outline (longitude x, latitude y): each takes the height
    // of a matching point of the first feature (1e-9 rad), else of the second (1e-5 rad), else 0.
    static bool BuildMergedPoints(const CUdfFeatureRecord* first, const CUdfFeatureRecord* second,
                                  const CPolyline& outline, std::vector<CMergedPoint>& points);

    CMapControl m_map;
    CUdfFeatureRecord* m_pFirstFeature = nullptr;
    CUdfFeatureRecord* m_pSecondFeature = nullptr;
    CMapRegionPick m_firstRegion;
    CMapRegionPick m_secondRegion;
    CPolyline m_firstOutline;
    CPolyline m_secondOutline;
    CMapControl* m_pMainMap = nullptr;
    // The ids of the previewed rings on the map's tool layer.
    std::vector<std::uint16_t> m_previewIds;
    // Their serials: a ring deleted on the map and something else drawn under its id is not taken.
    std::vector<std::uint32_t> m_previewSerials;

    void OnSetFirstFeature() { SetSide(true); }
    void OnSetSecondFeature() { SetSide(false); }
    void OnMerge();
    void OnClear();

    // The commands of the map's "Menu" come to this dialog, the map's parent: the map answers
    // them.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    DECLARE_MESSAGE_MAP()

private:
    void SetSide(bool first);
    bool UpdateOutlines(bool quiet);
    void ShowOutlines();
    void ApplyMerge();
    // The merged areas appended to the first source's layer and, unless kept, the sources deleted;
    // false at the first that fails.
    bool MergeRegions(const std::vector<CPolyline>& rings, bool keep);
    void Restore();
    void ClearPreview();
    // The previewed rings as the dialog drew them; false, said, when one of them is gone.
    bool PreviewRings(std::vector<CPolyline>& rings);
    void Say(UINT id) const;

    int m_nSavedStylusMode = 1;
};
