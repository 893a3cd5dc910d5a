#include "core/platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <atomic>

namespace quorvi::platform {

namespace {
std::atomic<UserDefaults*> g_standard{nullptr};

// Values are tagged with their kind so a read can tell an integer from a text even in
// file formats that keep everything as text.
const QString kDatePrefix = QStringLiteral("date:");
} // namespace

UserDefaults::UserDefaults()
    : m_settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             QStringLiteral("Quorvi"), QStringLiteral("Quorvi")))
{
}

UserDefaults::UserDefaults(const QString& iniFilePath)
    : m_settings(std::make_unique<QSettings>(iniFilePath, QSettings::IniFormat))
{
}

UserDefaults::~UserDefaults() = default;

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
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        if (s == QLatin1String("true"))
            return true;
        if (s == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

std::optional<qint64> UserDefaults::integerValue(const QString& key) const
{
    const QVariant v = m_settings->value(key);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toLongLong();
    case QMetaType::QString: {
        bool ok = false;
        const qint64 n = v.toString().toLongLong(&ok);
        if (ok)
            return n;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> UserDefaults::doubleValue(const QString& key) const
{
    const QVariant v = m_settings->value(key);
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return v.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        const double d = v.toString().toDouble(&ok);
        if (ok)
            return d;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<Timestamp> UserDefaults::dateValue(const QString& key) const
{
    const QVariant v = m_settings->value(key);
    if (v.typeId() == QMetaType::QDateTime && v.toDateTime().isValid())
        return Timestamp::fromDateTime(v.toDateTime());
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        if (s.startsWith(kDatePrefix)) {
            bool ok = false;
            const qint64 micros = s.mid(kDatePrefix.size()).toLongLong(&ok);
            if (ok)
                return Timestamp::fromUnixMicros(micros);
        }
    }
    return std::nullopt;
}

std::optional<QString> UserDefaults::stringValue(const QString& key) const
{
    const QVariant v = m_settings->value(key);
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return std::nullopt;
}

void UserDefaults::setBool(const QString& key, bool value)
{
    m_settings->setValue(key, value);
}

void UserDefaults::setInteger(const QString& key, qint64 value)
{
    m_settings->setValue(key, value);
}

void UserDefaults::setDouble(const QString& key, double value)
{
    m_settings->setValue(key, value);
}

void UserDefaults::setDate(const QString& key, Timestamp value)
{
    // Kept as microseconds since 1970 so the exact instant survives.
    m_settings->setValue(key, kDatePrefix + QString::number(value.unixMicros()));
}

void UserDefaults::setString(const QString& key, const QString& value)
{
    m_settings->setValue(key, value);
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
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(value) != value.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void UserDefaults::sync()
{
    m_settings->sync();
}

QString UserDefaults::fileName() const
{
    return m_settings->fileName();
}

} // namespace quorvi::platform
