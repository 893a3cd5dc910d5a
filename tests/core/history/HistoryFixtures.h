#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>

struct sqlite3;

namespace quorvi::testing {

// The browsers' own table layouts, as their history databases hold them.
extern const char* const kChromiumHistorySchema;
extern const char* const kFirefoxPlacesSchema;
extern const char* const kSafariHistorySchema;

// A writable SQLite database for building fixtures. Statements that fail are reported
// through a test warning and make ok() false.
class FixtureDatabase {
public:
    explicit FixtureDatabase(const QString& path);
    ~FixtureDatabase();
    FixtureDatabase(const FixtureDatabase&) = delete;
    FixtureDatabase& operator=(const FixtureDatabase&) = delete;

    // Runs one or more statements without parameters.
    bool exec(const QString& sql);
    // Runs one statement with positional parameters (a null QVariant binds NULL).
    bool exec(const QString& sql, const QVariantList& params);
    // Closes the connection now (SQLite then folds a write-ahead log into the file).
    void close();
    bool ok() const { return m_ok; }

private:
    sqlite3* m_db = nullptr;
    bool m_ok = true;
};

// Chromium times: microseconds since 1601-01-01 00:00:00 UTC.
constexpr qint64 kChromiumEpochOffsetMicros = 11644473600LL * 1000000LL;

QByteArray fileBytes(const QString& path);
// The entries of a folder (empty when it does not exist).
QStringList folderEntries(const QString& path);

} // namespace quorvi::testing
