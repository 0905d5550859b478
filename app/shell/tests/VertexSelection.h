// Choosing a logged vertex on the map as the user does, for the road tests that edit one.
#pragma once

#include "foundation/CGeoPosition.h"
#include "mapcontrol/CMapControl.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"
#include "ui/TestDriver.h"

// Zooms the map to the feature, chooses the Feature Editing stylus and taps the vertex; returns
// the point tapped (the vertex's place on the screen).
inline CPoint TapVertexWithEditingStylus(CMapControl& map, CUdfFeatureRecord* feature,
                                         CUdfPointRecord* vertex)
{
    map.ZoomToFeature(feature);
    CTestDriver::DispatchPending();
    map.UpdateWindow();
    map.SendMessage(WM_COMMAND, 32855, 0);
    CGeoPosition at = CGeoPosition::FromPointRecord(vertex);
    const CPoint press = map.GetTransformer().WorldToDevice(at.GetX(), at.GetY());
    CTestDriver::Tap(&map, press);
    CTestDriver::DispatchPending();
    return press;
}
