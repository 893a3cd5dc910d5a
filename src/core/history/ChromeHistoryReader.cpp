#include "core/history/ChromeHistoryReader.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/history/DirectoryListing.h"
#include "core/history/VisitRowReader.h"

namespace quorvi {

namespace {

const QString kProfilePrefix = QStringLiteral("Profile ");
constexpr qint64 kMaxPreferencesBytes = 64LL * 1024 * 1024;

const VisitQuery kChromiumVisits = {
    "SELECT urls.url, urls.title, visits.visit_time, urls.visit_count, urls.id"
    " FROM urls INNER JOIN visits ON urls.id = visits.url"
    " ORDER BY visits.visit_time DESC LIMIT ?1 OFFSET ?2",
    VisitTimeUnit::chromiumMicros,
    VisitTitle::perUrl,
    HistoryDatabaseCopy::Companions::none, // Chromium keeps a rollback journal, not a log
    {"urls", "visits"},
};

std::optional<QString> nonEmptyText(const QJsonValue& value)
{
    if (value.isString() && !value.toString().isEmpty())
        return value.toString();
    return std::nullopt;
}

} // namespace

std::optional<QString> profileNameFromPreferences(const QByteArray& preferences)
{
    const QJsonDocument document = QJsonDocument::fromJson(preferences);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject top = document.object();

    const QJsonValue profile = top.value(QStringLiteral("profile"));
    if (profile.isObject()) {
        const QJsonObject p = profile.toObject();
        const QJsonValue name = p.value(QStringLiteral("name"));
        if (name.isString() && !name.toString().isEmpty() && name.toString() != QLatin1String("Person 1"))
            return name.toString();
        if (auto local = nonEmptyText(p.value(QStringLiteral("local_profile_name"))))
            return local;
        if (auto given = nonEmptyText(p.value(QStringLiteral("gaia_given_name"))))
            return given;
    }

    const QJsonValue accounts = top.value(QStringLiteral("account_info"));
    if (accounts.isArray()) {
        const QJsonArray list = accounts.toArray();
        // An array of objects; only its first element is looked at.
        bool allObjects = !list.isEmpty();
        for (const QJsonValue& v : list)
            allObjects = allObjects && v.isObject();
        if (allObjects) {
            const QJsonObject first = list.first().toObject();
            if (auto given = nonEmptyText(first.value(QStringLiteral("given_name"))))
                return given;
            if (auto full = nonEmptyText(first.value(QStringLiteral("full_name"))))
                return full;
        }
    }
    return std::nullopt;
}

namespace {

std::optional<QString> nameFromPreferences(const QString& profilePath)
{
    // Only a regular file of a sensible size is read: a FIFO in its place would block.
    const QString path = profilePath + QStringLiteral("/Preferences");
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kMaxPreferencesBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return profileNameFromPreferences(file.read(kMaxPreferencesBytes));
}

// "Profile 007" -> "Profile 7", "Profile +3" -> "Profile 3"; anything else unchanged.
QString normalizedFolderName(const QString& fallback)
{
    if (!fallback.startsWith(kProfilePrefix))
        return fallback;
    const QString number = fallback.mid(kProfilePrefix.size());
    qsizetype digitsFrom = (number.startsWith(u'+') || number.startsWith(u'-')) ? 1 : 0;
    if (number.size() <= digitsFrom)
        return fallback;
    for (qsizetype i = digitsFrom; i < number.size(); ++i) {
        if (number.at(i) < u'0' || number.at(i) > u'9')
            return fallback;
    }
    bool ok = false;
    const qint64 value = number.toLongLong(&ok, 10);
    if (!ok)
        return fallback; // beyond the 64-bit range
    return kProfilePrefix + QString::number(value);
}

} // namespace

ChromeHistoryReader::ChromeHistoryReader()
    : ChromeHistoryReader(buildBrowserPlatform())
{
}

ChromeHistoryReader::ChromeHistoryReader(BrowserPlatform platform)
    : m_chromeBasePath(browserDataFolder(SupportedBrowser::chrome, platform))
{
}

QList<ChromeProfile> ChromeHistoryReader::getAllProfiles() const
{
    QList<ChromeProfile> profiles;
    if (m_chromeBasePath.isEmpty())
        return profiles;
    const QString defaultPath = m_chromeBasePath + QStringLiteral("/Default");
    if (pathExists(defaultPath + QStringLiteral("/History")))
        profiles.append({QStringLiteral("Default"), defaultPath});

    const auto names = listDirectory(m_chromeBasePath);
    if (!names)
        return profiles;
    for (const QString& name : *names) {
        if (!name.startsWith(kProfilePrefix))
            continue;
        const QString path = m_chromeBasePath + QLatin1Char('/') + name;
        if (pathExists(path + QStringLiteral("/History")))
            profiles.append({getProfileName(path, name), path});
    }
    return profiles;
}

QString ChromeHistoryReader::getProfileName(const QString& profilePath, const QString& fallback)
{
    if (auto name = nameFromPreferences(profilePath))
        return *name;
    return normalizedFolderName(fallback);
}

QList<BrowsingEntry> ChromeHistoryReader::getDetailedHistory(const ChromeProfile& profile, qint64 limit,
                                                             qint64 offset) const
{
    return readHistory(profile, limit, offset).rows;
}

HistoryReadResult ChromeHistoryReader::readHistory(const ChromeProfile& profile, qint64 limit, qint64 offset) const
{
    return readVisitRows(profile.path + QStringLiteral("/History"), kChromiumVisits, profile.name, limit, offset);
}

} // namespace quorvi
