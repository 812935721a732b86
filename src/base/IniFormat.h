// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSettings>

class QIODevice;

// The preferences file's INI dialect: the one QSettings::IniFormat writes, read without its
// "@Variant(...)" values. Those hold QDataStream bytes, and Qt's reader trusts the lengths in
// them: a damaged or hand-edited file made it allocate gigabytes before failing. The program
// never writes such a value, so one found in the file reads as absent.
//
// Values come back as QString, QStringList (comma-separated items), QByteArray
// ("@ByteArray(...)") or nothing ("@Invalid()"); numbers and booleans are text, as with
// IniFormat. Files written here read the same through QSettings::IniFormat and back.
namespace IniFormat {

// The registered format (extension "conf"), for QSettings(path, format()).
QSettings::Format format();

bool read(QIODevice &device, QSettings::SettingsMap &map);
bool write(QIODevice &device, const QSettings::SettingsMap &map);

} // namespace IniFormat
