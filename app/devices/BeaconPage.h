// The beacon page of the GPS dialog (223): automatic beacon search or a manual frequency and MSK
// rate, typed or taken from the stations of "BeaconTable.csv" in the program folder; while it is
// the current tab it asks the receiver for its beacon status every 3 s and shows the answers.
#pragma once

#include "devices/GpsDlg.h"
#include "foundation/CPreciseTimer.h"

#include "ui/Controls.h"

#include <vector>

struct CBeaconRecord
{
    CString m_strName;
    double m_dFrequency = 0.0; // kHz
    int m_nMskRate = 0;        // bps
};

class CBeaconTable
{
public:
    // Reads "BeaconTable.csv" of the folder; false when it cannot be read or a line gives no name
    // (the stations read before stay).
    bool Load(const CString& folder);
    // The stations of the file's text, one a line ("name,frequency,rate", further fields ignored);
    // false at the first line without a name.
    static bool Parse(const std::string& text, std::vector<CBeaconRecord>& records);
    std::vector<CBeaconRecord> m_Records;
};

class CBeaconPage : public CGpsPage
{
public:
    // folder: where "BeaconTable.csv" is read from (the program folder).
    CBeaconPage(CGPSEngine& engine, const CString& folder);
    ~CBeaconPage() override;

    CComboBox m_Stations;
    CComboBox m_Frequency;
    CComboBox m_MskRate;
    CString m_Status[5]; // frequency, SNR, strength, MSK rate, mode
    CBeaconTable m_BeaconTable;
    CPreciseTimer m_QueryTimer;
    bool m_bTableLoadFailed = false;

protected:
    BOOL OnInitDialog() override;
    void OnActivatePage(BOOL active) override;
    void OnFix(const CGPSData& fix) override;
    void OnAuto();
    void OnManual();
    void OnRateOrFrequencyChanged();
    void OnStation();
    void OnApply();
    LRESULT OnTick(WPARAM, LPARAM);
    void Query();
    void ShowStatus();
    void EnableCombos(bool enable);
    CString m_folder;
    DECLARE_MESSAGE_MAP()
};
