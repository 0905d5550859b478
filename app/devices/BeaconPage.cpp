/*
 * Reads beacon stations from a CSV file and lets the user tune a GPS receiver's beacon input by
 * hand or leave it on automatic. Station names, frequencies and rates fill three lists when the
 * dialog starts, and picking a station sets the other two. The choice reaches the receiver only
 * through OnApply. Status runs the other way: Query blanks the shown values and asks the receiver,
 * and OnFix later puts the answers into m_Status. A timer repeats the query while the page is
 * active.
 */
#include "devices/BeaconPage.h"
#include "devices/DeviceText.h"

#include "foundation/FileHelpers.h"
#include "foundation/MessageDialogs.h"
#include "gps/CGPSEngine.h"
#include "gps/CGPSReceiver.h"
#include "res/DevicesRes.h"

#include "core/CFile.h"
#include "ui/MessageBox.h"
#include "ui/WinApp.h"

#include <cstdlib>

namespace
{
// In the order of m_Status, since ShowStatus writes entry i of one into control i of the other.
const int kStatusIds[5] = {IDC_BC_FREQUENCY, IDC_BC_SNR, IDC_BC_STRENGTH, IDC_BC_RATE, IDC_BC_MODE};
} // namespace

bool CBeaconTable::Parse(const std::string& text, std::vector<CBeaconRecord>& records)
{
    size_t at = 0;
    while (at < text.size())
    {
        size_t end = text.find('\n', at);
        // The last line may lack its line break; at then lands behind the end and the loop stops.
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t comma = line.find(',');
        // Without a comma the whole line is the name, and frequency and rate keep their zeros.
        const std::string name = line.substr(0, comma);
        if (name.empty())
            return false;
        CBeaconRecord record;
        record.m_strName = CString(name.c_str());
        if (comma != std::string::npos)
        {
            const std::string rest = line.substr(comma + 1);
            char* stop = nullptr;
            const double frequency = std::strtod(rest.c_str(), &stop);
            // When no number could be read, stop still points to the start of the text; the
            // frequency is then 0 and the station is kept.
            record.m_dFrequency = stop != rest.c_str() ? frequency : 0.0;
            const size_t second = rest.find(',');
            if (second != std::string::npos)
            {
                const std::string rate = rest.substr(second + 1);
                const long value = std::strtol(rate.c_str(), &stop, 10);
                // A long may be wider than an int, so the range is checked before the cast; a
                // value outside it, like a missing number, gives 0.
                record.m_nMskRate = stop != rate.c_str() && value >= INT_MIN && value <= INT_MAX
                                        ? static_cast<int>(value)
                                        : 0;
            }
        }
        records.push_back(record);
    }
    return true;
}

bool CBeaconTable::Load(const CString& folder)
{
    m_Records.clear();
    CFile file;
    if (!file.Open(folder + L"BeaconTable.csv", CFile::modeRead | CFile::shareDenyNone))
        return false;
    std::string text;
    try
    {
        char buffer[4096];
        // A station table is a few kilobytes; a file far beyond that is no station table.
        while (text.size() < (1u << 20))
        {
            const UINT n = file.Read(buffer, sizeof buffer);
            if (n == 0)
                break;
            text.append(buffer, n);
        }
    }
    catch (CException* e)
    {
        e->Delete();
        file.Abort();
        // The stations read before the error are still offered, while the false result lets the
        // page report the failure.
        Parse(text, m_Records);
        return false;
    }
    file.Close();
    return Parse(text, m_Records);
}

BEGIN_MESSAGE_MAP(CBeaconPage, CGpsPage)
ON_BN_CLICKED(IDC_BC_AUTO, &CBeaconPage::OnAuto)
ON_BN_CLICKED(IDC_BC_MANUAL, &CBeaconPage::OnManual)
ON_CBN_SELCHANGE(IDC_BC_FREQUENCY_LIST, &CBeaconPage::OnRateOrFrequencyChanged)
ON_CBN_DROPDOWN(IDC_BC_FREQUENCY_LIST, &CBeaconPage::OnRateOrFrequencyChanged)
ON_CBN_SELCHANGE(IDC_BC_RATE_LIST, &CBeaconPage::OnRateOrFrequencyChanged)
ON_CBN_DROPDOWN(IDC_BC_RATE_LIST, &CBeaconPage::OnRateOrFrequencyChanged)
ON_CBN_SELCHANGE(IDC_BC_STATIONS, &CBeaconPage::OnStation)
ON_BN_CLICKED(IDC_BC_APPLY, &CBeaconPage::OnApply)
ON_MESSAGE(WM_PRECISE_TIMER, &CBeaconPage::OnTick)
END_MESSAGE_MAP()

CBeaconPage::CBeaconPage(CGPSEngine& engine, const CString& folder)
    : CGpsPage(IDD_GPS_BEACON_PAGE, engine), m_folder(folder)
{
}

CBeaconPage::~CBeaconPage()
{
    // The timer was started with this page as its target, so it must not run on after the page is
    // gone.
    m_QueryTimer.Stop();
}

void CBeaconPage::EnableCombos(bool enable)
{
    m_Stations.EnableWindow(enable);
    m_Frequency.EnableWindow(enable);
    m_MskRate.EnableWindow(enable);
}

void CBeaconPage::ShowStatus()
{
    for (int i = 0; i < 5; ++i)
        SetDlgItemText(kStatusIds[i], m_Status[i]);
}

BOOL CBeaconPage::OnInitDialog()
{
    CGpsPage::OnInitDialog();
    m_Stations.SubclassDlgItem(IDC_BC_STATIONS, this);
    m_Frequency.SubclassDlgItem(IDC_BC_FREQUENCY_LIST, this);
    m_MskRate.SubclassDlgItem(IDC_BC_RATE_LIST, this);
    // The page starts in automatic mode, so the lists for manual input start disabled.
    CheckDlgButton(IDC_BC_AUTO, BST_CHECKED);
    EnableCombos(false);
    // The failure is only noted here; OnActivatePage reports it when the page is first shown.
    if (!m_BeaconTable.Load(m_folder))
        m_bTableLoadFailed = true;
    // Takes position 0, so record i of the table stands at position i + 1; OnStation relies on
    // that shift.
    m_Stations.AddString(Str(IDS_BC_USER_INPUT));
    for (const CBeaconRecord& record : m_BeaconTable.m_Records)
        m_Stations.AddString(record.m_strName);
    // Counting in whole tenths keeps the steps of 0.5 exact: 84 entries from 283.5 to 325.0.
    // OnStation searches for these texts, so both places need the same format.
    for (int tenths = 2835; tenths <= 3250; tenths += 5)
    {
        CString text;
        text.Format(L"%5.1f", tenths / 10.0);
        m_Frequency.AddString(text);
    }
    // Position 0 means no fixed rate; OnApply then passes an empty rate.
    m_MskRate.AddString(Str(IDS_BC_AUTO_RATE));
    for (const wchar_t* rate : {L"50", L"100", L"200"})
        m_MskRate.AddString(rate);
    m_Stations.SetCurSel(0);
    m_Frequency.SetCurSel(0);
    m_MskRate.SetCurSel(0);
    for (CString& status : m_Status)
        status = Str(IDS_GPS_NO_VALUE);
    ShowStatus();
    return TRUE;
}

void CBeaconPage::Query()
{
    // Old values are blanked before asking, so a receiver that is absent or silent leaves
    // placeholders and not outdated figures.
    for (CString& status : m_Status)
        status = Str(IDS_GPS_NO_VALUE);
    ShowStatus();
    if (CGPSReceiver* receiver = Receiver())
        receiver->QueryBeacon();
}

void CBeaconPage::OnActivatePage(BOOL active)
{
    if (!active)
    {
        m_QueryTimer.Stop();
        return;
    }
    {
        CWaitCursor wait;
        if (m_bTableLoadFailed)
        {
            // Cleared before the message is shown, so the failure is reported once and not at each
            // activation.
            m_bTableLoadFailed = false;
            ShowMessage(Str(IDS_BC_LOAD_FAILED1) + m_folder + L"BeaconTable.csv" + Str(IDS_BC_LOAD_FAILED2),
                        MB_OK);
        }
        Query();
    }
    // The query above brings the first answer without waiting for the first 3 seconds to pass.
    m_QueryTimer.Start(this, 3000);
}

LRESULT CBeaconPage::OnTick(WPARAM, LPARAM)
{
    Query();
    return 0;
}

void CBeaconPage::OnAuto()
{
    EnableCombos(false);
}

void CBeaconPage::OnManual()
{
    EnableCombos(true);
}

// Reached by choosing from the frequency or rate list and also by merely opening one. The station
// goes back to the user input entry, because the values may no longer be those of the station.
void CBeaconPage::OnRateOrFrequencyChanged()
{
    m_Stations.SetCurSel(0);
}

void CBeaconPage::OnStation()
{
    const int position = m_Stations.GetCurSel();
    // Position 0 is the user input entry and a negative position means no selection; neither has a
    // record.
    if (position <= 0 || position > static_cast<int>(m_BeaconTable.m_Records.size()))
        return;
    const CBeaconRecord& record = m_BeaconTable.m_Records[static_cast<size_t>(position - 1)];
    CString frequency;
    frequency.Format(L"%5.1f", record.m_dFrequency);
    const int f = m_Frequency.FindStringExact(-1, frequency);
    if (f >= 0)
        m_Frequency.SetCurSel(f);
    CString rate;
    rate.Format(L"%0d", record.m_nMskRate);
    const int r = m_MskRate.FindStringExact(-1, rate);
    // A rate that is not in the list, such as the 0 of a line without one, selects the automatic
    // rate.
    m_MskRate.SetCurSel(r >= 0 ? r : 0);
}

void CBeaconPage::OnApply()
{
    {
        CWaitCursor wait;
        CGPSReceiver* receiver = Receiver();
        // The mode is read from the button at this moment; OnAuto and OnManual only switch the
        // lists and send nothing.
        if (receiver && IsDlgButtonChecked(IDC_BC_AUTO))
            receiver->SetBeacon(BEACON_MODE_AUTO, CString(), CString());
        else if (receiver)
        {
            CString frequency, rate;
            m_Frequency.GetWindowText(frequency);
            if (m_MskRate.GetCurSel() > 0)
                m_MskRate.GetWindowText(rate);
            receiver->SetBeacon(BEACON_MODE_MANUAL, frequency, rate);
        }
    }
    // Blanks the status of the former setting and asks for the new one at once.
    Query();
}

void CBeaconPage::OnFix(const CGPSData& fix)
{
    const CGPSStatusData& s = fix.m_Status;
    // The two flags are independent: values whose flag is not set keep what they showed, and the
    // controls are rewritten only when at least one group arrived.
    if (s.m_bBeaconValid)
    {
        m_Status[2].Format(L"%-5d", s.m_nBeaconStrength);
        m_Status[1].Format(L"%-5d", s.m_nBeaconSNR);
        m_Status[0].Format(L"%3.1f", s.m_dBeaconFrequency);
        m_Status[3].Format(L"%0d", s.m_nBeaconBitRate);
    }
    if (s.m_bBeaconModeValid)
        m_Status[4] = Str(s.m_bBeaconAuto ? IDS_BC_MODE_AUTO : IDS_BC_MODE_MANUAL);
    if (s.m_bBeaconValid || s.m_bBeaconModeValid)
        ShowStatus();
}
