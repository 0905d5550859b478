// The program's side of the feature-code editor: the File menu's Feature Codes command edits the
// project application's feature library, rewrites the open project's header when the active
// feature file changes, and keeps idle processing off while the editor is open.
#include "shell/COrvaFieldApp.h"
#include "shell/ShellServices.h"

#include "attributes/FeatureCodesApp.h"
#include "project/COrvaFieldDoc.h"

void InstallFeatureCodesServices()
{
    CProjectFeatureCodesApp& codes = ProjectFeatureCodesApp();
    codes.updateProjectHeader = []
    {
        COrvaFieldDoc* doc = GetOrvaApp() ? GetOrvaApp()->GetActiveDoc() : nullptr;
        if (doc)
        {
            // A header that cannot be rewritten keeps the names it had (the file says why when a
            // write failed); the feature file is in use all the same.
            [[maybe_unused]] const bool rewritten = doc->UpdateProjectHeader(FALSE);
        }
    };
    codes.setIdleAllowed = [](bool allowed)
    {
        if (COrvaFieldApp* app = GetOrvaApp())
            app->SetIdleAllowed(allowed);
    };
    CShellServices& s = ShellServices();
    s.showFeatureCodes = [](bool& themeChanged)
    { return ShowEditFeatureCodes(ShellMainWindow(), ProjectFeatureCodesApp(), themeChanged); };
}
