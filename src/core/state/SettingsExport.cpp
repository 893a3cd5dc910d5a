#include "core/state/SettingsExport.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>

#include "core/ai/AiState.h"
#include "core/platform/ExportFiles.h"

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

QString proposedFileName(const QDate& date, const QLocale& locale)
{
    return QStringLiteral("quorvi_settings_") + platform::fileNamePart(abbreviatedDate(date, locale))
        + QStringLiteral(".json");
}

QByteArray serialise(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

std::optional<QString> write(const QString& path, const QJsonObject& object)
{
    return platform::writeFileAtomically(path, serialise(object));
}

} // namespace quorvi::SettingsExport
