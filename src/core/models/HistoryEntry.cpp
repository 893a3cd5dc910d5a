#include "core/models/HistoryEntry.h"

namespace quorvi {

namespace {
// Fixed namespace for the entries' name-based identifiers. Changing it changes every
// identifier and orphans the stored embeddings.
const QUuid kEntryNamespace(QStringLiteral("{6f1d3a52-8c0e-4b7a-9d21-5e3c7f9a0b14}"));
} // namespace

bool AdvancedBrowsingEntry::operator==(const AdvancedBrowsingEntry& other) const
{
    // Texts compare in canonical (NFC) form: canonically equivalent strings are equal.
    auto same = [](const QString& a, const QString& b) {
        return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
    };
    return id == other.id && same(title, other.title) && same(url, other.url) && same(domain, other.domain)
        && visitTime == other.visitTime && same(browser, other.browser) && same(category, other.category);
}

QString AdvancedBrowsingEntry::idText() const
{
    return uuidText(id);
}

QUuid entryIdentifier(const QString& browserName, const QString& profilePath, const QString& url, Timestamp visitTime)
{
    // Unit separators keep the fields apart, so no two different visits share a name.
    QString name;
    name.reserve(browserName.size() + profilePath.size() + url.size() + 32);
    name += browserName;
    name += QChar(0x1f);
    name += profilePath;
    name += QChar(0x1f);
    name += QString::number(visitTime.unixMicros());
    name += QChar(0x1f);
    name += url;
    return QUuid::createUuidV5(kEntryNamespace, name);
}

AdvancedBrowsingEntry makeEntry(const QString& browserName, const QString& profilePath, const BrowsingEntry& row,
                                const QString& title, const QString& domain, const QString& category)
{
    AdvancedBrowsingEntry e;
    e.id = entryIdentifier(browserName, profilePath, row.url, row.visitTime);
    e.title = title;
    e.url = row.url;
    e.domain = domain;
    e.visitTime = row.visitTime;
    e.browser = browserName;
    e.category = category;
    return e;
}

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QUuid newUuid()
{
    return QUuid::createUuid();
}

} // namespace quorvi
