// The map window's size and the state of its map-to-screen transformation, for scripts that place
// their own drawing or diagnose the map. Both read the map control of the active view and change
// nothing; neither reads an argument.
#include "scripthost/ScriptFunctionTable.h"
#include "scripthost/ScriptMapAccess.h"
#include "scripthost/ScriptValues.h"

#include "geometry/draw/CTransformer.h"
#include "mapcontrol/CMapControl.h"

namespace
{
// Answers two script queries from the map control that the installed screen object names at the
// moment of the call. SetScriptScreen keeps that object in one file-wide pointer, and both
// handlers reach it through ActiveMapControl, so they take their failure path while nothing is
// installed or when there is no active view. Each handler returns a list whose item order scripts
// rely on.
IScriptScreen* g_pScreen = nullptr;

CMapControl* ActiveMapControl()
{
    return g_pScreen ? g_pScreen->GetActiveMapControl() : nullptr;
}

// Gives the client width, then the height. The window handle is tested as well as the pointer,
// because a control object without a window has no client area to measure.
CBasicVariable GetScreenRect(COrvaBasic*, CBasicVarArray&, int)
{
    CMapControl* map = ActiveMapControl();
    if (!map || !map->m_hWnd)
        return scriptvalues::Failure();
    CRect client;
    map->GetClientRect(&client);
    CBasicVariable result;
    result.AddItem(static_cast<int>(client.right - client.left));
    result.AddItem(static_cast<int>(client.bottom - client.top));
    return result;
}

// Gives twelve items: the validity flag, seven values of the transformation and four of its clip
// rectangle. They are added even when the flag is false, so a script has to test the first item
// before using the rest.
CBasicVariable DebugMapControl(COrvaBasic*, CBasicVarArray&, int)
{
    CMapControl* map = ActiveMapControl();
    if (!map)
        return CBasicVariable();
    const CTransformer& transformer = map->GetTransformer();
    CBasicVariable result;
    result.AddItem(transformer.IsValid());
    result.AddItem(transformer.GetMinWorldX());
    result.AddItem(transformer.GetMinWorldY());
    result.AddItem(transformer.GetMaxWorldX());
    result.AddItem(transformer.GetMaxWorldY());
    result.AddItem(transformer.GetPixelSize());
    result.AddItem(transformer.GetMinDimension());
    result.AddItem(transformer.GetMaxDimension());
    const CRect2D clip = transformer.GetClipRect();
    result.AddItem(clip.GetMinX());
    result.AddItem(clip.GetMinY());
    result.AddItem(clip.GetMaxX());
    result.AddItem(clip.GetMaxY());
    return result;
}

const SScriptFunction kScreenDebugFunctions[] = {
    {L"orva_getscreenrect", GetScreenRect, 0},
    {L"debug_mapcontrol", DebugMapControl, 0},
};
} // namespace

// The pointer is kept as given, so the object must stay alive until another one, or null, is set.
void SetScriptScreen(IScriptScreen* screen)
{
    g_pScreen = screen;
}

IScriptScreen* GetScriptScreen()
{
    return g_pScreen;
}

SScriptFunctionFamily GetScreenDebugScriptFunctions()
{
    return {kScreenDebugFunctions, sizeof kScreenDebugFunctions / sizeof kScreenDebugFunctions[0]};
}
