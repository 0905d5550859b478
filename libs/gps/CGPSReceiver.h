// Base of every receiver driver: owns the port's life, the stored baud rate per receiver, the
// shared records that the sentence processors fill, the posting of finished records to the main
// window, command sending, and the virtual operations through which the program queries and
// configures a receiver without knowing its class.
#pragma once

#include "core/CObject.h"
#include "core/CString.h"
#include "gps/CBinBuffer.h"
#include "gps/CGPSData.h"
#include "gps/CGpsSerialPort.h"
#include "gps/CSpeedEngine.h"
#include "gps/GPSMessages.h"

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

// Kind of a framed message, as recognised by the sentence table.
enum GPSStringType
{
    GPS_STRING_UNKNOWN = 0,
    GPS_STRING_ALM = 1,
    GPS_STRING_GGA = 2,
    GPS_STRING_INGGA = 3,
    GPS_STRING_GLL = 4,
    GPS_STRING_GSA = 5,
    GPS_STRING_GSV = 6,
    GPS_STRING_RMC = 7,
    GPS_STRING_VTG = 8,
    GPS_STRING_ZDA = 9,
    GPS_STRING_MSS = 10,
    GPS_STRING_MSK = 11,
    GPS_STRING_PSLIR_NMEA = 12,
    GPS_STRING_PSLIR_MODE = 13,
    GPS_STRING_PMCAG = 14,
    GPS_STRING_PEM = 16,
    GPS_STRING_PMD = 17,
    GPS_STRING_PRTA = 18,
    GPS_STRING_PER = 19,
    GPS_STRING_PASHR = 20,
    GPS_STRING_JSHOW = 21,
    GPS_STRING_JI = 22,
    GPS_STRING_JGEO = 23,
    GPS_STRING_RD1 = 24,
    GPS_STRING_BIN = 25,
    GPS_STRING_LOGLIST = 26,
    GPS_STRING_RXCONFIG = 27,
    GPS_STRING_ECUTOFF = 28,
    GPS_STRING_OMNIINFO = 29,
    GPS_STRING_OMNISTAT = 30,
    GPS_STRING_OMNIHPPOS = 31,
    GPS_STRING_WAAS1 = 32,
    GPS_STRING_RTKSOURCE = 33,
    GPS_STRING_SBASCONTROL = 34,
    GPS_STRING_PSRDIFFSOURCE = 35,
    GPS_STRING_OEMBIN = 36,
    GPS_STRING_PGRME = 37
};

enum GPSNotificationType
{
    GPS_NOTIFY_POSITION = 0,
    GPS_NOTIFY_PROPRIETARY = 1,
    GPS_NOTIFY_RAW = 2,
    GPS_NOTIFY_EPHEMERIS = 3
};

// Data handed to notification callbacks.
using CGPSNotification = CGPSData;
using GPSNotificationCallback = void (*)(GPSNotificationType, CGPSNotification*, void*);

class CGPSReceiver : public CObject
{
    DECLARE_DYNAMIC(CGPSReceiver)

public:
    CGPSReceiver();
    ~CGPSReceiver() override;

    virtual HANDLE GetPortHandle();
    virtual bool EnablePostProcessing(bool on);
    virtual bool SetRawDataOutputInterval(double seconds);
    virtual CString GetName() = 0;
    virtual bool HasRawData() { return false; }
    virtual bool IsAvailable() const { return true; }
    virtual bool IsExternalDriver() { return false; }
    virtual bool UseExternalSettings() { return false; }
    virtual bool IsRtkReceiver() { return false; }
    virtual int GetCurrentBaudrate() { return m_nBaudRate; }
    virtual int GetDefaultBaudrate() { return 9600; }
    virtual bool Initialize();
    virtual bool OpenPort();
    virtual bool HasDefaultComPort() { return false; }
    virtual int GetDefaultComPort() { return 3; }
    virtual bool Parse(CString& text, GPSStringType type);
    virtual bool Parse(CString& text);
    // Parses one framed message from the bytes received, with m_StatusMutex already held by the
    // caller; the same effect as Parse of the message's text. The standard NMEA sentences are read
    // from the bytes themselves; any other message is turned into text in `scratch` first.
    bool ParseReceived(const BYTE* bytes, int count, CString& scratch);
    virtual void KeepAlive() {}
    virtual void Suspend();
    virtual bool ImplementsQueryNmea() { return false; }
    virtual void QueryNmeaActive() {}
    virtual bool ImplementsQueryGpsSettings() { return false; }
    virtual void QueryGpsSettings() {}
    virtual bool ImplementsBeacon() { return false; }
    virtual void QueryBeacon() {}
    virtual void SetBeacon(BEACON_MODE_TYPE mode, CString frequency, CString bitRate)
    {
        (void)mode, (void)frequency, (void)bitRate;
    }
    virtual bool ImplementsSetElevMask() { return false; }
    virtual void QuerySatElevMask() {}
    virtual void SetSatElevMask(int degrees) { (void)degrees; }
    virtual bool ImplementsSetNmea() { return false; }
    virtual void SetDefaultNMEA() {}
    virtual void SetGgaOnlyNMEA() {}
    virtual void Send(const CString& command);
    virtual bool SendBinary(const unsigned char* bytes, unsigned short count);
    virtual bool ImplementsResetAll() { return false; }
    virtual bool ResetAll(bool wait)
    {
        (void)wait;
        return false;
    }
    virtual GPSStringType GetGPSStringType(const CString& text);
    virtual bool GGASendsOrthoHeight() { return false; }
    virtual bool HasDGPSSupport() const { return false; }
    virtual void QueryDgpsMode() {}
    virtual void SetDgpsMode(DgpsMode mode) { (void)mode; }
    virtual void QueryOmniStar() {}
    virtual void DgpsStatusMsg(bool on) { (void)on; }
    virtual void QueryLbandSatellites() {}
    virtual void SetLbandFrequency(double mhz, int bitRate) { (void)mhz, (void)bitRate; }
    virtual void SendCorrection() {}
    virtual void ChangeCDGPS_Freq(double mhz) { (void)mhz; }
    virtual void QueryWAAS() {}

    void SetupReceiver(int port, int ggaElevCorrect, double antennaHeight, const CString& folder,
                       bool emulation);
    // For the receiver thread, whose reads found the device gone: closes the port when it is still
    // the one read (the program may have opened another meanwhile), and opens the same port
    // again once, with the settings it had (no wait cursor: the thread has no window).
    void ClosePort(HANDLE lost);
    bool ReopenPort();
    void SetProperties();
    bool SaveDifferentSettings(int baud);
    void ResetSpeedEngine();
    void InvalidateSVInfo();
    bool GetLastGPSPositionData(CGPSData& out);
    bool GetLastGPSProprietaryMessage(CGPSData& out);
    void GetLastGPSRawData(CGPSDataRaw& out);
    void GetLastGPSEphemerisData(CGPSDataEphemeris& out);
    void AddNotificationCallback(GPSNotificationType kind, GPSNotificationCallback callback, void* context);
    bool HasNotificationCallback(GPSNotificationType kind);
    void LoadAlternatGPSStatusStrings();
    void SetMinSatellites(int n) { m_nMinSatellites = n; }

    void MonitorNmea(bool on);
    bool MonitoringNmea() { return m_bMonitorNmea; }
    bool HaveGotNmea(int type);

    bool AttachRawData(const BYTE* bytes, int length);

    static double GPSPosToRadians(double value);

    // Shared records and state (one per process).
    static CBluetoothOrSerialPort m_Port;
    static CSpeedEngine m_SpeedEngine;
    static CGPSData m_GPSData;
    static CGPSDataRaw m_GPSDataRaw;
    static CGPSDataEphemeris m_GPSEphemeris;
    static CBinBuffer m_GPSMessageRaw;
    static bool m_bComputeMotion;
    static bool m_bGSAReceived;
    static bool m_bGSVReceived;
    static std::atomic<bool> m_bMonitorNmea;
    static std::atomic<std::uint32_t> m_wNmeaBits;
    static int m_nTotalGSV;
    static int m_nNextGSV;
    // Held while a message is parsed and posted, and by commands that change the status part of
    // the shared record from the user-interface thread.
    static std::mutex m_StatusMutex;

    double m_dRawOutputInterval = 0.0;
    // Set by the user-interface thread (Settings) while the receiver thread reads them.
    std::atomic<int> m_nPort{0};
    std::atomic<double> m_dAntennaHeight{0.0};
    std::atomic<int> m_nGgaElevCorrect{0};
    // Counted by the reading thread, shown by the statistics page of the user-interface thread.
    std::atomic<int> m_nBinaryMessages{0};
    std::atomic<int> m_nBadBinaryMessages{0};
    std::atomic<int> m_nSentences{0};
    std::atomic<int> m_nBadChecksums{0};
    CString m_Folder;
    std::atomic<bool> m_bEmulation{false};
    std::atomic<int> m_nMinSatellites{4};
    // Words of the last binary message; the posted WM_GPS_BINARY carries its own copy.
    std::vector<WORD> m_BinaryMessage;
    struct Callback
    {
        GPSNotificationType kind;
        GPSNotificationCallback callback;
        void* context;
    };
    std::map<int, Callback> m_Callbacks;
    int m_nBaudRate = 9600;
    CGPSData m_LastPosition;
    CGPSData m_LastProprietary;
    CGPSDataRaw m_LastRaw;
    CGPSDataEphemeris m_LastEphemeris;
    bool m_bAlternateQuality = false;
    std::map<int, int> m_AlternateQuality;

protected:
    bool IsChecksumOK(const CString& text);
    void GotNmea(int type);

    bool PostNewData(bool force);
    bool PostNewDataRaw();
    bool PostEphemerisInfo();
    bool WriteAck(const CString& command, bool wait, int milliseconds);
    void BroadcastNotification(GPSNotificationType kind, CGPSNotification* data);
    // Writes a command exactly as given (no line end added) and pauses.
    void Write(const CString& command, int pauseMs);
    void Write(const wchar_t* command, int pauseMs);
    bool PortOpen() { return m_Port.IsOpen(); }

    // Parse of a message's text, with m_StatusMutex held.
    bool ParseLocked(CString& text);

    // NMEA sentences, read in place from a message's text (wchar_t) or its bytes (char). ParseNmea
    // runs the processor of a GGA, INGGA, GSA, GSV or VTG sentence and posts the record.
    template <class Ch> bool ParseNmea(GPSStringType type, const Ch* text, int length);
    template <class Ch> bool ProcessGGA(const Ch* text, int length);
    template <class Ch> bool ProcessINGGA(const Ch* text, int length);
    template <class Ch> bool ProcessGSA(const Ch* text, int length);
    template <class Ch> bool ProcessGSV(const Ch* text, int length);
    template <class Ch> bool ProcessVTG(const Ch* text, int length);
    bool FindSatelliteSlot(int prn, int& index);
    int MapFixQuality(int q, bool deadReckoning);

    // Vendor position and satellite sentences
    bool ProcessPASHR(CString& text);
    bool ProcessGarminEstPrecision(CString& text);
    bool ProcessProprietary(CString& text);

    // Status replies
    bool ProcessCRMSS(CString& text);
    bool ProcessCRMSK(CString& text);
    bool ProcessPARPEM(CString& text);
    bool ProcessPARPMD(CString& text);
    bool ProcessPARPER(CString& text);
    bool ProcessPARPRTA(CString& text);
    bool ProcessPSLIRParNmea(CString& text);
    bool ProcessPSLIRParMode(CString& text);
    bool ProcessPMCAG(CString& text);
    bool ProcessJSHOW(CString& text);
    bool ProcessJiOrJgeoOrRd1(CString& text);
    bool ProcessLOGLIST(CString& text);
    bool ProcessRXCONFIG(CString& text);
    bool ProcessECUTOFF(CString& text);
    bool ProcessOMNIINFO(CString& text);
    bool ProcessOMNISTAT(CString& text);
    bool ProcessOMNIHPPOS(CString& text);
    bool ProcessWAAS1(CString& text);
    bool ProcessRTKSOURCE(CString& text);
    bool ProcessSBASCONTROL(CString& text);
    bool ProcessPSRDIFFSOURCE(CString& text);
    bool GetNmeaMsgStatus(const CString& text, NmeaMsgStatus& status);
    bool GetNmeaMsgStatus(const CString& text, NmeaMsgStatus& status, const CString& key);

    // Binary messages
    bool ProcessPASHR_PBN(const BYTE* body);
    bool ProcessPASHR_MBN(const BYTE* body);
    bool ProcessPASHR_SNV(const BYTE* body);
    bool ProcessPASHR_MCA(const BYTE* body);
    bool ProcessBIN();
    bool ProcessVundra4BIN();
    void PostBinaryMessage();

    static void ResetStaticState();
};

// Raw output interval of the Vundra3 family (seconds), read by the "$BIN" processor.
extern std::atomic<double> g_dVundra3RawInterval;

bool GpsParseInt(const CString& text, int& out);
bool GpsParseDouble(const CString& text, double& out, int& left);
