#include "HistoryFixtures.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <sqlite3.h>

namespace quorvi::testing {

const char* const kChromiumHistorySchema
    = "CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR);"
      "CREATE TABLE urls(id INTEGER PRIMARY KEY AUTOINCREMENT,url LONGVARCHAR,title LONGVARCHAR,"
      "visit_count INTEGER DEFAULT 0 NOT NULL,typed_count INTEGER DEFAULT 0 NOT NULL,"
      "last_visit_time INTEGER NOT NULL,hidden INTEGER DEFAULT 0 NOT NULL);"
      "CREATE TABLE visits(id INTEGER PRIMARY KEY AUTOINCREMENT,url INTEGER NOT NULL,"
      "visit_time INTEGER NOT NULL,from_visit INTEGER,transition INTEGER DEFAULT 0 NOT NULL,"
      "segment_id INTEGER,visit_duration INTEGER DEFAULT 0 NOT NULL);"
      "CREATE INDEX urls_url_index ON urls (url);"
      "CREATE INDEX visits_url_index ON visits (url);"
      "CREATE INDEX visits_from_index ON visits (from_visit);"
      "CREATE INDEX visits_time_index ON visits (visit_time);";

const char* const kFirefoxPlacesSchema
    = "CREATE TABLE moz_origins ( id INTEGER PRIMARY KEY, prefix TEXT NOT NULL, host TEXT NOT NULL, "
      "frecency INTEGER NOT NULL, recalc_frecency INTEGER NOT NULL DEFAULT 0, alt_frecency INTEGER, "
      "recalc_alt_frecency INTEGER NOT NULL DEFAULT 0, UNIQUE (prefix, host) );"
      "CREATE TABLE moz_places (   id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, "
      "rev_host LONGVARCHAR, visit_count INTEGER DEFAULT 0, hidden INTEGER DEFAULT 0 NOT NULL, "
      "typed INTEGER DEFAULT 0 NOT NULL, frecency INTEGER DEFAULT -1 NOT NULL, last_visit_date INTEGER , "
      "guid TEXT, foreign_count INTEGER DEFAULT 0 NOT NULL, url_hash INTEGER DEFAULT 0 NOT NULL , "
      "description TEXT, preview_image_url TEXT, site_name TEXT, origin_id INTEGER REFERENCES moz_origins(id), "
      "recalc_frecency INTEGER NOT NULL DEFAULT 0, alt_frecency INTEGER, "
      "recalc_alt_frecency INTEGER NOT NULL DEFAULT 0);"
      "CREATE TABLE moz_historyvisits (  id INTEGER PRIMARY KEY, from_visit INTEGER, place_id INTEGER, "
      "visit_date INTEGER, visit_type INTEGER, session INTEGER, source INTEGER DEFAULT 0 NOT NULL, "
      "triggeringPlaceId INTEGER);"
      "CREATE TABLE moz_bookmarks (  id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL, "
      "parent INTEGER, position INTEGER, title LONGVARCHAR, keyword_id INTEGER, folder_type TEXT, "
      "dateAdded INTEGER, lastModified INTEGER, guid TEXT, syncStatus INTEGER NOT NULL DEFAULT 0, "
      "syncChangeCounter INTEGER NOT NULL DEFAULT 1);"
      "CREATE INDEX moz_places_url_hashindex ON moz_places (url_hash);"
      "CREATE UNIQUE INDEX moz_places_guid_uniqueindex ON moz_places (guid);"
      "CREATE INDEX moz_historyvisits_placedateindex ON moz_historyvisits (place_id, visit_date);"
      "CREATE INDEX moz_historyvisits_fromindex ON moz_historyvisits (from_visit);"
      "CREATE INDEX moz_historyvisits_dateindex ON moz_historyvisits (visit_date);";

const char* const kSafariHistorySchema
    = "CREATE TABLE history_items (id INTEGER PRIMARY KEY AUTOINCREMENT,url TEXT NOT NULL UNIQUE,"
      "domain_expansion TEXT NULL,visit_count INTEGER NOT NULL,daily_visit_counts BLOB NOT NULL,"
      "weekly_visit_counts BLOB NULL,autocomplete_triggers BLOB NULL,"
      "should_recompute_derived_visit_counts INTEGER NOT NULL,visit_count_score INTEGER NOT NULL,"
      "status_code INTEGER NOT NULL DEFAULT 0);"
      "CREATE TABLE history_visits (id INTEGER PRIMARY KEY AUTOINCREMENT,"
      "history_item INTEGER NOT NULL REFERENCES history_items(id) ON DELETE CASCADE,"
      "visit_time REAL NOT NULL,title TEXT NULL,load_successful BOOLEAN NOT NULL DEFAULT 1,"
      "http_non_get BOOLEAN NOT NULL DEFAULT 0,synthesized BOOLEAN NOT NULL DEFAULT 0,"
      "redirect_source INTEGER NULL UNIQUE REFERENCES history_visits(id) ON DELETE CASCADE,"
      "redirect_destination INTEGER NULL UNIQUE REFERENCES history_visits(id) ON DELETE CASCADE,"
      "origin INTEGER NOT NULL DEFAULT 0,generation INTEGER NOT NULL DEFAULT 0,"
      "attributes INTEGER NOT NULL DEFAULT 0,score INTEGER NOT NULL DEFAULT 0);"
      "CREATE INDEX history_items__domain_expansion ON history_items (domain_expansion);"
      "CREATE INDEX history_visits__last_visit ON history_visits (history_item, visit_time DESC, synthesized ASC);"
      "CREATE INDEX history_visits__origin ON history_visits (origin, generation);";

FixtureDatabase::FixtureDatabase(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        qWarning("%s", sqlite3_errmsg(m_db));
        m_ok = false;
    }
}

FixtureDatabase::~FixtureDatabase()
{
    close();
}

void FixtureDatabase::close()
{
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool FixtureDatabase::exec(const QString& sql)
{
    char* message = nullptr;
    if (!m_db || sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        qWarning("%s", message ? message : "no database");
        sqlite3_free(message);
        m_ok = false;
    }
    return m_ok;
}

bool FixtureDatabase::exec(const QString& sql, const QVariantList& params)
{
    sqlite3_stmt* statement = nullptr;
    if (!m_db || sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
        qWarning("%s", m_db ? sqlite3_errmsg(m_db) : "no database");
        return m_ok = false;
    }
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params.at(i);
        const int index = i + 1;
        if (v.isNull())
            sqlite3_bind_null(statement, index);
        else if (v.typeId() == QMetaType::Double)
            sqlite3_bind_double(statement, index, v.toDouble());
        else if (v.typeId() == QMetaType::QString)
            sqlite3_bind_text(statement, index, v.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
        else if (v.typeId() == QMetaType::QByteArray)
            sqlite3_bind_blob(statement, index, v.toByteArray().constData(), int(v.toByteArray().size()),
                              SQLITE_TRANSIENT);
        else
            sqlite3_bind_int64(statement, index, v.toLongLong());
    }
    if (sqlite3_step(statement) != SQLITE_DONE) {
        qWarning("%s", sqlite3_errmsg(m_db));
        m_ok = false;
    }
    sqlite3_finalize(statement);
    return m_ok;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QStringList folderEntries(const QString& path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

} // namespace quorvi::testing
