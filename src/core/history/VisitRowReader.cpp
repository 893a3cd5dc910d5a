#include "core/history/VisitRowReader.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <sqlite3.h>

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

// Reads the rows of a prepared statement into entries; false with error at the first
// row that cannot be read.
bool readRows(sqlite3* db, sqlite3_stmt* statement, VisitTimeUnit unit, const QString& profileName,
              QList<BrowsingEntry>& entries, QString& error)
{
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

        // Filled in place; a row that cannot be read is taken off again.
        BrowsingEntry& entry = entries.emplaceBack();
        entry.profileName = profileName;
        auto fail = [&](int column, const QString& expected) {
            error = typeError(statement, column, expected);
            entries.removeLast();
            return false;
        };

        if (sqlite3_value_type(url) != SQLITE_TEXT) {
            return fail(0, QStringLiteral("text"));
        }
        entry.url = valueText(url);

        switch (sqlite3_value_type(title)) {
        case SQLITE_TEXT: entry.title = valueText(title); break;
        case SQLITE_NULL: break; // a page without a title
        default: return fail(1, QStringLiteral("text"));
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
    if (ok)
        ok = readRows(db, statement, query.timeUnit, profileName, entries, error);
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
