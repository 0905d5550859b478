/*
 * Builds log file names and the status text for the derived logs, which supply the extension and
 * the epoch count through virtual calls. SetFilename swaps the extension of a given path,
 * SetDefaultFilename adds a local time stamp as well, and both store the result that IsReady
 * checks. SetTimeMark restarts the count that GetMinutesElapsed reads.
 */
#include "gps/CDataLog.h"

#include "core/Time.h"
#include "gps/GPSSupport.h"

#include <algorithm>

namespace
{
// The path without the extension of its file name: up to the last "." after the last folder
// separator, so that a dot in a folder's name ("\Survey.2026\Site.UDF") never cuts the path.
CString WithoutExtension(const CString& path)
{
    const int dot = path.ReverseFind(L'.');
    // ReverseFind gives -1 when nothing is found, so a bare name without a dot compares -1 with -1
    // and comes back whole.
    const int separator = std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/'));
    return dot > separator ? path.Left(dot) : path;
}
} // namespace

CDataLog::CDataLog(CWnd* wnd) : m_pWnd(wnd), m_TimeMark(GPSTimeNow()) {}

CDataLog::~CDataLog() = default;

bool CDataLog::IsReady()
{
    return !m_Filename.IsEmpty() && m_dLogInterval >= 0.1 && m_bEnabled;
}

void CDataLog::SetPort(int port)
{
    m_PortName = port == 2 ? L"COM2" : L"COM1";
}

void CDataLog::SetTimeMark()
{
    m_TimeMark = GPSTimeNow();
}

int CDataLog::GetMinutesElapsed() const
{
    const long s = static_cast<long>(GPSTimeNow()) - static_cast<long>(m_TimeMark);
    // Whole days are dropped, so the count starts again at 0 after 24 hours: 90000 s gives 1500 -
    // 1440 = 60.
    return static_cast<int>(s / 60 - (s / 86400) * 1440);
}

bool CDataLog::SetFilename(const CString& name)
{
    m_Filename = WithoutExtension(name) + GetExtension();
    return true;
}

bool CDataLog::SetDefaultFilename(const CString& base)
{
    m_BaseName = base;
    m_Filename = GenerateDefaultFilename(base);
    return true;
}

CString CDataLog::GenerateDefaultFilename(const CString& base)
{
    static const wchar_t* const kMonths[] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                             L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};
    SYSTEMTIME t{};
    GetLocalTime(&t);
    const wchar_t* month = (t.wMonth >= 1 && t.wMonth <= 12) ? kMonths[t.wMonth - 1] : kMonths[0];
    CString stamp;
    stamp.Format(L"_%d%s_%dh%dm%ds", t.wDay, month, t.wHour, t.wMinute, t.wSecond);
    return WithoutExtension(base) + stamp + GetExtension();
}

CString CDataLog::GetStatusString()
{
    CString s;
    s.Format(LoadModuleString(13), GetEpochCount(), GetMinutesElapsed());
    return s;
}
