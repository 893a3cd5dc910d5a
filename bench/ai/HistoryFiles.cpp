/*
 * Writes a SQLite file in the Chromium history tables. The constructor opens it, creates the
 * tables, begins one transaction and prepares the two inserts; the add methods bind and run those
 * inserts, and finish commits. Every step stores its outcome in m_ok, and once m_ok is false the
 * later steps do nothing, so callers check ok() or finish() rather than each add.
 */
#include "HistoryFiles.h"

#include <QFile>
#include <cstdio>
#include <sqlite3.h>

#include "HistoryFixtures.h"

namespace quorvi::bench {

namespace {

bool succeeded(int rc)
{
    // Stepping an INSERT returns SQLITE_DONE and a query with rows returns SQLITE_ROW, so both
    // count as success alongside SQLITE_OK.
    return rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW;
}

} // namespace

ChromiumHistoryWriter::ChromiumHistoryWriter(const QString& path)
{
    // The chain stops at the first failing call, so m_ok is true only if every step up to
    // preparing both inserts worked.
    m_ok = succeeded(sqlite3_open(QFile::encodeName(path).constData(), &m_db))
        && succeeded(sqlite3_exec(m_db, testing::kChromiumHistorySchema, nullptr, nullptr, nullptr))
        && succeeded(sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr))
        && succeeded(sqlite3_prepare_v2(m_db,
                                        "INSERT INTO visits(url, visit_time, transition, visit_duration)"
                                        " VALUES(?, ?, ?, ?)",
                                        -1, &m_visit, nullptr))
        && succeeded(sqlite3_prepare_v2(m_db,
                                        "INSERT INTO urls(id, url, title, visit_count, typed_count,"
                                        " last_visit_time) VALUES(?, ?, ?, ?, ?, ?)",
                                        -1, &m_url, nullptr));
}

ChromiumHistoryWriter::~ChromiumHistoryWriter()
{
    // SQLite ignores finalizing or closing a null pointer, so this also holds after a constructor
    // that stopped early. Closing with the transaction uncommitted rolls it back.
    sqlite3_finalize(m_visit);
    sqlite3_finalize(m_url);
    sqlite3_close(m_db);
}

bool ChromiumHistoryWriter::step(sqlite3_stmt* statement)
{
    const bool done = succeeded(sqlite3_step(statement));
    // Resetting lets the same prepared statement run for the next row. Each add binds every
    // parameter again, so no binding carries over between rows.
    sqlite3_reset(statement);
    return done;
}

void ChromiumHistoryWriter::addVisit(qint64 url, qint64 time, qint64 transition, qint64 duration)
{
    if (!m_ok)
        return;
    sqlite3_bind_int64(m_visit, 1, url);
    sqlite3_bind_int64(m_visit, 2, time);
    sqlite3_bind_int64(m_visit, 3, transition);
    sqlite3_bind_int64(m_visit, 4, duration);
    m_ok = step(m_visit);
}

void ChromiumHistoryWriter::addUrl(qint64 id, const QByteArray& url, const QByteArray& title, qint64 visitCount,
                                   qint64 lastVisit)
{
    if (!m_ok)
        return;
    sqlite3_bind_int64(m_url, 1, id);
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the QByteArrays need not outlive the call.
    // The explicit size means no terminator is needed.
    sqlite3_bind_text(m_url, 2, url.constData(), int(url.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(m_url, 3, title.constData(), int(title.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(m_url, 4, visitCount);
    // typed_count is always written as 0.
    sqlite3_bind_int64(m_url, 5, 0);
    sqlite3_bind_int64(m_url, 6, lastVisit);
    m_ok = step(m_url);
}

bool ChromiumHistoryWriter::finish()
{
    // COMMIT runs only when every earlier step worked.
    m_ok = m_ok && succeeded(sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr));
    if (!m_ok)
        std::fprintf(stderr, "writing the History file failed: %s\n", sqlite3_errmsg(m_db));
    return m_ok;
}

} // namespace quorvi::bench
