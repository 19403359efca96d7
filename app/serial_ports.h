#pragma once

#include <QStringList>

// Name of the environment variable that adds ports to the listing: colon-separated paths, for a
// camera reached through a pseudo-terminal (the simulator) or any device the system does not
// enumerate as a serial port.
inline constexpr char kExtraPortsVariable[] = "STEWARD_EXTRA_PORTS";

// Set to any non-empty value, leaves the system's own serial ports out of the listing: only the
// paths of STEWARD_EXTRA_PORTS are offered (a bench with nothing but the simulated camera, or a
// machine whose unused built-in ports would otherwise come first).
inline constexpr char kNoSystemPortsVariable[] = "STEWARD_NO_SYSTEM_PORTS";

// The serial ports the window offers, as the names it shows and hands to the library when
// connecting: the system's serial ports in the order it lists them (none while
// STEWARD_NO_SYSTEM_PORTS is set), then each path of
// STEWARD_EXTRA_PORTS that exists now (a path that went away counts as unplugged). On Windows a
// system port is named as the system names it (COM3); elsewhere by its device path (/dev/ttyUSB0),
// since that is what the library's serial port opens.
QStringList listSerialPorts();
