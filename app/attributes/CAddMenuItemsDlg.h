// The "Add Menu Item(s)" dialog: new item texts for one list of a menu attribute, from one typed
// text, one field of every line of a comma-separated text file, or the names of the files in a
// folder. Every candidate is tested against the list that will receive it; the rejected ones are
// reported and the accepted ones handed back. The dialog changes no list itself.
#pragma once

#include "foundation/CStackDialog.h"
#include "project/CMenuItemTree.h"

#include "core/Collections.h"
#include "ui/Controls.h"

#include <vector>

// The program's string array: the framework's, under a class of its own.
class CStringArrayEx : public CStringArray
{
};

// Trims the candidate in place; false with the error text when it is empty, already an item of
// the target (ignoring case; target may be null) or longer than 255 characters.
bool CheckMenuItemName(CString& text, const CMenuItemTree* target, CString& error);

// Reads field (1-based) of every non-blank line of an item text file into candidates. False when
// the file cannot be opened or a non-blank line has fewer fields.
bool ReadMenuItemFile(const CString& path, int field, std::vector<CString>& candidates);

// The test of many candidates against one target, as "Add From File..." and "Select and Add.."
// run it: each candidate (trimmed) passes CheckMenuItemName and must differ exactly from every
// candidate accepted before it. Lookups are hashed, so the whole pass is linear in the number of
// candidates and items. The report lists each rejection with its message and value.
struct MenuItemSelection
{
    std::vector<CString> accepted;
    int rejected = 0;
    CString report;
};
void SelectMenuItemCandidates(const std::vector<CString>& candidates, const CMenuItemTree* target,
                              MenuItemSelection& selection);

class CAddMenuItemsDlg : public CStackDialog
{
public:
    CAddMenuItemsDlg(CMenuItemTree* target, CWnd* parent);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    virtual void OnAddSingle();
    virtual void OnAddFromFile();
    virtual void OnSelectFile();
    virtual void OnSelectAndAdd();
    virtual void OnView();

    // Tests the candidates in order and fills the result with the accepted ones; reports the
    // rejected ones and asks whether to add (Yes ends the dialog with OK). The accepted count.
    int AddCandidates(const std::vector<CString>& candidates);
    const std::vector<CString>& GetResult() const { return m_arrResult; }

    CComboBox m_Fields;
    CString m_strName;
    CString m_strFile;
    int m_nField = 1;
    std::vector<CString> m_arrResult;
    CMenuItemTree* m_pTarget;

private:
    void EnableFileButtons();
};
