// Icons from the resources of a module (core/Resources.h). An icon resource (RT_ICON, under the id
// the program asks for) holds one image in the handheld's icon image layout: a
// BITMAPINFOHEADER whose height counts the colour image and the mask together (twice the icon's
// height), the 32-bit colour rows bottom-up (blue, green, red, unused), then the 1-bit mask rows
// bottom-up, each row padded to 4 bytes; a mask bit of 1 keeps what lies under the icon.
// (The handheld's group directory, which picks one of several images per id, is not modelled:
// each id holds the one image.)
#pragma once

#include "core/Resources.h"
#include "ui/WndTypes.h"

#ifndef LR_DEFAULTCOLOR
#define LR_DEFAULTCOLOR 0x0000
#define LR_DEFAULTSIZE 0x0040
#endif

// An icon (type IMAGE_ICON) of the module's resource id; cx and cy 0 (or the image's own size)
// take the image as it is. Null when the resource is missing, damaged, of another size or of
// another type. The caller destroys the icon (DestroyIcon).
HANDLE LoadImage(HINSTANCE module, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
// The icon of the resource id in its own size, or null.
HICON LoadIcon(HINSTANCE module, LPCWSTR name);
