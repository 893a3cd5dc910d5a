#include "core/models/EmbeddingData.h"

#include <QJsonArray>

namespace quorvi {

QJsonObject EmbeddingData::toJson() const
{
    QJsonArray vector;
    for (double v : embedding)
        vector.append(v);
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("embedding"), vector);
    o.insert(QStringLiteral("text"), text);
    o.insert(QStringLiteral("timestamp"), timestamp.referenceSeconds());
    return o;
}

std::optional<EmbeddingData> EmbeddingData::fromJson(const QJsonObject& object, QString* error)
{
    auto fail = [error](const QString& why) -> std::optional<EmbeddingData> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue vector = object.value(QStringLiteral("embedding"));
    const QJsonValue text = object.value(QStringLiteral("text"));
    const QJsonValue stamp = object.value(QStringLiteral("timestamp"));
    if (!id.isString())
        return fail(QStringLiteral("key \"id\" is missing or not a string"));
    if (!vector.isArray())
        return fail(QStringLiteral("key \"embedding\" is missing or not an array"));
    if (!text.isString())
        return fail(QStringLiteral("key \"text\" is missing or not a string"));
    if (!stamp.isDouble())
        return fail(QStringLiteral("key \"timestamp\" is missing or not a number"));
    EmbeddingData d;
    d.id = id.toString();
    const QJsonArray values = vector.toArray();
    d.embedding.reserve(values.size());
    for (const QJsonValue& v : values) {
        if (!v.isDouble())
            return fail(QStringLiteral("key \"embedding\" holds a value that is not a number"));
        d.embedding.append(v.toDouble());
    }
    d.text = text.toString();
    d.timestamp = Timestamp::fromReferenceSeconds(stamp.toDouble());
    return d;
}

} // namespace quorvi
