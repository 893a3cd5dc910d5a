#include "core/auth/SupabaseConfig.h"

#include <QHostAddress>

#include "core/platform/UserDefaults.h"
#include "core/platform/UserDefaultsKeys.h"

namespace quorvi {

const QString SupabaseConfig::callbackPath = QStringLiteral("/auth/callback");
const QString SupabaseConfig::redirectURL = SupabaseConfig::redirectUrlForPort(SupabaseConfig::callbackPort);

QString SupabaseConfig::callbackOrigin(quint16 port)
{
    return QStringLiteral("http://localhost:%1").arg(port);
}

QString SupabaseConfig::redirectUrlForPort(quint16 port)
{
    return callbackOrigin(port) + callbackPath;
}

namespace {
const QString kPlaceholder = QStringLiteral("YOUR_SUPABASE_URL_HERE");

bool isLoopbackHost(const QString& host)
{
    if (host == QStringLiteral("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}
} // namespace

bool SupabaseConfig::isConfigured() const
{
    if (url.isEmpty() || url == kPlaceholder)
        return false;
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    if (parsed.scheme() == QStringLiteral("https"))
        return true;
    return parsed.scheme() == QStringLiteral("http") && isLoopbackHost(parsed.host());
}

QUrl SupabaseConfig::authBaseUrl() const
{
    QString base = url;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + QStringLiteral("/auth/v1"));
}

QString SupabaseConfig::sessionStorageKey() const
{
    const QString host = QUrl(url).host();
    return QStringLiteral("sb-") + host.section(QLatin1Char('.'), 0, 0) + QStringLiteral("-auth-token");
}

SupabaseConfig SupabaseConfig::load(const platform::UserDefaults& defaults)
{
    SupabaseConfig config;
    config.url = defaults.stringValue(platform::DefaultsKey::supabaseUrl).value_or(QString());
    config.anonKey = defaults.stringValue(platform::DefaultsKey::supabaseAnonKey).value_or(QString());
    const QByteArray envUrl = qgetenv("QUORVI_SUPABASE_URL");
    const QByteArray envKey = qgetenv("QUORVI_SUPABASE_ANON_KEY");
    if (!envUrl.isEmpty())
        config.url = QString::fromUtf8(envUrl).trimmed();
    if (!envKey.isEmpty())
        config.anonKey = QString::fromUtf8(envKey).trimmed();
    return config;
}

} // namespace quorvi
