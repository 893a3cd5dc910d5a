#pragma once

#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <optional>

#include "core/models/Timestamp.h"

namespace quorvi::ReportExport {

// The proposed file name: "Quorvi_Weekly_Report_" + the date in the locale's abbreviated
// style + "." + the extension ("txt" for the text export). The characters "/" and ":",
// which some locales put into dates, become "-"; a dot that ends the date is left out, so
// that none doubles the extension's.
QString proposedFileName(Timestamp now, const QTimeZone& zone, const QLocale& locale,
                         const QString& extension = QStringLiteral("txt"));
// Writes the text as UTF-8 (no byte-order mark, nothing added) atomically: an existing
// file is replaced only once the new contents are complete. Answers the failure's
// reason, or nothing on success.
std::optional<QString> write(const QString& path, const QString& text);

} // namespace quorvi::ReportExport
