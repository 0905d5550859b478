// The baud-rate picker of the settings pages: a combo box with the nine rates the system offers,
// and the data exchange of a rate through it.
#pragma once

#include "ui/Controls.h"
#include "ui/DDX.h"

class CBaudRateCombo : public CComboBox
{
public:
    static constexpr int kRates[9] = {1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200};

    // Selects the entry of the rate; a rate not in the list selects the first entry.
    void SelectRate(int rate);
    // The selected rate; 4800 when nothing is selected.
    int GetRate() const;

protected:
    // Attaching the dialog's control fills the list.
    void PreSubclassWindow() override;
};

// The control must already be attached as a CBaudRateCombo (DDX_Control before this call).
void DDX_BaudRate(CDataExchange* pDX, int nIDC, int& rate);
