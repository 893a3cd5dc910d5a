#include "core/report/ReportExport.h"

#include <QSaveFile>

#include "core/report/ReportText.h"

namespace quorvi::ReportExport {

QString proposedFileName(Timestamp now, const QTimeZone& zone, const QLocale& locale)
{
    QString day = mediumDate(now, zone, locale);
    day.replace(u'/', u'-');
    day.replace(u':', u'-');
    // Some locales end their medium date with a dot; the extension brings its own.
    while (day.endsWith(u'.'))
        day.chop(1);
    return QStringLiteral("Quorvi_Weekly_Report_") + day + QStringLiteral(".txt");
}

std::optional<QString> write(const QString& path, const QString& text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace quorvi::ReportExport
