#include "core/platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "core/platform/DurableFiles.h"
#include "core/platform/SettingsFormat.h"

namespace quorvi::platform {

namespace {
std::atomic<UserDefaults*> g_standard{nullptr};

// Values other than texts are stored as texts tagged with their kind ("int:100",
// "bool:true", "date:<microseconds>"), because the settings file keeps every value as
// text: untagged, an integer and the text of its digits would read back alike after a
// restart. A text that itself begins like a tag is stored behind the text tag, so every
// stored value has exactly one kind.
const QString kBoolPrefix = QStringLiteral("bool:");
const QString kIntegerPrefix = QStringLiteral("int:");
const QString kDoublePrefix = QStringLiteral("double:");
const QString kDatePrefix = QStringLiteral("date:");
const QString kTextPrefix = QStringLiteral("text:");

bool hasTag(const QString& stored)
{
    for (const QString* prefix : {&kBoolPrefix, &kIntegerPrefix, &kDoublePrefix, &kDatePrefix, &kTextPrefix}) {
        if (stored.startsWith(*prefix))
            return true;
    }
    return false;
}

// The tagged payload of a stored text, when the text carries that tag.
std::optional<QString> payload(const QVariant& v, const QString& prefix)
{
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString s = v.toString();
    if (!s.startsWith(prefix))
        return std::nullopt;
    return s.mid(prefix.size());
}

std::optional<qint64> storedInteger(const QVariant& v)
{
    // A value typed by the store itself (a native settings format keeps kinds).
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt: return v.toLongLong();
    default: break;
    }
    if (const auto text = payload(v, kIntegerPrefix)) {
        bool ok = false;
        const qint64 n = text->toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}
// The settings and data values hold the user's history: only the user may read them. A
// missing folder is made private (its parents as usual); files are created private.
void makePrivateFolder(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return;
    QDir().mkpath(QFileInfo(folder).absolutePath());
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
}

// Creates the settings file empty and private when it is missing; later writes replace it
// keeping its permissions.
void createPrivateFile(const QString& path)
{
    makePrivateFolder(QFileInfo(path).absolutePath());
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}
} // namespace

// The settings file is INI text, as QSettings writes it, in a format that writes it only
// whole (see SettingsFormat.h); on macOS the system's own store keeps the settings.
UserDefaults::UserDefaults()
    : m_open([] {
#if defined(Q_OS_DARWIN)
        return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorvi"),
                                           QStringLiteral("Quorvi"));
#else
        return std::make_unique<QSettings>(settingsformat::format(), QSettings::UserScope, QStringLiteral("Quorvi"),
                                           QStringLiteral("Quorvi"));
#endif
    })
    , m_settings(m_open())
{
    start();
}

UserDefaults::UserDefaults(const QString& iniFilePath)
    : m_open([iniFilePath] { return std::make_unique<QSettings>(iniFilePath, settingsformat::format()); })
    , m_settings(m_open())
{
    start();
}

UserDefaults::~UserDefaults() = default;

void UserDefaults::start()
{
    createPrivateFile(m_settings->fileName());
    m_settings->installEventFilter(this);
    // A settings object writes its pending changes when it goes, but not those of a write
    // that failed: once it has told of the failure it holds them as written. They are
    // written at quit, when no later write took them.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            if (m_changesKept)
                sync();
        });
}

bool UserDefaults::eventFilter(QObject* watched, QEvent* event)
{
    // The settings object writes the changes set since the last write on a later turn of
    // the event loop; that write is made through sync(), so its outcome is known as any
    // other's and the changes of a write that failed go with it.
    if (watched == m_settings.get() && event->type() == QEvent::UpdateRequest) {
        m_writingOnRequest = true;
        sync();
        m_writingOnRequest = false;
        return true;
    }
    return QObject::eventFilter(watched, event);
}

UserDefaults& UserDefaults::standard()
{
    if (UserDefaults* d = g_standard.load())
        return *d;
    static UserDefaults defaults;
    return defaults;
}

void UserDefaults::setStandard(UserDefaults* defaults)
{
    g_standard.store(defaults);
}

bool UserDefaults::contains(const QString& key) const
{
    return m_settings->contains(key) || QFileInfo::exists(dataFilePath(key));
}

void UserDefaults::remove(const QString& key)
{
    m_settings->remove(key);
    QFile::remove(dataFilePath(key));
}

QVariant UserDefaults::value(const QString& key) const
{
    return m_settings->value(key);
}

std::optional<bool> UserDefaults::boolValue(const QString& key) const
{
    const QVariant v = m_settings->value(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (const auto text = payload(v, kBoolPrefix)) {
        if (*text == QLatin1String("true"))
            return true;
        if (*text == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

std::optional<qint64> UserDefaults::integerValue(const QString& key) const
{
    return storedInteger(m_settings->value(key));
}

std::optional<double> UserDefaults::doubleValue(const QString& key) const
{
    // A number: a stored double, or a stored integer taken as one.
    const QVariant v = m_settings->value(key);
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return v.toDouble();
    if (const auto text = payload(v, kDoublePrefix)) {
        bool ok = false;
        const double d = text->toDouble(&ok);
        if (ok)
            return d;
        return std::nullopt;
    }
    if (const auto n = storedInteger(v))
        return double(*n);
    return std::nullopt;
}

std::optional<Timestamp> UserDefaults::dateValue(const QString& key) const
{
    const QVariant v = m_settings->value(key);
    if (v.typeId() == QMetaType::QDateTime && v.toDateTime().isValid())
        return Timestamp::fromDateTime(v.toDateTime());
    if (const auto text = payload(v, kDatePrefix)) {
        bool ok = false;
        const qint64 micros = text->toLongLong(&ok);
        if (ok)
            return Timestamp::fromUnixMicros(micros);
    }
    return std::nullopt;
}

std::optional<QString> UserDefaults::stringValue(const QString& key) const
{
    const QVariant v = m_settings->value(key);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString s = v.toString();
    if (s.startsWith(kTextPrefix))
        return s.mid(kTextPrefix.size());
    if (hasTag(s))
        return std::nullopt; // a value of another kind
    return s;
}

void UserDefaults::setBool(const QString& key, bool value)
{
    m_settings->setValue(key, kBoolPrefix + (value ? QStringLiteral("true") : QStringLiteral("false")));
}

void UserDefaults::setInteger(const QString& key, qint64 value)
{
    m_settings->setValue(key, kIntegerPrefix + QString::number(value));
}

void UserDefaults::setDouble(const QString& key, double value)
{
    // Enough digits that the same double reads back.
    m_settings->setValue(key, kDoublePrefix + QString::number(value, 'g', 17));
}

void UserDefaults::setDate(const QString& key, Timestamp value)
{
    // Kept as microseconds since 1970 so the exact instant survives.
    m_settings->setValue(key, kDatePrefix + QString::number(value.unixMicros()));
}

void UserDefaults::setString(const QString& key, const QString& value)
{
    m_settings->setValue(key, hasTag(value) ? kTextPrefix + value : value);
}

QString UserDefaults::dataFilePath(const QString& key) const
{
    // <folder>/<settings file name without suffix>.data/<key>; characters outside a safe
    // set are percent-encoded so a key never names another folder.
    const QFileInfo settingsFile(m_settings->fileName());
    QString name;
    for (QChar c : key) {
        const ushort u = c.unicode();
        const bool safe = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_'
            || u == '-' || (u == '.' && !name.isEmpty());
        if (safe)
            name += c;
        else
            name += QString::fromLatin1(QString(c).toUtf8().toPercentEncoding("", ".~"));
    }
    if (name.isEmpty())
        name = QStringLiteral("%00");
    return settingsFile.absolutePath() + QLatin1Char('/') + settingsFile.completeBaseName() + QStringLiteral(".data/")
        + name;
}

std::optional<QByteArray> UserDefaults::dataValue(const QString& key) const
{
    QFile file(dataFilePath(key));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

bool UserDefaults::setDataValue(const QString& key, const QByteArray& value)
{
    const QString path = dataFilePath(key);
    makePrivateFolder(QFileInfo(path).absolutePath());
    // Private to the user, written beside the old value and renamed into its place.
    return replaceAtomically(
               path, [&value](int fd) { return writeAll(fd, value.constData(), size_t(value.size())); }, 0600)
        == 0;
}

namespace {
// Why a write of `path` fails, found by trying its steps: the file opened for writing, then a
// new file made beside it and a block written to it (removed again). 0 when all of it works.
int writeFailureOf(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    const int existing = ::open(encoded.constData(), O_WRONLY | O_CLOEXEC);
    if (existing >= 0)
        ::close(existing);
    else if (errno != ENOENT)
        return errno;
    const QByteArray probe = temporaryFileName(encoded, 0);
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    static const char block[4096] = {};
    const int error = writeAll(fd, block, sizeof block) ? 0 : errno;
    ::close(fd);
    ::unlink(probe.constData());
    return error;
}
} // namespace

bool UserDefaults::sync()
{
    // A write that failed left the file as it was (the format writes only whole files) and
    // keeps the changes for the next one.
    settingsformat::takeWriteError();
    errno = 0;
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError) {
        // This write or an earlier one failed: QSettings keeps an object's first error for
        // the object's whole life. The changes not yet written are kept per file, shared by
        // every object on it, so a new object takes them over without an error and tries
        // them once more (as it opens the file, or at its sync). Its status tells of that
        // write alone, and it replaces this one for the writes that follow.
        settingsformat::takeWriteError();
        errno = 0;
        std::unique_ptr<QSettings> fresh = m_open();
        if (fresh->status() == QSettings::NoError)
            fresh->sync();
        fresh->installEventFilter(this);
        std::unique_ptr<QSettings> old = std::exchange(m_settings, std::move(fresh));
        if (m_writingOnRequest)
            old.release()->deleteLater(); // it is handling the request still
    }
    if (m_settings->status() == QSettings::NoError) {
        m_syncFailureReason.clear();
        m_changesKept = false;
        Q_EMIT writeEnded(true);
        return true;
    }
    // The format's own part of the write knows its reason. One that failed before it (the
    // lock file, the new file's creation) is found by trying those steps again: errno no
    // longer tells, as QSettings looks for other settings files after the failure.
    int error = settingsformat::takeWriteError();
    if (error == 0)
        error = writeFailureOf(m_settings->fileName());
    m_syncFailureReason = error != 0 ? systemReason(error) : QString();
    m_changesKept = true;
    Q_EMIT writeEnded(false);
    return false;
}

QString UserDefaults::fileName() const
{
    return m_settings->fileName();
}

QStringList UserDefaults::writeFolders() const
{
    return {QFileInfo(fileName()).absolutePath(), QFileInfo(dataFilePath(QStringLiteral("x"))).absolutePath()};
}

} // namespace quorvi::platform
