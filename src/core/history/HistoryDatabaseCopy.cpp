#include "core/history/HistoryDatabaseCopy.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/history/DirectoryListing.h"
#include "core/models/HistoryEntry.h"
#include "core/platform/DurableFiles.h"
#include "core/platform/Folders.h"

static_assert(quorvi::HistoryDatabaseCopy::kOpenFlags
              == (SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX));
static_assert(quorvi::HistoryDatabaseCopy::kOpenFlags == 0x10041);

namespace quorvi {

namespace {

const QString kFolderPrefix = QStringLiteral("quorvi-copy-");

// Removes the files in a private copy folder, then the folder.
bool removeFolder(const QString& folder, QStringList& failures)
{
    const qsizetype before = failures.size();
    QString listError;
    if (const auto names = listDirectory(folder, &listError)) {
        for (const QString& name : *names) {
            const QString path = folder + QLatin1Char('/') + name;
            if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
                failures << QStringLiteral("cannot remove \"%1\": %2").arg(path, platform::systemReason(errno));
        }
    } else {
        failures << listError;
    }
    if (::rmdir(QFile::encodeName(folder).constData()) != 0 && errno != ENOENT)
        failures << QStringLiteral("cannot remove \"%1\": %2").arg(folder, platform::systemReason(errno));
    return failures.size() == before;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    // Closes now, reporting the result.
    int close()
    {
        const int rc = ::close(m_fd);
        m_fd = -1;
        return rc;
    }

private:
    int m_fd;
};

// Copies source to a new file at target that only the user may read and write. Never
// writes to source; never replaces or follows an existing target.
bool copyPrivately(const QString& source, const QString& target, QString* error, int* errorCode = nullptr)
{
    auto fail = [&](const QString& what, int code) {
        if (errorCode)
            *errorCode = code;
        *error = what + QStringLiteral(": ") + platform::systemReason(code);
        return false;
    };

    // Opened without blocking, so a FIFO or a device in the file's place cannot hold the
    // read up; anything but a regular file is refused before a byte is read.
    FileDescriptor in(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (in.get() < 0)
        return fail(QStringLiteral("cannot open \"%1\"").arg(source), errno);
    struct stat info { };
    if (::fstat(in.get(), &info) != 0)
        return fail(QStringLiteral("cannot read \"%1\"").arg(source), errno);
    if (!S_ISREG(info.st_mode)) {
        if (errorCode)
            *errorCode = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        *error = QStringLiteral("cannot copy \"%1\": not a regular file").arg(source);
        return false;
    }
    const int flags = ::fcntl(in.get(), F_GETFL);
    if (flags < 0 || ::fcntl(in.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return fail(QStringLiteral("cannot read \"%1\"").arg(source), errno);

    FileDescriptor out(::open(QFile::encodeName(target).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (out.get() < 0)
        return fail(QStringLiteral("cannot create \"%1\"").arg(target), errno);

    bool copied = false;
#ifdef __linux__
    // In-kernel copy where the file system offers it; falls back to reading and writing.
    for (;;) {
        const ssize_t n = ::copy_file_range(in.get(), nullptr, out.get(), nullptr, size_t(1) << 30, 0);
        if (n > 0)
            continue;
        if (n == 0) {
            copied = true;
            break;
        }
        if (errno == EINTR)
            continue;
        if (errno == ENOSYS || errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP || errno == EPERM)
            break; // not offered here: copy the rest by hand
        return fail(QStringLiteral("cannot copy \"%1\"").arg(source), errno);
    }
#endif
    if (!copied) {
        static constexpr size_t kBufferSize = 1 << 20;
        std::unique_ptr<char[]> buffer(new char[kBufferSize]);
        for (;;) {
            const ssize_t n = ::read(in.get(), buffer.get(), kBufferSize);
            if (n == 0)
                break;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return fail(QStringLiteral("cannot read \"%1\"").arg(source), errno);
            }
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = ::write(out.get(), buffer.get() + done, size_t(n - done));
                if (w < 0) {
                    if (errno == EINTR)
                        continue;
                    return fail(QStringLiteral("cannot write \"%1\"").arg(target), errno);
                }
                done += w;
            }
        }
    }
    if (out.close() != 0)
        return fail(QStringLiteral("cannot write \"%1\"").arg(target), errno);
    return true;
}

} // namespace

HistoryDatabaseCopy::~HistoryDatabaseCopy()
{
    release();
}

bool HistoryDatabaseCopy::open(const QString& sourcePath, Companions companions, QString* error)
{
    QString ignored;
    QString& why = error ? *error : ignored;

    QByteArray folderTemplate = QFile::encodeName(platform::Folders::temporary() + QLatin1Char('/') + kFolderPrefix
                                                  + QString::number(::getpid()) + QStringLiteral("-XXXXXX"));
    // mkdtemp makes the folder with mode 0700.
    if (!::mkdtemp(folderTemplate.data())) {
        why = QStringLiteral("cannot create a private temporary folder in \"%1\": %2")
                  .arg(platform::Folders::temporary(), platform::systemReason(errno));
        return false;
    }
    m_folder = QFile::decodeName(folderTemplate);

    const QString target = m_folder + QLatin1Char('/') + uuidText(newUuid()) + QStringLiteral("_History");
    if (!copyPrivately(sourcePath, target, &why))
        return false;
    m_copyPath = target;

    if (companions == Companions::writeAheadLog) {
        const QString wal = sourcePath + QStringLiteral("-wal");
        int code = 0;
        QString walError;
        // The log may vanish between looking and copying when the browser checkpoints;
        // the main file then holds everything.
        if (pathExists(wal) && !copyPrivately(wal, target + QStringLiteral("-wal"), &walError, &code)
            && code != ENOENT) {
            why = walError;
            return false;
        }
    }

    const int rc = sqlite3_open_v2(QFile::encodeName(m_copyPath).constData(), &m_db, kOpenFlags, nullptr);
    if (rc != SQLITE_OK) {
        why = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        return false;
    }
    // The file comes from outside: nothing in its schema is trusted to run functions with
    // side effects, and the connection refuses what could damage a database.
    int applied = 0;
    if (sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, &applied) != SQLITE_OK || applied != 1
        || sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &applied) != SQLITE_OK || applied != 0) {
        why = QStringLiteral("cannot configure the database connection safely");
        return false;
    }
    return true;
}

bool HistoryDatabaseCopy::release(QString* error)
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    if (m_folder.isEmpty())
        return true;

    QStringList failures;
    // The folder is ours alone: everything in it is the copy or a file SQLite made beside it.
    removeFolder(m_folder, failures);

    m_folder.clear();
    m_copyPath.clear();
    if (failures.isEmpty())
        return true;
    if (error)
        *error = failures.join(QStringLiteral("; "));
    return false;
}

int HistoryDatabaseCopy::removeLeftovers()
{
    const QString temporary = platform::Folders::temporary();
    const auto names = listDirectory(temporary, nullptr);
    if (!names)
        return 0;
    int removed = 0;
    for (const QString& name : *names) {
        if (!name.startsWith(kFolderPrefix))
            continue;
        bool ok = false;
        const qint64 pid = name.mid(kFolderPrefix.size()).section(QLatin1Char('-'), 0, 0).toLongLong(&ok);
        if (!ok || pid <= 0 || pid == ::getpid() || pid > std::numeric_limits<pid_t>::max())
            continue;
        // Still running (or not ours to ask about): leave it.
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        const QString folder = temporary + QLatin1Char('/') + name;
        struct stat info { };
        if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode)
            || info.st_uid != ::getuid())
            continue;
        QStringList failures;
        if (removeFolder(folder, failures))
            ++removed;
    }
    return removed;
}

} // namespace quorvi
