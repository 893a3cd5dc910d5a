/*
 * Runs KeychainAuthStorage against a live Secret Service over D-Bus, and skips the whole class
 * when neither is reachable. The three helpers turn the callback-based store, retrieve and remove
 * into blocking calls: each runs the event loop until its callback fires or kWorkTimeoutMs passes.
 * initTestCase probes with a throwaway item before any test runs. The tests then check that a
 * second store replaces the first, that services are kept apart, that removing a missing key is
 * not an error, and that the legacy cleanup deletes only items of the older service.
 */
#include <QTest>
#include <qt6keychain/keychain.h>

#include "core/auth/KeychainAuthStorage.h"
#include "core/auth/KeychainCleanup.h"
#include "fakes/WaitBounds.h"

using namespace quorvi;
using quorvi::testing::kWorkTimeoutMs;

// The session store against the desktop's real Secret Service (the test command starts a
// D-Bus session with an unlocked keyring); skipped where none is reachable.
class TestKeychainStore : public QObject {
    Q_OBJECT

    const QString service = QStringLiteral("org.quorvi.Quorvi.auth.test");
    bool available = false;

    std::optional<QString> store(KeychainAuthStorage& s, const QString& key, const QByteArray& data)
    {
        // The outer optional records whether the callback has run at all; the inner one is the
        // error, where nullopt means success.
        std::optional<std::optional<QString>> result;
        s.store(key, data, [&](std::optional<QString> e) { result = e; });
        // qWaitFor keeps processing events, so the keychain reply can arrive; on timeout the
        // helper returns an error text, so a silent backend fails the comparison instead of
        // hanging.
        if (!QTest::qWaitFor([&] { return result.has_value(); }, kWorkTimeoutMs))
            return QStringLiteral("no answer");
        return *result;
    }
    AuthSessionStore::ReadResult retrieve(KeychainAuthStorage& s, const QString& key)
    {
        std::optional<AuthSessionStore::ReadResult> result;
        s.retrieve(key, [&](AuthSessionStore::ReadResult r) { result = r; });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, kWorkTimeoutMs))
            return {std::nullopt, QStringLiteral("no answer")};
        return *result;
    }
    std::optional<QString> remove(KeychainAuthStorage& s, const QString& key)
    {
        std::optional<std::optional<QString>> result;
        s.remove(key, [&](std::optional<QString> e) { result = e; });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, kWorkTimeoutMs))
            return QStringLiteral("no answer");
        return *result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // This is checked before any keychain call, so a machine with no session bus skips at
        // once; a QSKIP in initTestCase skips every test of the class.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("No D-Bus session: run through scripts/test.sh for the keychain tests.");
        KeychainAuthStorage probe(service);
        const auto error = store(probe, QStringLiteral("probe"), "1");
        if (error)
            QSKIP(qPrintable(QStringLiteral("No Secret Service reachable: ") + *error));
        // The probe item is removed so the keyring holds nothing from the check; the result does
        // not matter here.
        remove(probe, QStringLiteral("probe"));
        available = true;
    }

    void storeReplaceRetrieveRemove()
    {
        KeychainAuthStorage s(service);
        const QString key = QStringLiteral("sb-test-auth-token");
        // The payload mixes JSON text with bytes outside ASCII, so the round trip has to keep raw
        // bytes exactly.
        const QByteArray data("{\"access_token\":\"a\",\"bytes\":\"\x01\xff\"}");
        QCOMPARE(store(s, key, data), std::nullopt);
        QCOMPARE(retrieve(s, key).data, std::optional<QByteArray>(data));
        // Storing under the same key again must replace the value, as the retrieve below shows.
        QCOMPARE(store(s, key, "second"), std::nullopt);
        QCOMPARE(retrieve(s, key).data, std::optional<QByteArray>("second"));
        // Another service does not see the item.
        KeychainAuthStorage other(service + QStringLiteral(".other"));
        QCOMPARE(retrieve(other, key).data, std::nullopt);
        QCOMPARE(remove(s, key), std::nullopt);
        const auto gone = retrieve(s, key);
        QCOMPARE(gone.data, std::nullopt);
        // An item that is gone yields neither data nor error; this is what separates "absent" from
        // a failed read.
        QCOMPARE(gone.error, std::nullopt);
        QCOMPARE(remove(s, key), std::nullopt); // nothing there counts as done
    }

    void legacyCleanupRemovesEveryItemOfTheOlderServiceOnly()
    {
        KeychainAuthStorage legacy(KeychainCleanup::legacyServiceName);
        KeychainAuthStorage ours(service);
        QCOMPARE(store(legacy, QStringLiteral("one"), "1"), std::nullopt);
        QCOMPARE(store(legacy, QStringLiteral("two"), "2"), std::nullopt);
        QCOMPARE(store(ours, QStringLiteral("kept"), "3"), std::nullopt);
        // The first run finds items and reports kSuccess; the run at the end finds none left and
        // reports kItemNotFound.
        QCOMPARE(KeychainCleanup::deleteLegacyItems(), KeychainCleanup::kSuccess);
        QCOMPARE(retrieve(legacy, QStringLiteral("one")).data, std::nullopt);
        QCOMPARE(retrieve(legacy, QStringLiteral("two")).data, std::nullopt);
        QCOMPARE(retrieve(ours, QStringLiteral("kept")).data, std::optional<QByteArray>("3"));
        QCOMPARE(KeychainCleanup::deleteLegacyItems(), KeychainCleanup::kItemNotFound);
        // Clears our own item so later runs start from an empty service.
        remove(ours, QStringLiteral("kept"));
    }
};

QTEST_MAIN(TestKeychainStore)
#include "tst_keychain_store.moc"
