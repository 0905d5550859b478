#include "dgn/CDgnComplexString2d.h"

#include "dgn/CDgnFile.h"

CDgnComplexString2d::CDgnComplexString2d(CDgnFile& file, bool chain)
    : CDgnDisplayElement(file, chain ? 12 : 14, 48)
{
    SetAddSubElemsToDrawing(file.m_bComponentsDrawn);
}
