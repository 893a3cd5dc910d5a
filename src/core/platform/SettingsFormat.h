#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSettings>

class QIODevice;

namespace quorvi::platform {

// The settings file's format: INI text as QSettings writes it (its sections, its key and
// value escapes and its tagged values), so that files written before read the same both ways.
// It is a format of its own only so that a write is checked: QSettings renames its new file
// into place even when a buffered part of it could not be written, which leaves a cut or
// empty file on a full disk. With this format the new file replaces the old one only when
// all of it is on the disk; otherwise the write fails (QSettings::AccessError) and the old
// file stays.
namespace settingsformat {

// The format, registered with QSettings on the first call.
QSettings::Format format();

// The text of `values` (keys "group/name", a key without a group in [General]): groups in
// the order of their names, [General] first, keys in the order of their names.
QByteArray encode(const QSettings::SettingsMap& values);
// The values an INI text holds. It reads what it can: a line it does not understand is
// skipped, as QSettings skips it.
QSettings::SettingsMap decode(QByteArrayView text);

// The system's error number (errno) of this thread's last write in this format that failed
// while its new file was filled, or 0; the call clears it.
int takeWriteError();

} // namespace settingsformat

} // namespace quorvi::platform
