// The pictures of the Map Layers dialog, drawn here: the twenty 16 x 16 images of its layer list
// (check boxes, layer kinds, loaded, active and theme marks, column headers) and the icons of its
// buttons.
#pragma once

#include "ui/ImageList.h"
#include "ui/WndTypes.h"

enum class LayerPicture
{
    CheckOff, CheckOn, Mixed, Point, Line, Area, Image, Diskette, Chip, Text, Eye, TypeHeader,
    LoadedHeader, ActiveHeader, NotOpen, Flag, Redline, Pencil, Grid, Palette,
    // Buttons only.
    Help, Folder, Sheet, RemoveAll, ShowAll, Invert, Up, Down, Add, Remove, Zoom,
    // The image dialogs' buttons.
    Left, Right, ZoomIn, ZoomOut, Whole, OneToOne
};

constexpr int kLayerListImages = 20;

// Fills an image list with the twenty list pictures, index 0 first.
bool BuildLayerImageList(CImageList& list);
// A 16 x 16 icon of a picture (the caller destroys it).
HICON MakeLayerIcon(LayerPicture picture);

// An icon of a square picture selected into dc (old: what dc held before, selected back): pixels
// of the transparent colour become the mask and black in the colour image.
class CBitmap;
class CDC;
HICON MakeMaskedIcon(CDC& dc, CBitmap& colour, CBitmap* old, int size, COLORREF transparent);
