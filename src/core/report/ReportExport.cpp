#include "core/report/ReportExport.h"

#include "core/platform/DateTexts.h"
#include "core/platform/ExportFiles.h"

namespace quorvi::ReportExport {

QString proposedFileName(Timestamp now, const QTimeZone& zone, const QLocale& locale, const QString& extension)
{
    return QStringLiteral("Quorvi_Weekly_Report_")
        + platform::fileNamePart(DateTexts::abbreviatedDate(now, zone, locale)) + QLatin1Char('.') + extension;
}

std::optional<QString> write(const QString& path, const QString& text)
{
    return platform::writeFileAtomically(path, text.toUtf8());
}

} // namespace quorvi::ReportExport
