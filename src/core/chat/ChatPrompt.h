#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "core/models/EmbeddingData.h"
#include "core/models/Timestamp.h"

namespace quorvi {

// The texts of one question to the model server: the entries found for it grouped by
// website, the prompt, and the clean-up of the reply.
namespace ChatPrompt {

// The URL of a stored entry's document: what follows the last "Full URL: ", without the
// document's closing ".", when it is a web address ("http://" or "https://"); for a text
// without that marker, the first "http://" or "https://" run up to (Unicode) white space.
// Empty when there is none.
QString entryUrl(const QString& text);

// One website's part of the context: the heading (the domain, "Unknown Domain" for an
// empty one), ":\n", then two lines per entry.
struct ContextSection {
    QString domain;
    QString text;
};
// The hits grouped by the domain of their URL, groups ordered by domain (code point order),
// hits of a group in search order.
QList<ContextSection> contextSections(const QList<EmbeddingData>& hits, Timestamp now);
QStringList sectionTexts(const QList<ContextSection>& sections);

// The whole prompt for a question, its context block (sections joined by a blank line) and
// the current time.
QString buildPrompt(const QString& question, const QString& contextBlock, Timestamp now);

// The answer as shown: markdown markers removed, runs of three line feeds shortened once,
// white space trimmed from both ends.
QString formatChatResponse(const QString& reply);

} // namespace ChatPrompt

} // namespace quorvi
