#pragma once

#include <QString>

namespace quorvi::platform {

// Every key of the user defaults, named once. Code reads and writes the defaults through
// these names only; the texts are what the stored settings hold and never change.
namespace DefaultsKey {
// Data value: the stored embeddings (a JSON array), and the file an unreadable value is
// moved to.
inline const QString chatEmbeddings = QStringLiteral("ChatEmbeddings");
inline const QString chatEmbeddingsUnreadable = QStringLiteral("ChatEmbeddings.unreadable");
// Boolean: embeddings were made (by the onboarding or a sync).
inline const QString embeddingsExist = QStringLiteral("EmbeddingsExist");
// Date: when the last embedding sync read the history.
inline const QString lastEmbeddingSync = QStringLiteral("LastEmbeddingSync");
// Integer: how many history entries there were at the last embedding sync.
inline const QString lastSyncHistoryCount = QStringLiteral("LastSyncHistoryCount");
// Date: when the last background sync ran.
inline const QString lastBackgroundSync = QStringLiteral("LastBackgroundSync");
// Boolean: whether the background sync runs.
inline const QString backgroundSyncEnabled = QStringLiteral("BackgroundSyncEnabled");
// Number: seconds between background syncs.
inline const QString backgroundSyncInterval = QStringLiteral("BackgroundSyncInterval");
// Boolean: the onboarding was completed.
inline const QString onboardingCompleted = QStringLiteral("onboarding_completed");
// Boolean: the one-time removal of the older keychain items has run.
inline const QString keychainMigrationCompleted = QStringLiteral("keychain_migration_completed");
// Text: the hosted backend's project URL and public key (the settings file's "supabase" group).
inline const QString supabaseUrl = QStringLiteral("supabase/url");
inline const QString supabaseAnonKey = QStringLiteral("supabase/anonKey");
} // namespace DefaultsKey

} // namespace quorvi::platform
