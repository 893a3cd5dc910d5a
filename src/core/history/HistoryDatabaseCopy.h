#pragma once

#include <QString>

struct sqlite3;

namespace quorvi {

// A private, read-only copy of a browser's history database. The browser's own files are
// only ever read: the database is copied into a new folder only the user can enter (0700)
// below platform::Folders::temporary() (named after the process, so a later run can tell
// the folders of killed processes), as "<UUID>_History" readable by the user alone
// (0600), and SQLite opens that copy read-only. release() (or the destructor) closes the
// database and removes the copy together with its folder.
class HistoryDatabaseCopy {
public:
    // Whether the write-ahead log beside the database ("<file>-wal") is copied with it.
    // Databases kept in WAL mode hold their newest changes there.
    enum class Companions {
        none,
        writeAheadLog
    };

    // The flags every copy is opened with: read-only, URI file names, serialized.
    static constexpr int kOpenFlags = 0x00000001 | 0x00000040 | 0x00010000;

    HistoryDatabaseCopy() = default;
    ~HistoryDatabaseCopy();
    HistoryDatabaseCopy(const HistoryDatabaseCopy&) = delete;
    HistoryDatabaseCopy& operator=(const HistoryDatabaseCopy&) = delete;

    // Copies sourcePath and opens the copy. On failure error says why; whatever was made
    // is left for release() to remove.
    bool open(const QString& sourcePath, Companions companions, QString* error);

    sqlite3* database() const { return m_db; }
    // The copied database file; empty until a copy was made.
    QString copyPath() const { return m_copyPath; }
    // The private folder holding the copy; empty until it was made.
    QString folder() const { return m_folder; }

    // Closes the database and removes the copy and its folder. False, with the reason in
    // error, when something could not be removed.
    bool release(QString* error = nullptr);

    // Removes the private folders (and the copies in them) that earlier runs of the program
    // left behind when they were killed: only this user's folders of this kind whose process
    // no longer runs. Returns how many folders were removed.
    static int removeLeftovers();

private:
    QString m_folder;
    QString m_copyPath;
    sqlite3* m_db = nullptr;
};

} // namespace quorvi
