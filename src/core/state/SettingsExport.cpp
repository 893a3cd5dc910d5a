#include "core/state/SettingsExport.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimeZone>

#include "core/ai/AiState.h"

namespace quorvi::SettingsExport {

QJsonObject snapshot(const AiState& state)
{
    return QJsonObject{
        {QStringLiteral("chatModel"), state.chatModel()},
        {QStringLiteral("embeddingModel"), state.embeddingModel()},
        {QStringLiteral("ollamaAvailable"), state.ollamaAvailable()},
        {QStringLiteral("hasEmbeddings"), state.hasEmbeddings()},
        {QStringLiteral("totalHistoryCount"), state.totalHistoryCount()},
        {QStringLiteral("embeddedHistoryCount"), state.embeddedHistoryCount()},
        {QStringLiteral("embeddingCompletionRate"), state.embeddingCompletionRate()},
        {QStringLiteral("lastSync"), lastSyncText(state.lastEmbeddingSync())},
    };
}

QString lastSyncText(const std::optional<Timestamp>& lastSync)
{
    if (!lastSync)
        return QStringLiteral("Never");
    // Whole seconds, rounded towards the past.
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(lastSync->floorUnixSeconds(), QTimeZone::utc());
    return utc.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

QString abbreviatedDate(const QDate& date, const QLocale& locale)
{
    // The locale's long date without the weekday and with abbreviated month names.
    QString format = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.]?\\s*|\\s*[,]?\\s*d{4}"));
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    format = format.trimmed();
    const QString text = locale.toString(date, format).trimmed();
    return text.isEmpty() ? locale.toString(date, QLocale::ShortFormat) : text;
}

QString fileNameDate(const QDate& date, const QLocale& locale)
{
    QString day = abbreviatedDate(date, locale);
    day.replace(u'/', u'-');
    day.replace(u':', u'-');
    // Some locales end their abbreviated date with a dot; the extension brings its own.
    while (day.endsWith(u'.'))
        day.chop(1);
    return day;
}

QString proposedFileName(const QDate& date, const QLocale& locale)
{
    return QStringLiteral("quorvi_settings_") + fileNameDate(date, locale) + QStringLiteral(".json");
}

QByteArray serialise(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

std::optional<QString> write(const QString& path, const QJsonObject& object)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QByteArray bytes = serialise(object);
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace quorvi::SettingsExport
