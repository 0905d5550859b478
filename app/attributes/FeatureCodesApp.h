// What the feature-code editor needs of the application: the feature library with its order and
// units lists, the data folder and the active feature file's name, the lock that the script
// function sets, the project header and idle processing. The program's implementation works on
// the project application object; tests give a double.
#pragma once

#include "core/CString.h"
#include "project/CFeatureType.h"

#include <functional>
#include <vector>

class CWnd;
class CFeatureType;
class CAttributeDef;
class CMenuItemTree;

class IFeatureCodesApp
{
public:
    virtual ~IFeatureCodesApp() = default;
    virtual CFeatureTypeMap& Library() = 0;
    // Empties the library before the edited one takes its place; the definitions may still be
    // held by whoever opened the editor, so the application may keep them until it is idle.
    virtual void RetireLibrary() { Library().DeleteAll(); }
    virtual std::vector<CString>& FeatureOrder() = 0;
    virtual std::vector<CString>& Units() = 0;
    // The data folder, ending with a backslash.
    virtual CString DataFolder() const = 0;
    // The active feature file's name (no folder); empty when none was chosen.
    virtual CString FeatureFileName() const = 0;
    // Makes the name the active feature file: kept by the application and written as the profile
    // value "F.File" of section "Persist".
    virtual void SetFeatureFileName(const CString& name) = 0;
    // Set and cleared by the script host only; while set the editor changes nothing.
    virtual bool AreFeatureCodesLocked() const = 0;
    // Rewrites the active project's header (which records the feature file); nothing without one.
    virtual void UpdateProjectHeader() = 0;
    virtual void SetIdleAllowed(bool allowed) = 0;
};

// The application's feature-codes lock (clear at start). The script function
// orva_lockfeaturecode is its only writer.
void SetFeatureCodesLocked(bool locked);
bool AreFeatureCodesLocked();

// The implementation on the project application object (GetProjectApp): library, order, units,
// data folder and feature file name live there; the lock is the flag above. The program sets the
// two hooks (the active document's header rewrite, the application's idle switch).
class CProjectFeatureCodesApp : public IFeatureCodesApp
{
public:
    CFeatureTypeMap& Library() override;
    void RetireLibrary() override;
    std::vector<CString>& FeatureOrder() override;
    std::vector<CString>& Units() override;
    CString DataFolder() const override;
    CString FeatureFileName() const override;
    void SetFeatureFileName(const CString& name) override;
    bool AreFeatureCodesLocked() const override { return ::AreFeatureCodesLocked(); }
    void UpdateProjectHeader() override
    {
        if (updateProjectHeader)
            updateProjectHeader();
    }
    void SetIdleAllowed(bool allowed) override
    {
        if (setIdleAllowed)
            setIdleAllowed(allowed);
    }

    std::function<void()> updateProjectHeader;
    std::function<void(bool)> setIdleAllowed;
};
CProjectFeatureCodesApp& ProjectFeatureCodesApp();

// The attribute dialogs that the editor opens: Edit Attribute (on a definition, with its feature
// type and the units list), the Add Attribute wizard (fills the new definition) and the menu item
// name dialog (the list for the name check and the text in and out). Each returns true on OK.
// A hook left unset runs the dialog itself; tests may set their own.
struct CFeatureCodesDialogs
{
    std::function<bool(CAttributeDef* definition, CFeatureType* type, std::vector<CString>* units,
                       CWnd* parent)>
        editAttribute;
    std::function<bool(CFeatureType* type, std::vector<CString>* units, CWnd* parent, CAttributeDef* result)>
        addAttribute;
    std::function<bool(CMenuItemTree* list, CString& text, CWnd* parent)> menuItemName;
};
CFeatureCodesDialogs& FeatureCodesDialogs();
bool RunEditAttribute(CAttributeDef* definition, CFeatureType* type, std::vector<CString>* units,
                      CWnd* parent);
bool RunAddAttribute(CFeatureType* type, std::vector<CString>* units, CWnd* parent, CAttributeDef* result);
bool RunMenuItemName(CMenuItemTree* list, CString& text, CWnd* parent);

// The File menu's Feature Codes command: runs the Edit Feature Codes dialog on the application
// and returns whether it replaced the application's library; themesChanged tells whether an
// accepted Edit Feature dialog changed a theme.
bool ShowEditFeatureCodes(CWnd* parent, IFeatureCodesApp& app, bool& themesChanged);
