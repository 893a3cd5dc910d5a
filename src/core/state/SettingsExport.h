#pragma once

#include <QDate>
#include <QJsonObject>
#include <QLocale>
#include <QString>
#include <optional>

#include "core/models/Timestamp.h"

namespace quorvi {

class AiState;

// The settings file: a snapshot of the model settings and the embedding status.
namespace SettingsExport {

// The JSON object of the file, from the state's current values.
QJsonObject snapshot(const AiState& state);
// "lastSync": "2025-03-05 14:07:09 +0000" in UTC, or "Never".
QString lastSyncText(const std::optional<Timestamp>& lastSync);
// The proposed file name: "quorvi_settings_" + the abbreviated date + ".json". The
// characters "/" and ":", which some locales put into dates, become "-".
QString proposedFileName(const QDate& date, const QLocale& locale = QLocale());
// The object as pretty-printed UTF-8 JSON.
QByteArray serialise(const QJsonObject& object);
// Writes the object to the path atomically (an existing file is replaced only once the
// new contents are complete). Answers the failure's reason, or nothing on success.
std::optional<QString> write(const QString& path, const QJsonObject& object);

} // namespace SettingsExport

} // namespace quorvi
