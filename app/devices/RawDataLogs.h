// Logs of a receiver's raw data for post-processing, written beside the project: CRawDataLog
// (Ashtech, CSI and Racal receivers: binary measurements ".GPB" with the ephemerides ".EPP" and the
// occupied sites ".STA"), CAxsDataLog (Zelkor Vundra3 binary messages ".AXS") and CBinDataLog
// (MRV4180 TQ binary messages ".BIN"). Once started they work as update listeners: raw epochs
// arrive as hint 23, ephemerides as 24, binary messages as 30; the Log dialog opening (26) and
// closing (27) and logged features (16) and points (17, 33) begin and mark the sites, and every
// mark is also appended to the project as a raw-data mark.
//
// The slot operations carry the GPS library's names: StartLogging (start), StopLogging (stop),
// IsLogging (all files open), BeginOccupation (begin a site), EndOccupation(feature, point) (mark
// the site), EndOccupation() (end the site), OpenFiles and CloseFiles.
#pragma once

#include "devices/RawLogProject.h"
#include "foundation/CBroadcastListener.h"
#include "gps/CDataLog.h"

#include "core/CFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CGPSReceiver;

class CRawDataLog : public CDataLog, public CBroadcastListener
{
public:
    // project: where the log's marks go (the program's open project).
    CRawDataLog(CWnd* wnd, CRawLogProject& project);
    ~CRawDataLog() override;

    bool StartLogging() override;
    bool StopLogging() override;
    bool IsLogging() override;
    CString GetExtension() override { return L".GPB"; }
    bool CanLog() override { return true; }
    bool BeginOccupation() override;
    bool EndOccupation(int featureId, int pointId) override;
    bool IsOccupying() override;
    bool EndOccupation() override { return EndOccupation(-1, -1); }
    int GetEpochCount() override;
    CString GetStatusString() override;
    bool OpenFiles() override;
    bool CloseFiles() override { return StopLogging(); }

    void OnUpdate(UINT hint, LPARAM data) override;
    bool WriteEpoch(const CGPSDataRaw& raw);
    bool WriteEphemeris(const CGPSDataEphemeris& ephemeris);

    // The two text files' names: the log's name with ".EPP" and ".STA" in place of its extension.
    static void TextFileNames(const CString& logName, CString& epp, CString& sta);
    // The 202-byte file header, the 68-byte epoch record and a 44-byte satellite record.
    static std::vector<BYTE> FileHeader(double logInterval, const SYSTEMTIME& now);
    static std::vector<BYTE> EpochRecord(const CGPSDataRaw& raw, double antennaHeight,
                                         bool pointMarkedOutsideSite);
    static std::vector<BYTE> SatelliteRecord(const CGPSSatelliteDataRaw& satellite);

    int GetEphemerisCount() const { return m_nEphemerides; }

private:
    bool OpenTextFiles();
    void WriteText(CFile& file, const char* text);

    CFile m_File;
    CFile m_EppFile;
    CFile m_StaFile;
    BYTE m_bSiteOpen = 0;
    int m_nTimeOfWeek = 0;
    int m_nWeek = 0;
    BYTE m_bPointMarked = 0;
    int m_nSiteEpochs = 0;
    int m_nEphemerides = 0;
    int m_nEphemerisPerSatellite[33] = {};
    CRawLogProject& m_project;
};

class CAxsDataLog : public CDataLog, public CBroadcastListener
{
public:
    CAxsDataLog(CWnd* wnd, CRawLogProject& project);
    ~CAxsDataLog() override;

    bool StartLogging() override;
    bool StopLogging() override;
    bool IsLogging() override { return m_File.m_hFile != CFile::hFileNull; }
    CString GetExtension() override { return L".AXS"; }
    bool CanLog() override { return true; }
    bool BeginOccupation() override;
    bool EndOccupation(int featureId, int pointId) override;
    bool IsOccupying() override { return m_bSiteOpen != 0; }
    bool EndOccupation() override;
    int GetEpochCount() override { return m_nSiteEpochs; }
    bool OpenFiles() override;
    bool CloseFiles() override;

    void OnUpdate(UINT hint, LPARAM data) override;
    // Decodes the week and time of a message of more than 10 words whose word 2 is 96, then
    // appends the words; false when the file is not open.
    bool WriteMessage(const std::vector<WORD>& words);

    double m_dWeek = 0;
    double m_dTime = 0;

private:
    CFile m_File;
    BYTE m_bSiteOpen = 0;
    int m_nSiteEpochs = 0;
    CRawLogProject& m_project;
};

class CBinDataLog : public CDataLog, public CBroadcastListener
{
public:
    explicit CBinDataLog(CWnd* wnd);
    ~CBinDataLog() override;

    bool StartLogging() override;
    bool StopLogging() override;
    bool IsLogging() override { return m_File.m_hFile != CFile::hFileNull; }
    CString GetExtension() override { return L".BIN"; }
    bool CanLog() override { return true; }
    // The MRV4180 TQ's binary stream carries no sites: this log keeps none, marks nothing in its
    // file or the project, counts no epochs and shows ".." as its status; these answers are the
    // log's whole behaviour, not gaps.
    bool BeginOccupation() override { return true; }
    bool EndOccupation(int, int) override { return true; }
    bool IsOccupying() override { return false; }
    bool EndOccupation() override { return true; }
    int GetEpochCount() override { return 0; }
    CString GetStatusString() override { return L".."; }
    // Its one file is opened by StartLogging; there is nothing else to open.
    bool OpenFiles() override { return true; }
    bool CloseFiles() override;
    // This log needs no settings beyond its file.
    virtual bool IsBinReady() { return true; }

    void OnUpdate(UINT hint, LPARAM data) override;

private:
    CFile m_File;
};

// The log for a receiver: CRawDataLog for Ashtech, CSI and Racal receivers, CAxsDataLog for the
// Zelkor Vundra3, CBinDataLog for the MRV4180 TQ; null for other receivers and for none. The
// logs' marks go to the project. The caller owns the log.
CDataLog* CreateRawDataLog(CGPSReceiver* receiver, CWnd* mainWindow, CRawLogProject& project);
