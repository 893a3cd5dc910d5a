// libsecret's headers come first: GLib uses names that Qt's headers define as macros.
#if defined(QUORVI_HAVE_LIBSECRET)
#include <libsecret/secret.h>
#endif

#include "core/auth/KeychainCleanup.h"

#include "core/platform/Console.h"
#include "core/platform/UserDefaults.h"
#include "core/platform/UserDefaultsKeys.h"

#if !defined(QUORVI_HAVE_LIBSECRET) && defined(Q_OS_MACOS)
#include <Security/Security.h>
#endif

namespace quorvi::KeychainCleanup {

const QString legacyServiceName = QStringLiteral("supabase.gotrue.swift");

#if defined(QUORVI_HAVE_LIBSECRET)
int deleteLegacyItems()
{
    // The keychain library files its items under these attributes, "server" holding the
    // service; the schema name is not matched, so every item of the service goes.
    static const SecretSchema schema = {"org.qt.keychain",
                                        SECRET_SCHEMA_DONT_MATCH_NAME,
                                        {{"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"type", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    GError* error = nullptr;
    const QByteArray service = legacyServiceName.toUtf8();
    const gboolean removed
        = secret_password_clear_sync(&schema, nullptr, &error, "server", service.constData(), nullptr);
    if (error) {
        const int code = error->code == 0 ? -1 : int(error->code);
        g_error_free(error);
        return code;
    }
    return removed ? kSuccess : kItemNotFound;
}
#elif defined(Q_OS_MACOS)
int deleteLegacyItems()
{
    const QByteArray service = legacyServiceName.toUtf8();
    CFStringRef serviceRef = CFStringCreateWithCString(nullptr, service.constData(), kCFStringEncodingUTF8);
    const void* keys[] = {kSecClass, kSecAttrService};
    const void* values[] = {kSecClassGenericPassword, serviceRef};
    CFDictionaryRef query = CFDictionaryCreate(nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks,
                                               &kCFTypeDictionaryValueCallBacks);
    const OSStatus status = SecItemDelete(query);
    CFRelease(query);
    CFRelease(serviceRef);
    return int(status);
}
#else
int deleteLegacyItems()
{
    return kItemNotFound;
}
#endif

void runOnce(platform::UserDefaults& defaults, const std::function<int()>& deleteItems)
{
    if (defaults.boolValue(platform::DefaultsKey::keychainMigrationCompleted).value_or(false))
        return;
    const int status = deleteItems ? deleteItems() : kItemNotFound;
    if (status == kSuccess)
        platform::printLine(QStringLiteral("Successfully cleaned up keychain entries"));
    else if (status != kItemNotFound)
        platform::printLine(QStringLiteral("Keychain cleanup returned status: %1").arg(status));
    defaults.setBool(platform::DefaultsKey::keychainMigrationCompleted, true);
}

} // namespace quorvi::KeychainCleanup
