#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include "core/models/Timestamp.h"

namespace quorvi {

// One stored embedding. JSON form: {"id", "embedding", "text", "timestamp"} with the
// timestamp in seconds since 2001-01-01 00:00:00 UTC.
struct EmbeddingData {
    QString id;
    QList<double> embedding;
    QString text;
    Timestamp timestamp;

    QJsonObject toJson() const;
    // Fails (with the reason in error) unless all four keys are present with their types.
    static std::optional<EmbeddingData> fromJson(const QJsonObject& object, QString* error = nullptr);
};

} // namespace quorvi
