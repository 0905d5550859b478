// Icons of the program's pictures drawn at another size than their 16 x 16 pixels.
#pragma once

#include "ui/WndTypes.h"

// The icon of the id drawn size x size pixels (1 to 256), each pixel taking the colour of the
// 16 x 16 picture's pixel it falls in; kept for the run like OrvaLoadIcon's (the caller never
// destroys it). Size 16 is OrvaLoadIcon's icon. Null for an id without a picture or a size out
// of range.
HICON OrvaLoadIcon(UINT id, int size);
