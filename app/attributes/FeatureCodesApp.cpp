/*
 * Connects the feature-code editor to the project application object and opens the editor and its
 * attribute dialogs. The library, order and units are handed out as references, so changes made
 * through them act on the live data at once. The three Run functions first try a hook from
 * FeatureCodesDialogs and build the real dialog only when none is set.
 */
#include "attributes/FeatureCodesApp.h"

#include "attributes/CAddAttributeSheet.h"
#include "attributes/CEditAttributeDlg.h"
#include "attributes/CEditFeatureCodesDlg.h"
#include "attributes/CMenuAttributePage.h"
#include "project/ProjectApp.h"
#include "ui/WinApp.h"

namespace
{
bool g_locked = false;
} // namespace

void SetFeatureCodesLocked(bool locked)
{
    g_locked = locked;
}

bool AreFeatureCodesLocked()
{
    return g_locked;
}

CFeatureTypeMap& CProjectFeatureCodesApp::Library()
{
    return GetProjectApp().m_Features;
}

void CProjectFeatureCodesApp::RetireLibrary()
{
    GetProjectApp().RetireFeatureTypes();
}

std::vector<CString>& CProjectFeatureCodesApp::FeatureOrder()
{
    return GetProjectApp().m_FeatureOrder;
}

std::vector<CString>& CProjectFeatureCodesApp::Units()
{
    return GetProjectApp().m_Units;
}

// Callers can append a file name directly: C:\Data becomes C:\Data\, a closing slash of either
// kind is kept, and an empty folder gives a lone backslash.
CString CProjectFeatureCodesApp::DataFolder() const
{
    CString folder = GetProjectApp().m_strDataFolder;
    if (folder.IsEmpty() || (folder.Right(1) != L"\\" && folder.Right(1) != L"/"))
        folder += L"\\";
    return folder;
}

CString CProjectFeatureCodesApp::FeatureFileName() const
{
    return GetProjectApp().m_strFeatureFile;
}

void CProjectFeatureCodesApp::SetFeatureFileName(const CString& name)
{
    GetProjectApp().m_strFeatureFile = name;
    // Without an application object the name is kept in memory only.
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileString(L"Persist", L"F.File", name);
}

// One object serves the whole run, so hooks set on it stay in force for later callers.
CProjectFeatureCodesApp& ProjectFeatureCodesApp()
{
    static CProjectFeatureCodesApp app;
    return app;
}

CFeatureCodesDialogs& FeatureCodesDialogs()
{
    static CFeatureCodesDialogs dialogs;
    return dialogs;
}

bool RunEditAttribute(CAttributeDef* definition, CFeatureType* type, std::vector<CString>* units,
                      CWnd* parent)
{
    if (const auto& hook = FeatureCodesDialogs().editAttribute)
        return hook(definition, type, units, parent);
    CEditAttributeDlg dlg(definition, type, units, parent);
    return dlg.DoModal() == IDOK;
}

// The result pointer must not be null when the wizard itself runs; on Cancel its target is left
// untouched.
bool RunAddAttribute(CFeatureType* type, std::vector<CString>* units, CWnd* parent, CAttributeDef* result)
{
    if (const auto& hook = FeatureCodesDialogs().addAttribute)
        return hook(type, units, parent, result);
    CAddAttributeSheet sheet(type, units, parent);
    if (sheet.DoModal() != IDOK)
        return false;
    *result = sheet.GetDefinition();
    return true;
}

bool RunMenuItemName(CMenuItemTree* list, CString& text, CWnd* parent)
{
    if (const auto& hook = FeatureCodesDialogs().menuItemName)
        return hook(list, text, parent);
    CMenuItemNameDlg dlg(list, text, parent);
    if (dlg.DoModal() != IDOK)
        return false;
    // Copied back only on OK, so a cancelled dialog leaves the caller's text as it was.
    text = dlg.m_strName;
    return true;
}

bool ShowEditFeatureCodes(CWnd* parent, IFeatureCodesApp& app, bool& themesChanged)
{
    CEditFeatureCodesDlg dlg(parent, app);
    // The dialog's result is not used: WasApplied alone decides what is returned, however the
    // dialog was closed.
    dlg.DoModal();
    themesChanged = dlg.ThemesChanged();
    return dlg.WasApplied();
}
