#include "core/history/VisitRowReader.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <limits>
#include <optional>
#include <sqlite3.h>
#include <vector>

#include "core/platform/Console.h"

namespace quorvi {

namespace {

// Room made for the rows before the read, up to this many; larger reads grow the list as
// they go. A large reservation is address space until rows are written into it.
constexpr qint64 kReservedRowsAtMost = 1 << 20;

QString typeName(int type)
{
    switch (type) {
    case SQLITE_INTEGER: return QStringLiteral("an integer");
    case SQLITE_FLOAT: return QStringLiteral("a real number");
    case SQLITE_TEXT: return QStringLiteral("text");
    case SQLITE_BLOB: return QStringLiteral("a blob");
    default: return QStringLiteral("NULL");
    }
}

QString columnName(sqlite3_stmt* statement, int column)
{
    const char* name = sqlite3_column_name(statement, column);
    return name ? QString::fromUtf8(name) : QString::number(column);
}

QString typeError(sqlite3_stmt* statement, int column, const QString& expected)
{
    return QStringLiteral("column \"%1\" holds %2 where %3 was expected")
        .arg(columnName(statement, column), typeName(sqlite3_column_type(statement, column)), expected);
}

QString valueText(sqlite3_value* value)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return QString::fromUtf8(text, sqlite3_value_bytes(value));
}

// The texts of each URL row a read has met, converted on its first visit and shared by its
// later ones. The entries get their shared texts in one pass after the rows: copying a
// shared text writes to its count, and in one pass those writes can be fetched ahead.
class UrlTexts {
public:
    // The index of URL row `id`'s texts, and whether they are still to be set; -1 when no
    // more rows fit.
    std::pair<qint32, bool> find(qint64 id)
    {
        if (m_ids.size() >= size_t(std::numeric_limits<qint32>::max()))
            return {-1, true};
        if (2 * (m_ids.size() + 1) > m_table.size())
            grow();
        for (size_t at = bucket(id);; at = (at + 1) & (m_table.size() - 1)) {
            const qint32 k = m_table[at];
            if (k < 0) {
                m_table[at] = qint32(m_ids.size());
                m_ids.push_back(id);
                m_texts.emplace_back();
                return {m_table[at], true};
            }
            if (m_ids[size_t(k)] == id)
                return {k, false};
        }
    }
    void set(qint32 k, QString url, QString title) { m_texts[size_t(k)] = {std::move(url), std::move(title)}; }

    // The shared texts of one entry, or none when it has texts of its own.
    void mark(qint32 k) { m_byEntry.push_back(k); }
    void unmarkLast() { m_byEntry.pop_back(); }
    // Gives the entries their shared texts (the title too with `title`).
    void shareInto(QList<BrowsingEntry>& entries, bool title)
    {
        constexpr size_t kAhead = 16;
        const size_t n = std::min(m_byEntry.size(), size_t(entries.size()));
        for (size_t i = 0; i < n; ++i) {
            if (i + kAhead < n && m_byEntry[i + kAhead] >= 0) {
                Texts& later = m_texts[size_t(m_byEntry[i + kAhead])];
                __builtin_prefetch(later.url.data_ptr().d_ptr(), 1);
                if (title)
                    __builtin_prefetch(later.title.data_ptr().d_ptr(), 1);
            }
            const qint32 k = m_byEntry[i];
            if (k < 0)
                continue;
            BrowsingEntry& entry = entries[qsizetype(i)];
            entry.url = m_texts[size_t(k)].url;
            if (title)
                entry.title = m_texts[size_t(k)].title;
        }
    }

private:
    struct Texts {
        QString url;
        QString title;
    };

    size_t bucket(qint64 id) const
    {
        return size_t((quint64(id) * 0x9E3779B97F4A7C15ULL) >> 32) & (m_table.size() - 1);
    }
    void grow()
    {
        m_table.assign(std::max<size_t>(1024, m_table.size() * 2), -1);
        for (size_t k = 0; k < m_ids.size(); ++k) {
            size_t at = bucket(m_ids[k]);
            while (m_table[at] >= 0)
                at = (at + 1) & (m_table.size() - 1);
            m_table[at] = qint32(k);
        }
    }

    std::vector<qint32> m_table; // open addressing: an index into m_ids, or -1
    std::vector<qint64> m_ids;
    std::vector<Texts> m_texts;
    std::vector<qint32> m_byEntry;
};

// Reads the rows of a prepared statement into entries; false with error at the first
// row that cannot be read. With `texts`, the visits of one URL row share its texts, which
// the entries get from texts.shareInto().
bool readRows(sqlite3* db, sqlite3_stmt* statement, const VisitQuery& query, const QString& profileName,
              UrlTexts* texts, QList<BrowsingEntry>& entries, QString& error)
{
    const VisitTimeUnit unit = query.timeUnit;
    const bool titlePerUrl = query.title == VisitTitle::perUrl;
    for (;;) {
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE)
            return true;
        if (rc != SQLITE_ROW) {
            error = QString::fromUtf8(sqlite3_errmsg(db));
            return false;
        }

        // The row's values are read through sqlite3_value: one locked call per column
        // instead of one for its type and more for its content. The connection is this
        // read's own and used on this thread alone.
        sqlite3_value* const url = sqlite3_column_value(statement, 0);
        sqlite3_value* const title = sqlite3_column_value(statement, 1);
        sqlite3_value* const time = sqlite3_column_value(statement, 2);
        sqlite3_value* const count = sqlite3_column_value(statement, 3);

        // Whether the row's URL row was met before: its texts are then shared, and its
        // columns are known to hold text.
        qint32 shared = -1;
        bool seen = false;
        if (texts) {
            sqlite3_value* const id = sqlite3_column_value(statement, 4);
            if (sqlite3_value_type(id) == SQLITE_INTEGER) {
                const auto [k, isNew] = texts->find(sqlite3_value_int64(id));
                shared = k;
                seen = !isNew;
            }
        }

        // Filled in place; a row that cannot be read is taken off again.
        BrowsingEntry& entry = entries.emplaceBack();
        entry.profileName = profileName;
        if (texts)
            texts->mark(shared);
        auto fail = [&](int column, const QString& expected) {
            error = typeError(statement, column, expected);
            entries.removeLast();
            if (texts)
                texts->unmarkLast();
            return false;
        };

        QString urlText;
        if (!seen) {
            if (sqlite3_value_type(url) != SQLITE_TEXT) {
                return fail(0, QStringLiteral("text"));
            }
            urlText = valueText(url);
        }
        QString titleText;
        if (!seen || !titlePerUrl) {
            switch (sqlite3_value_type(title)) {
            case SQLITE_TEXT: titleText = valueText(title); break;
            case SQLITE_NULL: break; // a page without a title
            default: return fail(1, QStringLiteral("text"));
            }
        }
        if (shared < 0) {
            entry.url = std::move(urlText);
            entry.title = std::move(titleText);
        } else {
            if (!seen)
                texts->set(shared, std::move(urlText), titlePerUrl ? titleText : QString());
            if (!titlePerUrl)
                entry.title = std::move(titleText);
        }

        const int timeType = sqlite3_value_type(time);
        switch (unit) {
        case VisitTimeUnit::chromiumMicros:
        case VisitTimeUnit::unixMicros: {
            if (timeType != SQLITE_INTEGER) {
                return fail(2, QStringLiteral("an integer"));
            }
            const qint64 micros = sqlite3_value_int64(time);
            entry.visitTime = unit == VisitTimeUnit::chromiumMicros ? Timestamp::fromWebKitMicros(micros)
                                                                    : Timestamp::fromUnixMicros(micros);
            break;
        }
        case VisitTimeUnit::referenceSeconds:
            if (timeType != SQLITE_FLOAT && timeType != SQLITE_INTEGER) {
                return fail(2, QStringLiteral("a number"));
            }
            entry.visitTime = Timestamp::fromReferenceSeconds(sqlite3_value_double(time));
            break;
        }

        if (sqlite3_value_type(count) != SQLITE_INTEGER) {
            return fail(3, QStringLiteral("an integer"));
        }
        entry.visitCount = sqlite3_value_int64(count);
    }
}

// Whether the URL table's "id" is its one key column of type INTEGER, so that no two of
// its rows hold the same integer id. Otherwise visits are read without sharing texts.
bool urlIdIsKey(sqlite3* db, const VisitQuery& query)
{
    sqlite3_stmt* statement = nullptr;
    const char* sql = "SELECT count(*) = 1 AND coalesce(sum(name = 'id' COLLATE NOCASE AND upper(type) = 'INTEGER'), 0)"
                      " FROM pragma_table_info(?1, 'main') WHERE pk > 0";
    const bool key = query.tables[0] && sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_bind_text(statement, 1, query.tables[0], -1, SQLITE_STATIC) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int(statement, 0) == 1;
    sqlite3_finalize(statement);
    return key;
}

// Whether every table the query reads is a real table: a view or a virtual table in its
// place could run any query at all.
bool tablesAreReal(sqlite3* db, const VisitQuery& query, QString& error)
{
    for (const char* table : query.tables) {
        if (!table)
            continue;
        sqlite3_stmt* statement = nullptr;
        const char* sql = "SELECT type, coalesce(sql, '') FROM main.sqlite_master WHERE name = ?1 COLLATE NOCASE";
        bool real = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_bind_text(statement, 1, table, -1, SQLITE_STATIC) == SQLITE_OK;
        int rows = 0;
        while (real && sqlite3_step(statement) == SQLITE_ROW) {
            ++rows;
            const QByteArray type(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
            const QByteArray definition
                = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1))).simplified().toUpper();
            real = type == "table" && !definition.startsWith("CREATE VIRTUAL");
        }
        sqlite3_finalize(statement);
        if (!real || rows != 1) {
            error = QStringLiteral("\"%1\" is not a table of the history database").arg(QString::fromUtf8(table));
            return false;
        }
    }
    return true;
}

int stopWhenLate(void* deadline)
{
    return static_cast<QDeadlineTimer*>(deadline)->hasExpired() ? 1 : 0;
}

bool runBoundedQuery(sqlite3* db, const VisitQuery& query, const QString& profileName, qint64 limit, qint64 offset,
                     QList<BrowsingEntry>& entries, QString& error)
{
    if (!tablesAreReal(db, query, error))
        return false;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, query.sql, -1, &statement, nullptr) != SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(statement);
        return false;
    }
    bool ok
        = sqlite3_bind_int64(statement, 1, limit) == SQLITE_OK && sqlite3_bind_int64(statement, 2, offset) == SQLITE_OK;
    if (!ok)
        error = QString::fromUtf8(sqlite3_errmsg(db));
    else
        entries.reserve(qsizetype(std::clamp<qint64>(limit, 0, kReservedRowsAtMost)));
    if (ok) {
        std::optional<UrlTexts> texts;
        if (urlIdIsKey(db, query))
            texts.emplace();
        ok = readRows(db, statement, query, profileName, texts ? &*texts : nullptr, entries, error);
        if (texts)
            texts->shareInto(entries, query.title == VisitTitle::perUrl);
    }
    sqlite3_finalize(statement);
    return ok;
}

bool runQuery(sqlite3* db, const VisitQuery& query, const QString& profileName, qint64 limit, qint64 offset,
              QList<BrowsingEntry>& entries, QString& error)
{
    const VisitReadLimits limits = visitReadLimits();
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, limits.maxValueBytes);
    QDeadlineTimer deadline(limits.timeLimitMs);
    sqlite3_progress_handler(db, 1000, stopWhenLate, &deadline);
    const bool ok = runBoundedQuery(db, query, profileName, limit, offset, entries, error);
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    if (!ok && deadline.hasExpired())
        error = QStringLiteral("the read took longer than %1 ms and was stopped").arg(limits.timeLimitMs);
    return ok;
}

} // namespace

VisitReadLimits& visitReadLimits()
{
    static VisitReadLimits limits;
    return limits;
}

HistoryReadResult readVisitRows(const QString& databaseFile, const VisitQuery& query, const QString& profileName,
                                qint64 limit, qint64 offset)
{
    QList<BrowsingEntry> entries;
    QString error;
    HistoryDatabaseCopy copy;
    bool ok = copy.open(databaseFile, query.companions, &error);
    if (ok)
        ok = runQuery(copy.database(), query, profileName, limit, offset, entries, error);
    QString removalError;
    const bool removed = copy.release(&removalError);
    // One line per read: the first failure, or a failed removal after a good read.
    if (!ok)
        platform::printLine(
            QStringLiteral("Error reading detailed history for profile %1: %2").arg(profileName, error));
    else if (!removed)
        platform::printLine(
            QStringLiteral("Error reading detailed history for profile %1: %2").arg(profileName, removalError));
    if (ok)
        error.clear();
    else if (error.isEmpty())
        error = QStringLiteral("unknown error");
    return {std::move(entries), std::move(error)};
}

} // namespace quorvi
