// COM port functions: numbered serial ports opened, read, written and closed by scripts.
#include "basic/CBasicEngine.h"
#include "basic/CScriptSerialPort.h"

#include "core/CodePage.h"
#include "core/Time.h"

#include <algorithm>
#include <cmath>
#include <string>

// The serial port source of the GPS library pauses through this function; the script library's
// build of it has its own copy (the source is compiled with GpsSleep renamed to it).
void BasicGpsSleep(int milliseconds)
{
    Sleep(milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0);
}

bool CScriptSerialPort::Usable(bool wait)
{
    if (IsOpen() && !DeviceLost())
        return true;
    if (IsOpen())
    {
        Close();
        m_bLost = true;
        m_dwNextOpen = TickCount() + kReopenEveryMs;
    }
    if (!m_bLost)
        return false;
    const auto due = [this] { return static_cast<int>(TickCount() - m_dwNextOpen) >= 0; };
    if (!due())
    {
        if (!wait)
            return false;
        const DWORD left = m_dwNextOpen - TickCount();
        Sleep(std::min(left, static_cast<DWORD>(m_nReadTimeout)));
        if (!due())
            return false;
    }
    if (!Open())
    {
        m_dwNextOpen = TickCount() + kReopenEveryMs;
        return false;
    }
    m_bLost = false;
    return true;
}

bool CBasicEngine::COMPortAdd(std::uint16_t port, std::unique_ptr<CScriptSerialPort> object)
{
    COMPortClose(port);
    m_ComPorts[port] = std::move(object);
    return true;
}

CScriptSerialPort* CBasicEngine::COMPortFind(std::uint16_t port)
{
    auto it = m_ComPorts.find(port);
    return it == m_ComPorts.end() ? nullptr : it->second.get();
}

bool CBasicEngine::COMPortClose(std::uint16_t port)
{
    auto it = m_ComPorts.find(port);
    if (it == m_ComPorts.end())
        return false;
    if (it->second && it->second->IsOpen())
        it->second->Close();
    m_ComPorts.erase(it);
    return true;
}

void CBasicEngine::COMPortCloseAll()
{
    while (!m_ComPorts.empty())
        COMPortClose(m_ComPorts.begin()->first);
}

bool CBasicEngine::ExecComPortOperation(CBasicVariable& result, CBasicVarArray& args, int type)
{
    if (args.empty() || (type == 88 && args.size() < 2))
    {
        ReportError(24);
        return false;
    }
    const auto port = static_cast<std::uint16_t>(BasicTruncToLong(args[0].GetNumberValue()));
    switch (type)
    {
    case 85: // comportopen
    {
        // A port is opened by one handle at a time: the object that held the number is closed
        // before the new one opens, so that opening a number again does not fail on itself.
        COMPortClose(port);
        auto object = std::make_unique<CScriptSerialPort>();
        object->SetPort(port);
        if (args.size() > 1)
            object->SetBaudRate(static_cast<int>(BasicTruncToLong(args[1].GetNumberValue())));
        if (args.size() > 2)
            object->SetParity(static_cast<int>(BasicTruncToLong(args[2].GetNumberValue())));
        if (args.size() > 3)
            object->SetStopBits(static_cast<BYTE>(BasicTruncToLong(args[3].GetNumberValue())));
        if (args.size() > 4)
        {
            const double t = args[4].GetNumberValue();
            object->SetReadTimeout(t <= 0 || !std::isfinite(t) ? 0u
                                   : t >= 4294967295.0       ? 0xFFFFFFFFu
                                                             : static_cast<unsigned>(t));
        }
        const bool opened = object->Open();
        COMPortAdd(port, std::move(object));
        result.SetValue(opened);
        return true;
    }
    case 86: // comportclose
        result.SetValue(COMPortClose(port));
        return true;
    case 87: // comportread
    case 88: // comportwrite
    {
        // A number not in the table gives an empty string; a port that did not open, no value.
        CScriptSerialPort* object = COMPortFind(port);
        if (!object)
        {
            result.SetValue(CString());
            return true;
        }
        if (!object->Usable(type == 87))
        {
            // A device that went away and is not back yet: nothing is received, nothing written.
            if (object->IsAway())
            {
                if (type == 88)
                    result.SetValue(false);
                else
                    result.SetValue(CString());
            }
            return true;
        }
        if (type == 88)
        {
            // Written exactly as given: no format interpretation of "%" characters.
            result.SetValue(object->WriteString(args[1].GetStringValue()));
            return true;
        }
        CString text;
        const bool stop = false;
        object->ReadAvailable(text, stop);
        result.SetValue(text);
        return true;
    }
    default:
        return false;
    }
}
