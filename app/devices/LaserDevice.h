// A laser rangefinder on a serial or Bluetooth port: opens the port with the settings of the
// instrument model, assembles the received text into lines and hands each complete line to the
// model's parser (LaserModels.h), which fills a CLaserShot.
#pragma once

#include "devices/BluetoothComPort.h"
#include "devices/LaserShot.h"

class CLaserDevice
{
public:
    CLaserDevice() = default;
    virtual ~CLaserDevice() = default;

    bool Open(int model, double instrumentHeight, int baudRate, int port, bool useBluetooth,
              CString bluetoothText);
    // Parses the next complete line into the shot: one already waiting in pending, else one
    // completed by the next burst read from the port. True when a line was parsed and accepted.
    bool ReadMeasurement(CString& pending, CLaserShot& shot, const bool* abort);
    // Line assembly: appends a burst to the carry-over text; true with the first complete line
    // (carriage return included), the text after it staying in pending for the next line. Text
    // past 160 characters without a carriage return is dropped.
    static bool AppendBurst(CString& pending, const CString& burst, CString& line);
    // Takes the first complete line out of pending, as AppendBurst does after appending.
    static bool TakeLine(CString& pending, CString& line);
    bool Close();
    bool RaiseRts();
    void PulseRts();
    static bool SupportsIntervalLogging(int model) { return model == 0; }

    // One framed command (SOH 'C' 'T' STX text ETX check EOT CR LF); waits up to 1000 ms for a
    // reply line unless the command is ACK or NAK.
    bool SendCommand(const CString& command);
    bool SendText(const CString& text);
    // Model 6's units exchange: true when the instrument reports metric units.
    bool QueryUnits();
    // The check character of a framed command.
    static wchar_t CommandCheck(const CString& command);

    int GetModel() const { return m_Model; }
    double GetInstrumentHeight() const { return m_InstrumentHeight; }

    CBluetoothComPort m_SerialPort;

protected:
    int m_Model = 0;
    double m_InstrumentHeight = 0.0;
    int m_BaudRate = 4800;
    int m_PortNumber = 1;
    bool m_UseBluetooth = false;
    CString m_BluetoothText;
};
