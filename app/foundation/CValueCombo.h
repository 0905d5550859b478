// A drop-down list whose entries are string-table texts tied to integer values, so that a
// dialog stores the value rather than the position or the text. The table is static data: pairs
// (value, string id) ended by a string id of 0. CLaserTypeCombo lists the laser rangefinder types.
#pragma once

#include "ui/Controls.h"

class CDataExchange;

class CValueCombo : public CComboBox
{
    DECLARE_DYNAMIC(CValueCombo)
public:
    CValueCombo() = default;
    ~CValueCombo() override;
    void PreSubclassWindow() override;
    // Fills the list from the table; false without a table or when a text cannot be loaded.
    bool FillFromTable();
    // The value of the selected entry, or -1.
    int GetSelectedValue() const;
    // Selects the first entry of the value; false (selection unchanged) when none has it.
    bool SelectValue(int value);

    const int (*m_pValueTable)[2] = nullptr;
};

class CLaserTypeCombo : public CValueCombo
{
    DECLARE_DYNAMIC(CLaserTypeCombo)
public:
    CLaserTypeCombo();
};

// Exchanges the selected value (item data) of the combo box with an integer member; saving with
// no selection gives -1, loading a value that no entry has keeps the selection.
void DDX_ValueCombo(CDataExchange* pDX, int nIDC, int& value);
