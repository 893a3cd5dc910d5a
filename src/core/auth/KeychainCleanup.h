#pragma once

#include <QString>
#include <functional>

namespace quorvi {

namespace platform {
class UserDefaults;
}

// The one-time removal of the sessions that earlier versions kept in the keychain under
// the backend client's older service name.
namespace KeychainCleanup {

// The older service whose items are removed.
extern const QString legacyServiceName;

// Keychain statuses of the deletion.
constexpr int kSuccess = 0;
constexpr int kItemNotFound = -25300;

// Deletes every generic-password item of the older service from the system keychain;
// returns kSuccess, kItemNotFound when there was none, or another status on failure.
int deleteLegacyItems();

// Runs the deletion unless the user-defaults flag DefaultsKey::keychainMigrationCompleted
// says it already ran, prints its outcome and sets the flag whatever the status.
void runOnce(platform::UserDefaults& defaults, const std::function<int()>& deleteItems = deleteLegacyItems);

} // namespace KeychainCleanup

} // namespace quorvi
