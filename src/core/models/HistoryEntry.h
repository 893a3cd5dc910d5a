#pragma once

#include <QList>
#include <QString>
#include <QUuid>

#include "core/models/Browser.h"
#include "core/models/Timestamp.h"

namespace quorvi {

// One visit as read from a history database.
struct BrowsingEntry {
    QString url;
    QString title;
    Timestamp visitTime;
    qint64 visitCount = 0;
    QString profileName;
};

// One Chromium profile as found on disk.
struct ChromeProfile {
    QString name;
    QString path;
};

// One entry of the merged history.
struct AdvancedBrowsingEntry {
    QUuid id;
    QString title;
    QString url;
    QString domain;
    Timestamp visitTime;
    QString browser;  // display name of the browser
    QString category; // one of the seven category names

    bool operator==(const AdvancedBrowsingEntry& other) const;

    // The identifier's text form: 36 characters, upper-case hexadecimal.
    QString idText() const;
};

// The one identity rule for entries: a name-based UUID derived from the visit, so the
// same visit gets the same identifier in every load and distinct visits distinct ones.
// Every place that builds entries from visit rows calls this.
QUuid entryIdentifier(const QString& browserName, const QString& profilePath, const QString& url, Timestamp visitTime);

// Builds an entry from a visit row with the shared identity rule. domain and category
// are given by the caller since the rules differ between callers.
AdvancedBrowsingEntry makeEntry(const QString& browserName, const QString& profilePath, const BrowsingEntry& row,
                                const QString& title, const QString& domain, const QString& category);

// Upper-case 36-character text of a UUID (QUuid prints lower case).
QString uuidText(const QUuid& id);
// A new random identifier.
QUuid newUuid();

} // namespace quorvi
