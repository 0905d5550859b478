// The OmniStar page of the GPS dialog (2085): the L-band satellite the receiver takes its
// corrections from (automatic, or by coverage area from a table of eight satellites) and the
// receiver's OmniStar status, read from its "$RD1", "$>JI", "$OMNII", "$OMNIS", "$OMNIP" and
// "$>JGEO" sentences by ParseOmniStarSentence.
#pragma once

#include "devices/GpsDlg.h"

#include "ui/Controls.h"

struct COmniStarSat
{
    CString m_strName;
    CString m_strArea;
    double m_dFrequency;     // MHz
    double m_dAreaLongitude; // degrees
    double m_dAreaLatitude;
    int m_nBitRate;
    double m_dSatLongitude;
};

class COmniStarSatTable
{
public:
    COmniStarSatTable();
    int GetCount() const { return 8; }
    // The entry of that frequency and satellite longitude; an entry of the frequency alone when
    // it is the only one; -1 otherwise.
    int Find(double frequency, double satLongitude) const;
    COmniStarSat m_Sats[8];
};

// The page's status texts, ".." until reported.
struct COmniStarStatus
{
    enum
    {
        UNIT,
        STATES,
        DATES,
        STRENGTH,
        FREQUENCY,
        SAT_NAME,
        ERROR_RATE,
        AZIMUTH,
        ELEVATION,
        MODE,
        AREA,
        LATITUDE,
        LONGITUDE,
        COUNT
    };
    COmniStarStatus() { Clear(); }
    void Clear()
    {
        for (CString& text : m_Texts)
            text = L"..";
    }
    CString m_Texts[COUNT];
};

// Takes one sentence apart into the status; a sentence with too few fields keeps what it set so
// far. currentWeek and currentSeconds are the GPS time now (for the subscription dates). False
// for a sentence the page does not read.
bool ParseOmniStarSentence(const CString& sentence, const COmniStarSatTable& table, int currentWeek,
                           long currentSeconds, COmniStarStatus& status);

class COmniStarPage : public CGpsPage
{
public:
    COmniStarPage(CGPSEngine& engine, CGpsDialogServices& services);

    CComboBox m_Areas;
    COmniStarStatus m_Status;
    COmniStarSatTable m_SatTable;

protected:
    BOOL OnInitDialog() override;
    void OnActivatePage(BOOL active) override;
    void OnFix(const CGPSData& fix) override;
    void OnAuto();
    void OnManual();
    void OnApply();
    void OnDestroy();
    void Query();
    void Show();
    CGpsDialogServices& m_services;
    DECLARE_MESSAGE_MAP()
};
