// The coordinate-system code's services as the program provides them: a change of coordinate
// system drops the cached grid positions of every CGeoPosition, the display units are the
// foundation's display settings, and messages use the program's message boxes. The zone choice
// belongs to the application object and keeps its default here.
#pragma once

#include "coordsys/CoordSysServices.h"

class CProgramCoordSysServices : public CCoordSysServices
{
public:
    int GetDistanceUnits() override;
    int GetAreaUnits() override;
    void InvalidateAllProjections() override;
    void ShowMessageId(UINT textId, UINT flags) override;
    int ShowMessageDontAsk(const CString& text, int checkBox, UINT flags, const CString& text2,
                           const CString& text3) override;
};
