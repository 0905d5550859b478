// Base of the logs that record a receiver's raw measurements for post-processing. The program
// derives the concrete logs; the base keeps the settings, the file naming and the status line.
#pragma once

#include "core/CString.h"
#include "gps/CGPSData.h"

class CWnd;

class CDataLog
{
public:
    explicit CDataLog(CWnd* wnd);
    CDataLog(const CDataLog& other) = default;
    CDataLog& operator=(const CDataLog& other) = default;
    // Pure to keep the class abstract, yet defined in the source file, because each derived
    // destructor calls it.
    virtual ~CDataLog() = 0;

    virtual bool StartLogging() = 0;
    virtual bool StopLogging() = 0;
    virtual bool IsLogging() = 0;
    virtual CString GetExtension() = 0;
    // True once there is a file name, logging is enabled and the interval is at least 0.1 s; a new
    // object starts disabled.
    virtual bool IsReady();
    virtual bool CanLog() = 0;
    virtual bool BeginOccupation() = 0;
    virtual bool EndOccupation(int a, int b) = 0;
    virtual bool IsOccupying() = 0;
    virtual bool EndOccupation() = 0;
    virtual int GetEpochCount() = 0;
    virtual CString GetStatusString();
    virtual bool OpenFiles() = 0;
    virtual bool CloseFiles() = 0;

    CString GetFilename() const { return m_Filename; }
    void SetLogInterval(double seconds) { m_dLogInterval = seconds; }
    double GetLogInterval() const { return m_dLogInterval; }
    void SetAntennaHeight(double metres) { m_dAntennaHeight = metres; }
    double GetAntennaHeight() const { return m_dAntennaHeight; }
    void Enable(bool on) { m_bEnabled = on; }
    void SetPort(int port);
    void SetTimeMark();
    int GetMinutesElapsed() const;
    bool SetFilename(const CString& name);
    bool SetDefaultFilename(const CString& base);
    CString GenerateDefaultFilename(const CString& base);

    // The base as the caller gave it, before the time stamp and the extension that go into
    // m_Filename.
    CString m_BaseName;
    double m_dLogInterval = 5.0;
    double m_dAntennaHeight = 0.0;
    CString m_Filename;
    CString m_PortName{L"COM1"};
    bool m_bEnabled = false;
    CWnd* m_pWnd = nullptr;
    // Unix seconds; the constructor replaces this 0 with the current time, so elapsed minutes
    // count from creation until SetTimeMark is called.
    GPSTime32 m_TimeMark = 0;
};
