// The host's Bluetooth stack (BlueZ) as the program needs it for a laser with a serial link:
// whether there is an adapter, its radio power, and a serial connection (RFCOMM) to a remote
// device's channel. The connection is offered as a terminal, as the kernel's rfcomm devices
// offer one: a pseudo-terminal whose other end a thread joins to the RFCOMM socket, so that the
// serial port code opens it like any port.
//
// BlueZ is asked on the system bus (DBUS_SYSTEM_BUS_ADDRESS, else its usual socket). The RFCOMM
// socket needs no privileges. When ORVA_RFCOMM_DIR names a folder, a connection goes instead to
// the Unix-domain socket "<folder>/<12 hex digits of the address>-<channel>" there: a stand-in for
// a remote device, for tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace HostBluetooth
{
// True when BlueZ has an adapter (an object with the interface org.bluez.Adapter1); false with
// the reason otherwise.
bool HasAdapter(std::string& reason);
// Reads the adapter's "Powered" property and sets it when the radio is off; true when it is on
// (or was switched on), false with the reason.
bool EnsurePowered(std::string& reason);

// An open serial connection to a remote device.
class CSerialLink
{
public:
    ~CSerialLink();
    CSerialLink(const CSerialLink&) = delete;
    CSerialLink& operator=(const CSerialLink&) = delete;
    // The terminal device that carries the connection (a pseudo-terminal's path).
    const std::string& DevicePath() const;

private:
    friend std::unique_ptr<CSerialLink> ConnectSerial(std::uint64_t, int, std::string&);
    struct Impl;
    explicit CSerialLink(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// Connects to the channel of the device with the 48-bit address; null with the reason.
std::unique_ptr<CSerialLink> ConnectSerial(std::uint64_t address, int channel, std::string& reason);
} // namespace HostBluetooth
