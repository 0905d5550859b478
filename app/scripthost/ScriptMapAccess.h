// What the redlining, screen and map-control diagnostic script functions reach of the program:
// the application's redlining layer and the legend layer of its CAD stack, and the map control of
// the active view. The program installs its own implementations at start-up; without them the
// functions behave as when there is no layer or no map control (-1 or the unset value).
#pragma once

class CCADLayer;
class CCADStack;
class CMapControl;

class IScriptRedlining
{
public:
    virtual ~IScriptRedlining() = default;
    // The application's redlining layer (lives for the whole run), or null.
    virtual CCADLayer* GetRedliningLayer() = 0;
    // The legend layer of the application's CAD stack, or null.
    virtual CCADLayer* GetLegendLayer() = 0;
};

// The application's two layers held by reference.
class CScriptRedliningLayers : public IScriptRedlining
{
public:
    CScriptRedliningLayers(CCADLayer& redlining, CCADStack& stack) : m_Redlining(redlining), m_Stack(stack) {}
    CCADLayer* GetRedliningLayer() override { return &m_Redlining; }
    CCADLayer* GetLegendLayer() override;

private:
    CCADLayer& m_Redlining;
    CCADStack& m_Stack;
};

class IScriptScreen
{
public:
    virtual ~IScriptScreen() = default;
    // The map control of the first view of the active document; null when there is no document
    // or view.
    virtual CMapControl* GetActiveMapControl() = 0;
};

// Installs the program's implementations (not owned; null removes them).
void SetScriptRedlining(IScriptRedlining* redlining);
IScriptRedlining* GetScriptRedlining();
void SetScriptScreen(IScriptScreen* screen);
IScriptScreen* GetScriptScreen();
