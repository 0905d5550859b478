// Serial ports on the host's terminal devices.
//
// CreateFileW("COM<n>:") opens port n through OpenCommPort. The host device of a port is, in
// this order: the environment variable ORVA_COM<n>; the string value "Device" of the registry key
// HKEY_LOCAL_MACHINE\Platform\SerialPorts\COM<n>; /dev/rfcomm<n> when that key's DWORD value
// "Bluetooth" is not 0; else /dev/ttyS<n-1>. Only terminal devices are accepted, and a port is
// opened by one handle at a time. A port that does not open is reported on the standard error
// stream with the device tried, where it was named and why it failed ("serial port COM<n>: cannot
// open <device> (<named by>): <reason>"); the same line is not repeated within 2 s.
//
// ReadFile follows the port's COMMTIMEOUTS as the handheld does:
// - ReadIntervalTimeout MAXDWORD, both totals 0: return at once with what is queued (maybe
//   nothing);
// - ReadIntervalTimeout and ReadTotalTimeoutMultiplier MAXDWORD, 0 < constant < MAXDWORD: return
//   at once with what is queued; when nothing is, wait up to the constant for the first byte and
//   return as soon as bytes arrive;
// - otherwise a total limit of multiplier x bytes asked + constant (none when both are 0) and,
//   once a byte has come, an interval limit between bytes (none when 0); the read ends with what
//   it has when either passes, and blocks until the buffer is full when all are 0.
// A read that ends by a time-out succeeds with fewer bytes. A peer that hangs up (a closed
// pseudo-terminal master, a removed device) makes reads fail with ERROR_DEVICE_NOT_CONNECTED
// once the bytes already received are delivered: a read with a total time-out fails when that
// time-out has passed (so that polling reader threads do not spin on a dead port), a read
// without one fails at once. Closing the handle ends blocked reads at once.
#pragma once

#include "core/KernelObject.h"

#include <string>

struct DCB
{
    DWORD DCBlength;
    DWORD BaudRate;
    DWORD fBinary : 1;
    DWORD fParity : 1;
    DWORD fOutxCtsFlow : 1;
    DWORD fOutxDsrFlow : 1;
    DWORD fDtrControl : 2;
    DWORD fDsrSensitivity : 1;
    DWORD fTXContinueOnXoff : 1;
    DWORD fOutX : 1;
    DWORD fInX : 1;
    DWORD fErrorChar : 1;
    DWORD fNull : 1;
    DWORD fRtsControl : 2;
    DWORD fAbortOnError : 1;
    DWORD fDummy2 : 17;
    WORD wReserved;
    WORD XonLim;
    WORD XoffLim;
    BYTE ByteSize;
    BYTE Parity;
    BYTE StopBits;
    char XonChar;
    char XoffChar;
    char ErrorChar;
    char EofChar;
    char EvtChar;
    WORD wReserved1;
};
using LPDCB = DCB*;

struct COMMTIMEOUTS
{
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
};
using LPCOMMTIMEOUTS = COMMTIMEOUTS*;

struct COMSTAT
{
    DWORD fCtsHold : 1;
    DWORD fDsrHold : 1;
    DWORD fRlsdHold : 1;
    DWORD fXoffHold : 1;
    DWORD fXoffSent : 1;
    DWORD fEof : 1;
    DWORD fTxim : 1;
    DWORD fReserved : 25;
    DWORD cbInQue;
    DWORD cbOutQue;
};
using LPCOMSTAT = COMSTAT*;

#define NOPARITY 0
#define ODDPARITY 1
#define EVENPARITY 2
#define MARKPARITY 3
#define SPACEPARITY 4

#define ONESTOPBIT 0
#define ONE5STOPBITS 1
#define TWOSTOPBITS 2

#define DTR_CONTROL_DISABLE 0
#define DTR_CONTROL_ENABLE 1
#define DTR_CONTROL_HANDSHAKE 2
#define RTS_CONTROL_DISABLE 0
#define RTS_CONTROL_ENABLE 1
#define RTS_CONTROL_HANDSHAKE 2
#define RTS_CONTROL_TOGGLE 3

#define CBR_110 110
#define CBR_300 300
#define CBR_600 600
#define CBR_1200 1200
#define CBR_2400 2400
#define CBR_4800 4800
#define CBR_9600 9600
#define CBR_14400 14400
#define CBR_19200 19200
#define CBR_38400 38400
#define CBR_57600 57600
#define CBR_115200 115200

#define EV_RXCHAR 0x0001
#define EV_RXFLAG 0x0002
#define EV_TXEMPTY 0x0004
#define EV_CTS 0x0008
#define EV_DSR 0x0010
#define EV_RLSD 0x0020
#define EV_BREAK 0x0040
#define EV_ERR 0x0080
#define EV_RING 0x0100

#define PURGE_TXABORT 0x0001
#define PURGE_RXABORT 0x0002
#define PURGE_TXCLEAR 0x0004
#define PURGE_RXCLEAR 0x0008

#define CE_RXOVER 0x0001
#define CE_OVERRUN 0x0002
#define CE_RXPARITY 0x0004
#define CE_FRAME 0x0008
#define CE_BREAK 0x0010
#define CE_TXFULL 0x0100

#define SETXOFF 1
#define SETXON 2
#define SETRTS 3
#define CLRRTS 4
#define SETDTR 5
#define CLRDTR 6
#define SETBREAK 8
#define CLRBREAK 9

// Opens serial port n with GENERIC_READ and/or GENERIC_WRITE access; INVALID_HANDLE_VALUE with
// the last error set when the port has no device (ERROR_FILE_NOT_FOUND), is in use
// (ERROR_ACCESS_DENIED) or is not a terminal (ERROR_NOT_SUPPORTED).
HANDLE OpenCommPort(int portNumber, DWORD access);
// The host device path that port n opens (see above); empty for port numbers below 1.
std::string CommPortDevicePath(int portNumber);
// A device that the program registered for a port number, as the handheld's device manager
// registers a virtual port: it comes before every setting of that port until it is deregistered.
void RegisterCommDevice(int portNumber, const std::string& hostPath);
void DeregisterCommDevice(int portNumber);

BOOL GetCommState(HANDLE port, LPDCB dcb);
// Fails with ERROR_INVALID_PARAMETER, changing nothing, for a rate, byte size, parity or stop
// bits the port cannot take. DSR/DTR flow control is kept in the state but not done by the host.
BOOL SetCommState(HANDLE port, LPDCB dcb);
BOOL GetCommTimeouts(HANDLE port, LPCOMMTIMEOUTS timeouts);
BOOL SetCommTimeouts(HANDLE port, LPCOMMTIMEOUTS timeouts);
// Event mask for WaitCommEvent; a new mask ends a wait in progress with no event.
BOOL SetCommMask(HANDLE port, DWORD mask);
BOOL GetCommMask(HANDLE port, LPDWORD mask);
// Waits for EV_RXCHAR (input is queued) or EV_TXEMPTY (everything written has left) as the mask
// asks; the other events are not reported.
BOOL WaitCommEvent(HANDLE port, LPDWORD event, void* overlapped);
// Queue sizes are kept; the host's own queues are used.
BOOL SetupComm(HANDLE port, DWORD inQueue, DWORD outQueue);
BOOL PurgeComm(HANDLE port, DWORD flags);
// Reports and clears pending line errors (none are detected by the host) and the queue counts.
BOOL ClearCommError(HANDLE port, LPDWORD errors, LPCOMSTAT status);
BOOL SetCommBreak(HANDLE port);
BOOL ClearCommBreak(HANDLE port);
// SETDTR, CLRDTR, SETRTS, CLRRTS, SETXON, SETXOFF, SETBREAK, CLRBREAK. On a device without
// modem lines (a pseudo-terminal) the DTR and RTS states are only kept.
BOOL EscapeCommFunction(HANDLE port, DWORD function);
