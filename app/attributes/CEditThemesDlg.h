// The Edit Themes dialog: the themes of the attributes of one feature type. For a text, number
// or menu attribute it creates an enabled theme when the attribute has none and opens Theme
// Settings on it (a theme it created goes again when Theme Settings is cancelled); an accepted
// theme is saved to a theme file of its own in the application data folder, whose path the
// attribute's theme records. The Feature Display dialog then offers the themed attributes for
// drawing the features thematically.
#pragma once

#include "foundation/CStackDialog.h"

#include "core/CString.h"
#include "ui/Controls.h"

#include <vector>

class CAttributeDef;
class CFeatureType;
class CUdfFeatureRecord;

// What the dialog needs of the program: the application data folder where theme files are
// saved, and the logged features of the open project from which Theme Settings computes classes.
class IEditThemesHost
{
public:
    virtual ~IEditThemesHost() = default;
    // Ends with a backslash.
    virtual CString GetDataFolder() = 0;
    // None without an open project.
    virtual std::vector<const CUdfFeatureRecord*> GetLoggedFeatures() = 0;
};

// The program's host, installed at start-up; reaching it before throws.
IEditThemesHost& EditThemesHost();
bool EditThemesHostInstalled();
void SetEditThemesHost(IEditThemesHost* host);

// The theme file an attribute's theme is saved to: the data folder, the feature type's and the
// attribute's names joined by "_" (characters a file name cannot hold replaced) and ".thm".
CString ThemeFileFor(const CString& dataFolder, const CString& featureName, const CString& attributeName);

class CEditThemesDlg : public CStackDialog
{
public:
    // type: the feature type whose attribute definitions get their themes (the Edit Feature
    // dialog's working copy).
    CEditThemesDlg(CFeatureType& type, IEditThemesHost& host, CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // Creates the attribute's theme when it has none and runs Theme Settings on it; an accepted
    // theme is written to its theme file. True when the attribute's theme changed.
    bool EditTheme(CAttributeDef* attribute);
    // Removes the attribute's theme; true when it had one.
    bool DeleteTheme(CAttributeDef* attribute);
    // Whether a theme was made, changed or removed here.
    bool ThemesChanged() const { return m_bChanged; }

    void OnEdit();
    void OnDelete();
    void OnListDblClk();
    void OnSelChange();

    CListBox m_List;

protected:
    DECLARE_MESSAGE_MAP()

private:
    void Fill(int select);
    void UpdateButtons();
    CAttributeDef* Selected() const;

    CFeatureType& m_Type;
    IEditThemesHost& m_Host;
    // The attributes listed, in list order.
    std::vector<CAttributeDef*> m_Listed;
    bool m_bChanged = false;
};
