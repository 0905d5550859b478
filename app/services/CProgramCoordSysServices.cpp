#include "services/CProgramCoordSysServices.h"

#include "foundation/CGeoPosition.h"
#include "foundation/FoundationServices.h"
#include "foundation/MessageDialogs.h"
#include "services/ServiceInstallers.h"

#include <stdexcept>

std::function<CZoneSettings()>& CProgramCoordSysServices::ZoneSettingsProvider()
{
    static std::function<CZoneSettings()> provider;
    return provider;
}

CZoneSettings CProgramCoordSysServices::GetZoneSettings()
{
    // The zone belongs to the application object: without its provider there is no zone to use,
    // and a default one would put every coordinate in the wrong place without a word.
    if (!ZoneSettingsProvider())
        throw std::logic_error("zone settings read before the application installed their provider");
    return ZoneSettingsProvider()();
}

bool CProgramCoordSysServices::FileExists(const CString& devicePath)
{
    return DeviceFileExists(devicePath);
}

int CProgramCoordSysServices::GetDistanceUnits()
{
    return FoundationServices().GetDisplaySettings().nDistanceUnit;
}

int CProgramCoordSysServices::GetAreaUnits()
{
    return FoundationServices().GetDisplaySettings().nAreaUnit;
}

void CProgramCoordSysServices::InvalidateAllProjections()
{
    CGeoPosition::InvalidateAllProjections();
}

void CProgramCoordSysServices::ShowMessageId(UINT textId, UINT flags)
{
    ::ShowMessageId(textId, flags);
}

void CProgramCoordSysServices::ShowMessage(const CString& text, UINT flags)
{
    ::ShowMessage(text, flags);
}

int CProgramCoordSysServices::ShowMessageDontAsk(const CString& text, int checkBox, UINT flags,
                                                 const CString& text2, const CString& text3)
{
    // checkBox says whether the box carries the check box, which opens unticked as in every
    // program message box. The two further texts are the Yes and No captions (empty: the standard
    // ones).
    return ::ShowMessageDontAsk(checkBox != 0, text, flags, text2, text3);
}

void InstallCoordSysServices()
{
    static CProgramCoordSysServices services;
    SetCoordSysServices(&services);
}
