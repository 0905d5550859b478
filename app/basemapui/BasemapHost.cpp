#include "basemapui/BasemapHost.h"

namespace
{
IBasemapUiHost* g_pHost = nullptr;
}

IBasemapUiHost* BasemapUiHost()
{
    return g_pHost;
}

void SetBasemapUiHost(IBasemapUiHost* host)
{
    g_pHost = host;
}
