// The foundation's services as the program provides them: the geodetic conversions, the top
// dialog and the message box of CProgramFoundationServices, and from the application object the
// user's display settings, the GPS emulation switch, the view's map control, the application font
// and the active document's feature lists and log target.
#include "shell/COrvaFieldApp.h"
#include "shell/COrvaFieldView.h"

#include "project/COrvaFieldDoc.h"
#include "project/ProjectApp.h"
#include "services/CProgramFoundationServices.h"

#include <stdexcept>

namespace
{
COrvaFieldApp& RunningApp(const char* what)
{
    COrvaFieldApp* app = GetOrvaApp();
    if (!app)
        throw std::logic_error(std::string(what) + " asked before the application object exists");
    return *app;
}

class CShellFoundationServices final : public CProgramFoundationServices
{
public:
    // The Display Units settings, read at each call so that a change shows at the next redraw.
    CDisplaySettings GetDisplaySettings() override
    {
        const COrvaFieldApp& app = RunningApp("display settings");
        CDisplaySettings s;
        s.nCoordinateMode = app.m_CoordSys;
        s.nDistanceUnit = app.m_Units;
        s.nAreaUnit = app.m_AreaUnits;
        s.nAngleFormat = app.m_BearingStyle;
        return s;
    }
    // The storage folder is the data folder: the folder chosen in Settings (or at start-up) is
    // where files are moved and where file dialogs without a folder of their own open.
    CString GetStorageFolder() override { return RunningApp("storage folder").m_DataFolder; }
    bool IsGpsEmulation() override { return ShellGpsEmulating(); }
    CWnd* GetMapControl(CView* view) override
    {
        auto* v = dynamic_cast<COrvaFieldView*>(view);
        return v ? v->GetMapControl() : nullptr;
    }
    CFont* GetAppFont() override
    {
        COrvaFieldApp* app = GetOrvaApp();
        return app ? &app->m_Font : nullptr;
    }
    std::list<CUdfFeatureRecord*>* GetRecentFeatures(CDocument* doc) override
    {
        auto* d = dynamic_cast<COrvaFieldDoc*>(doc);
        return d ? &d->m_RecentFeatures : nullptr;
    }
    std::list<CUdfFeatureRecord*>* GetOpenFeatures(CDocument* doc) override
    {
        auto* d = dynamic_cast<COrvaFieldDoc*>(doc);
        return d ? &d->m_OpenFeatures : nullptr;
    }
    // The feature library's definition of a feature name (the library is the project's).
    void* LookupFeatureType(CDocument* doc, const CString& name) override
    {
        CFeatureType* type = nullptr;
        if (!dynamic_cast<COrvaFieldDoc*>(doc) || !GetProjectApp().m_Features.Lookup(name, type))
            return nullptr;
        return type;
    }
    void SetLogTarget(CDocument* doc, CUdfFeatureRecord* feature, int mode) override
    {
        if (auto* d = dynamic_cast<COrvaFieldDoc*>(doc))
        {
            d->m_LogTarget.m_pFeature = feature;
            d->m_LogTarget.m_nMode = mode;
        }
    }
};
} // namespace

void InstallShellFoundationServices()
{
    static CShellFoundationServices services;
    SetFoundationServices(&services);
}
