#include "core/state/SettingsExport.h"

#include <QJsonDocument>

#include "core/ai/AiState.h"
#include "core/platform/DateTexts.h"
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
    return DateTexts::utcDateTime(*lastSync);
}

QString proposedFileName(const QDate& date, const QLocale& locale)
{
    return QStringLiteral("quorvi_settings_") + platform::fileNamePart(DateTexts::abbreviatedDate(date, locale))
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
