/*
 * Turns the receiver's L-band status sentences into the texts of a dialog page and sends the
 * user's satellite choice back to the receiver. OnFix hands the message of a fix to
 * ParseOmniStarSentence, which splits it at the commas and overwrites single entries of m_Status;
 * Show then copies the whole array to the controls. Frequency and longitude can come in different
 * sentences, so m_Status is also the memory between calls: $OMNIP looks up its satellite with the
 * frequency text left by an earlier sentence. Query empties that memory before it asks the
 * receiver again.
 */
#include "devices/OmniStarPage.h"
#include "devices/DeviceText.h"

#include "foundation/MessageDialogs.h"
#include "foundation/TimeHelpers.h"
#include "gps/CGPSEngine.h"
#include "gps/CGPSReceiver.h"
#include "res/DevicesRes.h"

#include "ui/MessageBox.h"
#include "ui/WinApp.h"

#include <cstdlib>
#include <vector>

namespace
{
// Indexed by the COmniStarStatus enum: Show pairs entry i with m_Texts[i], so a new status text
// needs its control at the same position here.
const int kStatusIds[COmniStarStatus::COUNT] = {
    IDC_OS_UNIT,     IDC_OS_STATES,     IDC_OS_DATES,    IDC_OS_STRENGTH,  IDC_OS_FREQUENCY,
    IDC_OS_SAT_NAME, IDC_OS_ERROR_RATE, IDC_OS_AZIMUTH,  IDC_OS_ELEVATION, IDC_OS_MODE,
    IDC_OS_AREA,     IDC_OS_LATITUDE,   IDC_OS_LONGITUDE};

// Empty fields are kept so that field positions stay fixed: "A,,B" gives three fields. An empty
// text gives one empty field, which is why the parser can read f[0] without a check.
std::vector<CString> Split(const CString& text)
{
    std::vector<CString> fields;
    int from = 0;
    const int length = text.GetLength();
    // The loop runs one step past the last character, so the end of the text closes the last field
    // just as a comma would.
    for (int i = 0; i <= length; ++i)
        if (i == length || text[i] == L',')
        {
            fields.push_back(text.Mid(from, i - from));
            from = i + 1;
        }
    return fields;
}

// Reads a leading number and ignores what follows it. Without one, as in the ".." of a text not
// yet reported, the result is false and value is 0.
bool ReadNumber(const CString& text, double& value)
{
    const wchar_t* start = text;
    wchar_t* end = nullptr;
    value = std::wcstod(start, &end);
    return end != start;
}

// A text without a leading number counts as 0, and decimals are cut off: "-98.5" gives -98.
long ReadWhole(const CString& text)
{
    return std::wcstol(static_cast<const wchar_t*>(text), nullptr, 10);
}

// Leaves status untouched when a number is unreadable or no row fits. The longitude and latitude
// written are those of the coverage area, so they replace the ones $OMNIP stored just before its
// call.
void Lookup(const COmniStarSatTable& table, const CString& frequencyText, const CString& longitudeText,
            COmniStarStatus& status)
{
    double frequency = 0, longitude = 0;
    if (!ReadNumber(frequencyText, frequency) || !ReadNumber(longitudeText, longitude))
        return;
    const int index = table.Find(frequency, longitude);
    if (index < 0)
        return;
    const COmniStarSat& sat = table.m_Sats[index];
    status.m_Texts[COmniStarStatus::SAT_NAME] = sat.m_strName;
    status.m_Texts[COmniStarStatus::AREA] = sat.m_strArea;
    status.m_Texts[COmniStarStatus::LONGITUDE].Format(L"%.0f", sat.m_dAreaLongitude);
    status.m_Texts[COmniStarStatus::LATITUDE].Format(L"%.0f", sat.m_dAreaLatitude);
}

// One part of the subscription texts; false when the state is none of the five words.
bool Subscription(const CString& prefix, const CString& state, long week, long seconds, int currentWeek,
                  long currentSeconds, CString& states, CString& dates)
{
    // Weeks count modulo 65536 and the sums are made in unsigned and floating arithmetic, so
    // that the receiver's numbers, however large, cannot overflow them.
    const auto date = [&](unsigned long w, double s)
    {
        int month = 0, day = 0, year = 0;
        GpsWeekToDate(static_cast<std::uint16_t>(w & 0xFFFF), s, month, day, year);
        CString text;
        text.Format(L"%s:%i/%i/%i", static_cast<const wchar_t*>(prefix), month, day, year);
        return text;
    };
    if (state == CString(L"UNKNOWN"))
    {
        states = prefix + L":None..";
        dates = prefix + L":..";
    }
    else if (state == CString(L"EXPIRED"))
    {
        states = prefix + L":Expired";
        dates = L"..";
    }
    else if (state == CString(L"FIXEDTIME"))
    {
        states = prefix + L":Fixed Exp.";
        dates = date(static_cast<unsigned long>(week), static_cast<double>(seconds));
    }
    else if (state == CString(L"COUNTDOWN"))
    {
        states = prefix + L":Countdown";
        // The report gives the time left, so it is added to the present: in week 2300, a countdown
        // of 3 weeks ends in week 2303.
        dates = date(static_cast<unsigned long>(currentWeek) + static_cast<unsigned long>(week),
                     static_cast<double>(currentSeconds) + static_cast<double>(seconds));
    }
    else if (state == CString(L"COUNTDOWNOVERRUN"))
    {
        states = prefix + L":Cnt. Ended";
        // Here the report gives the time since the end, so it is subtracted: 2 weeks over in week
        // 2300 gives 2298. Should the difference go below zero, it wraps and the mask in date
        // keeps its low 16 bits.
        dates = date(static_cast<unsigned long>(currentWeek) - static_cast<unsigned long>(week),
                     static_cast<double>(currentSeconds) - static_cast<double>(seconds));
    }
    else
        return false;
    return true;
}
} // namespace

namespace
{
// The area texts come from the string table, registered before the table is built.
CString AreaText(UINT id)
{
    RegisterDevicesResources();
    return Str(id);
}
} // namespace

// The columns are name, area, frequency, area longitude, area latitude, bit rate and satellite
// longitude. Row order matters: the page uses the list selection as the row index, and OnApply
// treats the first three rows differently.
COmniStarSatTable::COmniStarSatTable()
    : m_Sats{{L"MSV-E", AreaText(IDS_OS_AREA_EAST), 1557.845, -88, 45, 1200, -101},
             {L"MSV-C", AreaText(IDS_OS_AREA_CENTRAL), 1557.835, -98, 45, 1200, -101},
             {L"MSV-W", AreaText(IDS_OS_AREA_WEST), 1557.855, -108, 45, 1200, -101},
             {L"AM-SAT", AreaText(IDS_OS_AREA_AMERICAS), 1535.1375, -75, 0, 1200, -98},
             {L"AP-SAT", AreaText(IDS_OS_AREA_ASIA), 1535.1375, 90, 8, 1200, 109},
             {L"EA-SAT", AreaText(IDS_OS_AREA_EAST_AFRICA), 1535.1525, 20, 6, 1200, 25},
             {L"OCSAT", AreaText(IDS_OS_AREA_AUSTRALIA), 1535.185, 144, -20, 1200, 160},
             {L"AFSAT", L"AFRICA", 1535.08, 25, 0, 1200, 25}}
{
}

// A row matching both values wins at once. Otherwise 1557.845 with longitude 0 still gives row 0,
// the only one of that frequency, while 1535.1375 with longitude 0 fits both AM-SAT and AP-SAT and
// gives -1; with longitude 109 it gives row 4.
int COmniStarSatTable::Find(double frequency, double satLongitude) const
{
    int remembered = -1;
    bool ambiguous = false;
    for (int i = 0; i < GetCount(); ++i)
    {
        // The doubles are compared exactly, so the text must read back as the table's literal. The
        // six decimals written for $OMNII allow this: 1535.137500 reads as 1535.1375.
        if (m_Sats[i].m_dFrequency != frequency)
            continue;
        if (m_Sats[i].m_dSatLongitude == satLongitude)
            return i;
        if (remembered >= 0)
            ambiguous = true;
        else
            remembered = i;
    }
    return ambiguous ? -1 : remembered;
}

// The result says whether the sentence was recognised, not whether it changed anything: a known
// name with too few fields still returns true, and OnFix then redraws.
bool ParseOmniStarSentence(const CString& sentence, const COmniStarSatTable& table, int currentWeek,
                           long currentSeconds, COmniStarStatus& status)
{
    const std::vector<CString> f = Split(sentence);
    // The count is one more than the index it guards: has(6) must hold before f[5] is read.
    const auto has = [&](size_t field) { return f.size() >= field; }; // fields counted from 1
    CString* t = status.m_Texts;
    const CString& name = f[0];
    if (name == CString(L"$RD1"))
    {
        if (!has(6))
            return true;
        t[COmniStarStatus::ERROR_RATE] = f[5];
        if (has(7))
            t[COmniStarStatus::STRENGTH] = f[6];
        return true;
    }
    if (name == CString(L"$>JI"))
    {
        if (!has(2))
            return true;
        t[COmniStarStatus::UNIT] = f[1];
        if (!has(6))
            return true;
        t[COmniStarStatus::STATES] = f[5];
        if (has(7))
            t[COmniStarStatus::DATES] = f[6];
        return true;
    }
    if (name == CString(L"$OMNII"))
    {
        if (!has(2))
            return true;
        double kilohertz = 0;
        // ReadNumber leaves 0 when the field is unreadable, so its result is not needed. The table
        // is in MHz, hence the division: 1557845 becomes 1557.845000.
        ReadNumber(f[1], kilohertz);
        t[COmniStarStatus::FREQUENCY].Format(L"%f", kilohertz / 1000.0);
        if (!has(6))
            return true;
        t[COmniStarStatus::UNIT] = f[5];
        if (!has(12))
            return true;
        // Both texts are built anew from each report, the HP line then the VB line; a state word
        // that is none of the five leaves its line empty, and a report with neither known keeps
        // the texts as they were. The receiver repeats the report, so nothing may carry over.
        CString states, dates, vbStates, vbDates;
        // HP takes indexes 9 to 11 and VB 6 to 8, all covered by has(12) above.
        const bool hp = Subscription(L"HP", f[9], ReadWhole(f[10]), ReadWhole(f[11]), currentWeek,
                                     currentSeconds, states, dates);
        const bool vb = Subscription(L"VB", f[6], ReadWhole(f[7]), ReadWhole(f[8]), currentWeek,
                                     currentSeconds, vbStates, vbDates);
        if (vb)
        {
            // The line break is added even when HP is unknown, so that VB stays on the second
            // line.
            states += L"\n" + vbStates;
            dates += L"\n" + vbDates;
        }
        if (hp || vb)
        {
            t[COmniStarStatus::STATES] = states;
            t[COmniStarStatus::DATES] = dates;
        }
        return true;
    }
    if (name == CString(L"$OMNIS"))
    {
        if (has(3))
            t[COmniStarStatus::STRENGTH] = f[2] + L"dB-Hz";
        return true;
    }
    if (name == CString(L"$OMNIP"))
    {
        if (!has(4))
            return true;
        t[COmniStarStatus::LATITUDE].Format(L"%i", static_cast<int>(ReadWhole(f[3])));
        if (!has(5))
            return true;
        t[COmniStarStatus::LONGITUDE].Format(L"%i", static_cast<int>(ReadWhole(f[4])));
        if (!has(6))
            return true;
        t[COmniStarStatus::ELEVATION].Format(L"El=%i", static_cast<int>(ReadWhole(f[5])));
        // Until a frequency has been reported its text is "..", ReadNumber refuses it, and the
        // plain numbers stored above remain.
        Lookup(table, t[COmniStarStatus::FREQUENCY], f[4], status);
        return true;
    }
    if (name == CString(L"$>JGEO"))
    {
        if (!has(3))
            return true;
        t[COmniStarStatus::FREQUENCY] = f[2];
        if (!has(6))
            return true;
        const CString held = f[4];
        t[COmniStarStatus::ELEVATION] = f[5];
        if (has(7))
            t[COmniStarStatus::AZIMUTH] = f[6];
        // A frequency of the form label=number is cut to its number, which a later $OMNIP can then
        // use as well. Without an equals sign the text stays whole and no lookup is made.
        const int equals = t[COmniStarStatus::FREQUENCY].Find(L'=');
        if (equals >= 0)
        {
            t[COmniStarStatus::FREQUENCY] = t[COmniStarStatus::FREQUENCY].Mid(equals + 1);
            const int at = held.Find(L'=');
            if (at >= 0)
                Lookup(table, t[COmniStarStatus::FREQUENCY], held.Mid(at + 1), status);
        }
        return true;
    }
    return false;
}

BEGIN_MESSAGE_MAP(COmniStarPage, CGpsPage)
ON_BN_CLICKED(IDC_OS_AUTO, &COmniStarPage::OnAuto)
ON_BN_CLICKED(IDC_OS_MANUAL, &COmniStarPage::OnManual)
ON_BN_CLICKED(IDC_OS_APPLY, &COmniStarPage::OnApply)
ON_WM_DESTROY()
END_MESSAGE_MAP()

COmniStarPage::COmniStarPage(CGPSEngine& engine, CGpsDialogServices& services)
    : CGpsPage(IDD_GPS_OMNISTAR_PAGE, engine), m_services(services)
{
}

void COmniStarPage::Show()
{
    for (int i = 0; i < COmniStarStatus::COUNT; ++i)
        SetDlgItemText(kStatusIds[i], m_Status.m_Texts[i]);
}

BOOL COmniStarPage::OnInitDialog()
{
    CGpsPage::OnInitDialog();
    m_Areas.SubclassDlgItem(IDC_OS_AREAS, this);
    // The list has to keep the table's order, because OnApply takes the selection as a table
    // index.
    for (int i = 0; i < m_SatTable.GetCount(); ++i)
        m_Areas.AddString(m_SatTable.m_Sats[i].m_strArea);
    m_Areas.SetCurSel(0);
    CGPSReceiver* receiver = Receiver();
    // For this receiver only the manual choice is open: Auto is disabled and the area list enabled
    // from the start. With no receiver the page starts in Auto.
    const bool mrv = receiver && receiver->GetName() == CString(L"MRV4180 TQ");
    CheckDlgButton(mrv ? IDC_OS_MANUAL : IDC_OS_AUTO, BST_CHECKED);
    m_Areas.EnableWindow(mrv);
    GetDlgItem(IDC_OS_AUTO)->EnableWindow(!mrv);
    Show();
    return TRUE;
}

// Clearing first means that what appears afterwards was reported since the query. It also drops
// the frequency, so $OMNIP finds no satellite until a new one arrives.
void COmniStarPage::Query()
{
    m_Status.Clear();
    Show();
    if (CGPSReceiver* receiver = Receiver())
        receiver->QueryOmniStar();
}

void COmniStarPage::OnActivatePage(BOOL active)
{
    if (active)
    {
        CWaitCursor wait;
        Query();
    }
    // The receiver is told true when the page is shown and false when it is left; OnDestroy sends
    // false again for a dialog closed with this page in front.
    if (CGPSReceiver* receiver = Receiver())
        receiver->DgpsStatusMsg(active != FALSE);
}

void COmniStarPage::OnDestroy()
{
    if (CGPSReceiver* receiver = Receiver())
        receiver->DgpsStatusMsg(false);
    CGpsPage::OnDestroy();
}

void COmniStarPage::OnAuto()
{
    m_Areas.EnableWindow(FALSE);
}

void COmniStarPage::OnManual()
{
    m_Areas.EnableWindow(TRUE);
}

void COmniStarPage::OnApply()
{
    CGPSReceiver* receiver = Receiver();
    if (!receiver)
        return;
    {
        // The inner block ends the wait cursor before the message box below opens.
        CWaitCursor wait;
        if (IsDlgButtonChecked(IDC_OS_AUTO))
            receiver->SetLbandFrequency(0.0, 1200);
        else
        {
            // With nothing selected GetCurSel gives -1, and no frequency is sent.
            const int index = m_Areas.GetCurSel();
            if (index >= 0 && index < m_SatTable.GetCount())
            {
                receiver->SetLbandFrequency(m_SatTable.m_Sats[index].m_dFrequency,
                                            m_SatTable.m_Sats[index].m_nBitRate);
                // Rows 0 to 2 are the three MSV entries; a row inserted before them would shift
                // this test.
                if (index <= 2)
                    receiver->SendCorrection();
            }
        }
    }
    if (receiver->GetName() != CString(L"MRV4180 TQ"))
    {
        ShowMessage(Str(IDS_OS_CHANGING) + Str(IDS_OS_POWER_CYCLE), MB_OK);
        m_services.ActivateGpsReceiver();
    }
    // Query fetches the receiver anew instead of relying on the pointer held here.
    Query();
}

void COmniStarPage::OnFix(const CGPSData& fix)
{
    bool changed = false;
    CString message;
    if (GetStatusMessage(fix, message))
        changed = ParseOmniStarSentence(message, m_SatTable, GetCurrentGpsWeek(),
                                        GetCurrentGpsSecondsOfWeek(), m_Status);
    // The mode comes with the fix itself, not in a sentence; values other than 1 and 2 leave the
    // text as it was.
    const int mode = fix.m_Status.m_nLbandMode;
    if (mode == 1 || mode == 2)
    {
        m_Status.m_Texts[COmniStarStatus::MODE] = Str(mode == 1 ? IDS_BC_MODE_AUTO : IDS_BC_MODE_MANUAL);
        changed = true;
    }
    if (changed)
        Show();
}
