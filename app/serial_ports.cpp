/*
 * Builds the port list from the system's enumeration, unless it is switched off, then appends the
 * extra paths named by an environment variable.
 */
#include "serial_ports.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <QtGlobal>

QStringList listSerialPorts() {
  QStringList names;
  const QList<QSerialPortInfo> ports = qEnvironmentVariableIsEmpty(kNoSystemPortsVariable)
                                           ? QSerialPortInfo::availablePorts()
                                           : QList<QSerialPortInfo>();
  for (const QSerialPortInfo& port : ports) {
#ifdef Q_OS_WIN
    names.append(port.portName());
#else
    names.append(port.systemLocation());
#endif
  }

  const QString extra = qEnvironmentVariable(kExtraPortsVariable);
  // Empty pieces, such as the one in "a::b", are skipped, and an already listed path is not added
  // twice.
  for (const QString& path : extra.split(':', Qt::SkipEmptyParts)) {
    // QFileInfo follows links: a link whose pseudo-terminal has closed no longer exists.
    if (QFileInfo::exists(path) && !names.contains(path)) names.append(path);
  }
  return names;
}
