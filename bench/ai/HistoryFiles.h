#pragma once

// A History file in Chromium's own tables, as the AI benchmarks' users have them: rows added
// one by one in a single transaction, which finish() commits.

#include <QByteArray>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace quorvi::bench {

class ChromiumHistoryWriter {
public:
    explicit ChromiumHistoryWriter(const QString& path);
    ~ChromiumHistoryWriter();
    ChromiumHistoryWriter(const ChromiumHistoryWriter&) = delete;
    ChromiumHistoryWriter& operator=(const ChromiumHistoryWriter&) = delete;

    // Each does nothing once a step has failed.
    void addVisit(qint64 url, qint64 time, qint64 transition, qint64 duration);
    void addUrl(qint64 id, const QByteArray& url, const QByteArray& title, qint64 visitCount, qint64 lastVisit);

    bool ok() const { return m_ok; }
    // Commits the rows; false (with the reason printed) when any step failed.
    bool finish();

private:
    bool step(sqlite3_stmt* statement);

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_visit = nullptr;
    sqlite3_stmt* m_url = nullptr;
    bool m_ok = false;
};

} // namespace quorvi::bench
