// The program's point symbols: the icons of the symbol library "orvasymbols" (resource ids 101,
// 102, ... up to the first missing one), then the user symbols of "usersymbols.dat". Element
// drawing, the logged data, the Select Symbol dialog and the map tools draw icon i for symbol i.
#include "shell/COrvaFieldApp.h"

#include "basemapui/CUserSymbolFile.h"
#include "mapcontrol/MapApp.h"

#include "core/Library.h"
#include "core/PassOwner.h"
#include "geometry/draw/CCADElement.h"
#include "ui/ControlDefs.h"
#include "ui/IconResource.h"
#include "ui/WinApp.h"

#include <algorithm>

void COrvaFieldApp::LoadPointSymbols()
{
    // Loading twice must not list the symbols twice.
    FreePointSymbols();
    std::vector<HICON>& icons = GetMapApp().m_SymbolIcons;
    m_hSymbolLibrary = ::LoadLibrary(L"orvasymbols.dll");
    CWaitCursor wait;
    if (m_hSymbolLibrary)
    {
        for (UINT id = 101;; ++id)
        {
            HICON icon = static_cast<HICON>(
                ::LoadImage(m_hSymbolLibrary, MAKEINTRESOURCE(id), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
            if (!icon)
                break;
            icons.push_back(icon);
        }
    }
    // The user symbols follow, with or without the library.
    {
        CUserSymbolFile users;
        users.LoadSymbols(icons);
    }
    if (!icons.empty())
    {
        const int last = static_cast<int>(icons.size()) - 1;
        m_StandardPointSymbol = std::clamp(m_StandardPointSymbol, 0, last);
        m_StandardWaypointSymbol = std::clamp(m_StandardWaypointSymbol, 0, last);
    }
    // The drawing elements of redlining and legends (icon symbols) draw from the same list.
    CCADElement::SetIconSymbols(icons.data(), static_cast<int>(icons.size()));
}

void COrvaFieldApp::FreePointSymbols()
{
    // The drawing pass draws the icons of the list: the caller has stopped it (LoadSettings takes
    // a pause; at the end the basemap is gone).
    CheckPassUse(kBasemapPasses, "the point symbols");
    std::vector<HICON>& icons = GetMapApp().m_SymbolIcons;
    CCADElement::SetIconSymbols(nullptr, 0);
    for (HICON icon : icons)
        if (icon)
            ::DestroyIcon(icon);
    icons.clear();
    if (m_hSymbolLibrary)
        ::FreeLibrary(m_hSymbolLibrary);
    m_hSymbolLibrary = nullptr;
}
