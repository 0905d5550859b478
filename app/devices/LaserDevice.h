// A laser rangefinder on a serial or Bluetooth port: opens the port with the settings of the
// instrument model, assembles the received text into lines and hands each complete line to the
// model's parser (LaserModels.h), which fills a CLaserShot.
#pragma once

#include "devices/BluetoothComPort.h"
#include "devices/LaserShot.h"

#include <memory>
#include <string>
#include <string_view>

// The bytes of one read of a port (ReadAvailable), up to the first 0 byte as the port's text read
// ends them.
class CLaserBurst
{
public:
    // False when nothing came within the port's read time-out (the text is then empty).
    bool Read(CSerialPort& port, const bool* abort);
    std::string_view Text() const { return {m_bytes, m_length}; }

private:
    char m_bytes[CSerialPort::kMaxReadAvailable];
    size_t m_length = 0;
};

// The received bytes that do not yet make a complete line, carried from read to read. Lines are
// handed out as views into the buffer, without copies: a view stays valid until the next Append,
// Receive or Clear.
class CLaserLineBuffer
{
public:
    // Text past this many bytes without a carriage return is dropped.
    static constexpr size_t kMaxPending = 160;

    // Appends received bytes up to the first 0 byte, as the port's text read ends them.
    void Append(std::string_view bytes);
    // Reads what the port has straight into the buffer; false when nothing came.
    bool Receive(CSerialPort& port, const bool* abort);
    // Takes out the first complete line (carriage return included); the text after it stays for
    // the next line. A line feed left over from the previous line's CR LF belongs to no line.
    // Without a complete line: a leading and a trailing line feed are dropped, and more than
    // kMaxPending bytes are thrown away; false.
    bool TakeLine(std::string_view& line);
    std::string_view Pending() const { return std::string_view(m_bytes).substr(m_head); }
    size_t Size() const { return m_bytes.size() - m_head; }
    bool IsEmpty() const { return Size() == 0; }
    void Clear()
    {
        m_bytes.clear();
        m_head = 0;
    }

private:
    // Makes room for that many more bytes.
    void Compact(size_t adding);

    std::string m_bytes;
    size_t m_head = 0; // the pending text starts here; before it are lines already taken
};

class CLaserLinePrompt;

class CLaserDevice
{
public:
    CLaserDevice();
    virtual ~CLaserDevice();
    CLaserDevice(const CLaserDevice&) = delete;
    CLaserDevice& operator=(const CLaserDevice&) = delete;

    // Opens the port with the laser settings: model, baud rate, port (99 for the built-in
    // Bluetooth port) and, with "Using Socket or Internal Bluetooth" on, the settings' Bluetooth
    // text, which becomes the port's device address for registering the remote device. The
    // port holds the rate, number and device address it was opened with. (The height of instrument
    // is no setting of the device: the offset computation reads it from the laser settings.)
    bool Open(int model, int baudRate, int port, bool useBluetooth, CString bluetoothText);
    // Parses the next complete line into the shot: one already waiting in pending, else one
    // completed by the next burst read from the port. True when a line was parsed and accepted.
    bool ReadMeasurement(CLaserLineBuffer& pending, CLaserShot& shot, const bool* abort);
    bool Close();
    bool RaiseRts();
    void PulseRts();
    static bool SupportsIntervalLogging(int model) { return model == 0; }

    // One framed command (SOH 'C' 'T' STX text ETX check EOT CR LF); waits up to 1000 ms for a
    // reply line unless the command is ACK or NAK.
    bool SendCommand(std::string_view command);
    // Writes the bytes and pauses 100 ms when they were written; whether they were.
    bool SendText(std::string_view text);
    // Model 6's units exchange: true when the instrument reports metric units.
    bool QueryUnits();
    // Shows a received line (without its line end) in a plain message box and returns when the
    // box is closed. The box belongs to the thread that opened the device, the user-interface
    // thread: called there, it opens at once; called on a reader thread, that thread asks the
    // user-interface thread for the box and waits for it, unless StopPrompts ends the wait.
    void ShowLine(std::string_view line);
    // Called on the user-interface thread before it waits for a reader thread to end: a reader
    // waiting for a box goes on at once, and no more boxes are asked for until the next Open.
    void StopPrompts();
    // The check character of a framed command.
    static char CommandCheck(std::string_view command);
    // False, with the message that names the value, for a shot with a value outside what an
    // instrument measures: a distance not above 0, an azimuth outside 0 to 360 degrees, an
    // inclination outside -90 to 90 degrees, or one that is not a number. Only the values the
    // shot marks valid are looked at.
    static bool ShotWithinLimits(const CLaserShot& shot, CString& refusal);

    int GetModel() const { return m_Model; }
    // Why the last Open failed, as a sentence for the user, when the built-in Bluetooth port gave
    // a reason (no adapter, the radio, the device's address or channel, the connection); empty
    // otherwise.
    CString OpenFailureText() const;

    CBluetoothComPort m_SerialPort;

protected:
    static constexpr DWORD kReopenEveryMs = 3000;
    // A message of the port (its number in the text), in the box of the thread that opened it.
    void Say(UINT id);
    // The device went away: its port is closed, which is said; reads then try to open it again.
    void LosePort();
    // One attempt to open the lost port when its time has come (every few seconds), else a short
    // wait; true when it is open again.
    bool OpenLostPort(const bool* abort);

    int m_Model = 0;
    std::unique_ptr<CLaserLinePrompt> m_Prompt;
    // The reads run on one reader thread at a time (the measurement's, the interval's or the
    // shared laser's): these belong to it while it reads.
    bool m_PortLost = false;
    bool m_SayBack = false;
    DWORD m_NextOpen = 0;
};
