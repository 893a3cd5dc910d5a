#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

#include "core/models/Timestamp.h"

namespace quorvi {

struct ChatMessage {
    QUuid id;
    QString content;
    bool isUser = false;
    Timestamp timestamp;
    std::optional<QStringList> relevantContext;
};

struct RecentChatItem {
    QUuid id;
    QString title;
    QString preview;
    Timestamp date;
};

} // namespace quorvi
