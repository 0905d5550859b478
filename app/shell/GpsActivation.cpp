// GPS receiver activation, the display texts of the GPS quality codes ("GPSStatus"), the GPS
// quality text of the status line and the dilution-of-precision filter.
#include "shell/COrvaFieldApp.h"
#include "shell/CMainFrame.h"

#include "foundation/Formatting.h"
#include "foundation/MessageDialogs.h"
#include "geometry/CTextFile.h"
#include "gps/CGPSEngine.h"
#include "shell/ShellGps.h"
#include "shell/ShellHints.h"
#include "res/ShellRes.h"

namespace
{
// The position is the quality code: UDF_SIGNAL_NONE is 0 and UDF_SIGNAL_UNKNOWN is 10. Reordering
// the names would file the texts under wrong codes.
const wchar_t* const kQualityNames[] = {
    L"UDF_SIGNAL_NONE",     L"UDF_SIGNAL_GPS",         L"UDF_SIGNAL_CORRECTED_GPS", L"UDF_SIGNAL_CALCULATED",
    L"UDF_SIGNAL_MANUAL",   L"UDF_SIGNAL_RTK_CODE",    L"UDF_SIGNAL_RTK_FIXED",     L"UDF_SIGNAL_RTK_FLOAT",
    L"UDF_SIGNAL_POSTPROCESSED", L"UDF_SIGNAL_WAAS",   L"UDF_SIGNAL_UNKNOWN"};

// An optional sign and then at least one digit 0 to 9. Spaces fail, so the caller trims first.
bool IsWholeNumber(const CString& text)
{
    const int n = text.GetLength();
    if (n == 0)
        return false;
    int i = (text[0] == L'-' || text[0] == L'+') ? 1 : 0;
    if (i == n)
        return false;
    for (; i < n; ++i)
        if (text[i] < L'0' || text[i] > L'9')
            return false;
    return true;
}
} // namespace

// A running engine is stopped before the receiver is looked up, so an unknown brand returns false
// with GPS already off and, unlike a failed start, without a message.
bool COrvaFieldApp::ActivateGpsReceiver()
{
    if (m_GpsEngine.IsActive())
    {
        m_GpsEngine.Stop();
        ShellHint(SHELL_HINT_GPS_LOST, 0);
    }
    CGPSReceiver* receiver = m_GpsEngine.FindReceiver(m_ReceiverBrand);
    if (!receiver)
        return false;
    // Keeps the name of the receiver that was found, which may be spelled differently from the
    // setting.
    m_ReceiverBrand = receiver->GetName();
    m_GpsEngine.SetReceiver(receiver);
    m_GpsEngine.SetMinSatRequierment(m_MinSatsAllowed);
    receiver->SetupReceiver(m_ReceiverPort, m_GgaElevCorrect, m_AntennaHeight, m_ProgramFolder,
                            m_GpsEngine.m_bEmulate.load());
    if (!m_GpsEngine.Start())
    {
        CString text;
        text.LoadString(IDS_GPS_NO_COMM);
        ShowGpsMessage(text);
        return false;
    }
    // Every stop switched the receiver's raw output off (a resume, a laser on the shared port,
    // Restart, new settings): a raw-data log that runs needs it on again.
    RestoreRawDataOutput();
    return true;
}

void COrvaFieldApp::ShowGpsMessage(const CString& text)
{
    ShowMessage(text, 0, CString(), CString());
}

// Fills the texts that FormatGpsQuality prefers to the built-in names. If the file can't be
// opened, those names stay in use.
void COrvaFieldApp::LoadGpsStatusTexts()
{
    CTextFile file;
    if (!file.Open(m_ProgramFolder + L"\\GPSStatus", CFile::modeRead))
        return;
    CString line;
    while (file.ReadString(line))
    {
        // Only the first comma splits: UDF_SIGNAL_GPS,"Good, 3D" gives code 1 the text Good, 3D. A
        // line without a comma has an empty key and matches nothing. A repeated key overwrites the
        // earlier text.
        const int comma = line.Find(L',');
        CString key = comma < 0 ? CString() : line.Left(comma);
        CString value = comma < 0 ? line : line.Mid(comma + 1);
        value.Remove(L'"');
        key.Trim();
        if (IsWholeNumber(key) || key.CompareNoCase(L"default") == 0)
            continue;
        for (int code = 0; code <= 10; ++code)
            if (key.CompareNoCase(kQualityNames[code]) == 0)
                m_GpsStatusTexts[code] = value;
    }
    file.Close();
}

CString COrvaFieldApp::FormatGpsQuality(const CGPSData& data) const
{
    CString text;
    // Uses find because operator[] would insert an empty text for an unknown code, which a const
    // method can't do.
    auto it = m_GpsStatusTexts.find(data.m_nQuality);
    text = it != m_GpsStatusTexts.end() ? it->second : ShellQualityName(data.m_nQuality);
    // The receiver-state flag: the fix carries a position or satellites.
    const bool receiverState = data.m_bNewPosition || data.m_nSatsInView > 0;
    // With no signal, position or satellites, the quality text stands alone.
    if (data.m_nQuality == 0 && !receiverState)
        return text;
    CString part;
    if (data.m_dHDOP > 0 && (m_FilterHdop == 0 || m_FilterHdop == 1))
    {
        part.LoadString(IDS_HDOP);
        text += part + FormatNumber(data.m_dHDOP, 1, true);
    }
    else if (data.m_dPDOP > 0 && m_FilterHdop == 2)
    {
        part.LoadString(IDS_PDOP);
        text += part + FormatNumber(data.m_dPDOP, 1, true);
    }
    CString format;
    format.LoadString(IDS_SATELLITES);
    // The resource text must hold two integer placeholders, satellites used before satellites in
    // view.
    part.Format(format, data.m_nSatsUsed, data.m_nSatsInView);
    return text + part;
}

// Both modes share the limit m_MaxHdop. With a limit of 4, a value of 4 passes, while 4.1 and 0
// fail; a DOP of zero or less never passes a filter.
bool COrvaFieldApp::IsDopAcceptable(double hdop, double pdop) const
{
    switch (m_FilterHdop)
    {
    case 0:
        return true;
    case 1:
        return hdop > 0 && hdop <= m_MaxHdop;
    case 2:
        return pdop > 0 && pdop <= m_MaxHdop;
    default:
        return true;
    }
}

CGPSEngine* MakeGpsEngine()
{
    return new CGPSEngine;
}

// Pairs with the new in MakeGpsEngine. The delete sits where CGPSEngine is fully declared, because
// deleting an incomplete type would skip its destructor.
void COrvaFieldApp::GpsEngineDeleter::operator()(CGPSEngine* engine) const
{
    delete engine;
}

void SetGpsEmulationFolder(const CString& folder)
{
    if (COrvaFieldApp* app = GetOrvaApp())
        app->m_GpsEngine.m_EmulationFolder = folder;
}

void InitGpsReceivers()
{
    if (COrvaFieldApp* app = GetOrvaApp())
        app->m_GpsEngine.InitReceivers();
}

bool ShellGpsEmulating()
{
    COrvaFieldApp* app = GetOrvaApp();
    return app && app->m_GpsEngine.m_bEmulate;
}

// Tells whether a receiver is set, not whether it is running; ShellGpsActive answers that.
bool ShellGpsHasReceiver()
{
    COrvaFieldApp* app = GetOrvaApp();
    return app && app->m_GpsEngine.GetReceiver() != nullptr;
}

bool ShellGpsActive()
{
    COrvaFieldApp* app = GetOrvaApp();
    return app && app->m_GpsEngine.IsActive();
}

bool ShellGpsRawLogging()
{
    COrvaFieldApp* app = GetOrvaApp();
    return app && app->m_GpsEngine.m_bAttachRawData;
}

// Raises no SHELL_HINT_GPS_LOST, unlike the stop in ActivateGpsReceiver.
void ShellStopGps()
{
    if (COrvaFieldApp* app = GetOrvaApp())
        app->m_GpsEngine.Stop();
}
