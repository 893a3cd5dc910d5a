#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/stat.h>

#include "core/platform/SettingsFormat.h"
#include "core/platform/UserDefaults.h"
#include "fakes/FileSizeLimit.h"
#include "fakes/WaitBounds.h"

using namespace quorvi;
using namespace quorvi::platform;

namespace {
using Write = std::function<void(UserDefaults&)>;

// What each typed read answers for the key "k", as texts, so one table can compare them.
struct Reads {
    QString boolean, integer, number, date, text;
    bool operator==(const Reads&) const = default;
};

// The permission bits of a file or folder; -1 when it is missing.
int modeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QString show(const std::optional<bool>& v)
{
    return v ? (*v ? "true" : "false") : "-";
}
QString show(const std::optional<qint64>& v)
{
    return v ? QString::number(*v) : "-";
}
QString show(const std::optional<double>& v)
{
    return v ? QString::number(*v, 'g', 17) : "-";
}
QString show(const std::optional<Timestamp>& v)
{
    return v ? QString::number(v->unixMicros()) : "-";
}
QString show(const std::optional<QString>& v)
{
    return v ? "'" + *v + "'" : "-";
}

Reads readAll(const UserDefaults& d)
{
    return {show(d.boolValue("k")), show(d.integerValue("k")), show(d.doubleValue("k")), show(d.dateValue("k")),
            show(d.stringValue("k"))};
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Settings of some size, in a first or a second version (the second one longer).
void writeSettings(UserDefaults& d, int version)
{
    d.setBool(DefaultsKey::onboardingCompleted, true);
    d.setBool(DefaultsKey::embeddingsExist, true);
    d.setInteger(DefaultsKey::lastSyncHistoryCount, 5000 * version);
    d.setDate(DefaultsKey::lastEmbeddingSync, Timestamp::fromUnixMicros(1765000000123456 + version));
    d.setString(DefaultsKey::supabaseUrl, QStringLiteral("https://project-%1.example.org").arg(version));
    d.setString(DefaultsKey::supabaseAnonKey, QString(600 * version, QLatin1Char('k')));
}
} // namespace

Q_DECLARE_METATYPE(Write)

class TestUserDefaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each value is read by every typed read, first in the session that wrote it and then
    // after the settings file is reopened: only its own kind answers (a double read also
    // takes an integer), and the answers are the same after the reopen.
    void valuesKeepTheirKindAcrossAReopen_data()
    {
        QTest::addColumn<Write>("write");
        QTest::addColumn<Reads>("reads");
        // clang-format off
        QTest::newRow("integer") << Write([](UserDefaults& d) { d.setInteger("k", 100); })
                                 << Reads{"-", "100", "100", "-", "-"};
        QTest::newRow("negative integer") << Write([](UserDefaults& d) { d.setInteger("k", -9'007'199'254'740'993); })
                                          << Reads{"-", "-9007199254740993", "-9007199254740992", "-", "-"};
        QTest::newRow("true") << Write([](UserDefaults& d) { d.setBool("k", true); })
                              << Reads{"true", "-", "-", "-", "-"};
        QTest::newRow("false") << Write([](UserDefaults& d) { d.setBool("k", false); })
                               << Reads{"false", "-", "-", "-", "-"};
        QTest::newRow("double") << Write([](UserDefaults& d) { d.setDouble("k", 0.1); })
                                << Reads{"-", "-", "0.10000000000000001", "-", "-"};
        QTest::newRow("date") << Write([](UserDefaults& d) { d.setDate("k", Timestamp::fromUnixMicros(1765000000123456)); })
                              << Reads{"-", "-", "-", "1765000000123456", "-"};
        QTest::newRow("text of digits") << Write([](UserDefaults& d) { d.setString("k", "100"); })
                                        << Reads{"-", "-", "-", "-", "'100'"};
        QTest::newRow("text true") << Write([](UserDefaults& d) { d.setString("k", "true"); })
                                   << Reads{"-", "-", "-", "-", "'true'"};
        QTest::newRow("text that looks tagged") << Write([](UserDefaults& d) { d.setString("k", "int:5"); })
                                                << Reads{"-", "-", "-", "-", "'int:5'"};
        QTest::newRow("text that looks like a date") << Write([](UserDefaults& d) { d.setString("k", "date:5"); })
                                                     << Reads{"-", "-", "-", "-", "'date:5'"};
        QTest::newRow("empty text") << Write([](UserDefaults& d) { d.setString("k", ""); })
                                    << Reads{"-", "-", "-", "-", "''"};
        QTest::newRow("absent") << Write([](UserDefaults&) {}) << Reads{"-", "-", "-", "-", "-"};
        QTest::newRow("removed") << Write([](UserDefaults& d) { d.setInteger("k", 1); d.remove("k"); })
                                 << Reads{"-", "-", "-", "-", "-"};
        // clang-format on
    }
    void valuesKeepTheirKindAcrossAReopen()
    {
        QFETCH(Write, write);
        QFETCH(Reads, reads);
        QTemporaryDir dir;
        const QString file = dir.path() + "/defaults.ini";
        {
            UserDefaults defaults(file);
            write(defaults);
            QCOMPARE(readAll(defaults), reads);
            defaults.sync();
        }
        const UserDefaults reopened(file);
        QCOMPARE(readAll(reopened), reads);
    }

    // The synced history count restored at start-up: a text "100" left under the key is
    // not a count, however the file was written.
    void textUnderAnIntegerKeyIsNoIntegerAfterARestart()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + "/defaults.ini";
        {
            UserDefaults defaults(file);
            defaults.setString(DefaultsKey::lastSyncHistoryCount, "100");
            defaults.setString(DefaultsKey::embeddingsExist, "true");
            defaults.setInteger(DefaultsKey::backgroundSyncInterval, 300);
            defaults.sync();
        }
        const UserDefaults reopened(file);
        QCOMPARE(reopened.integerValue(DefaultsKey::lastSyncHistoryCount), std::nullopt);
        QCOMPARE(reopened.boolValue(DefaultsKey::embeddingsExist), std::nullopt);
        QCOMPARE(reopened.doubleValue(DefaultsKey::backgroundSyncInterval), std::optional(300.0));
    }

    // The settings and data values hold the user's history: made private to the user,
    // whatever the process's file creation mask, and kept so across rewrites.
    void filesHoldingHistoryArePrivate()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + "/config/Quorvi/Quorvi.conf";
        const mode_t oldMask = ::umask(022);
        {
            UserDefaults defaults(file);
            defaults.setString(DefaultsKey::lastSyncHistoryCount, "1");
            defaults.sync();
            QVERIFY(defaults.setDataValue(DefaultsKey::chatEmbeddings, "[]"));
            QVERIFY(defaults.setDataValue(DefaultsKey::chatEmbeddings, "[ ]")); // a rewrite
            defaults.setString(DefaultsKey::lastSyncHistoryCount, "2");
            defaults.sync();
            const QString data = defaults.dataFilePath(DefaultsKey::chatEmbeddings);
            QCOMPARE(modeOf(file), 0600);
            QCOMPARE(modeOf(QFileInfo(file).absolutePath()), 0700);
            QCOMPARE(modeOf(data), 0600);
            QCOMPARE(modeOf(QFileInfo(data).absolutePath()), 0700);
        }
        ::umask(oldMask);
        QCOMPARE(UserDefaults(file).stringValue(DefaultsKey::lastSyncHistoryCount), std::optional<QString>("2"));
    }

    // The disk fills up while the settings are written, with room left for nothing, for the
    // lock file the write takes first, for all but the last byte of the new file, or for all
    // of it: the file holds the old settings or the new ones, whole, and a write that did not
    // complete says so.
    void aFullDiskNeverLeavesAPartOfTheSettings_data()
    {
        QTest::addColumn<int>("room"); // bytes a file may grow to; -1: the new file's size
        QTest::addColumn<int>("less"); // taken from that
        QTest::newRow("no room") << 0 << 0;
        QTest::newRow("room for the lock file") << 512 << 0;
        QTest::newRow("a byte short") << -1 << 1;
        QTest::newRow("room for all") << -1 << 0;
    }
    void aFullDiskNeverLeavesAPartOfTheSettings()
    {
        QFETCH(int, room);
        QFETCH(int, less);
        QTemporaryDir dir;
        const QString file = dir.filePath("Quorvi.conf");
        const QString expected = dir.filePath("expected.conf");
        {
            UserDefaults newer(expected);
            writeSettings(newer, 2);
            QVERIFY(newer.sync());
        }
        const QByteArray after = fileBytes(expected);
        QVERIFY(QFile::remove(expected));
        {
            UserDefaults older(file);
            writeSettings(older, 1);
            QVERIFY(older.sync());
        }
        const QByteArray before = fileBytes(file);
        QVERIFY(before.size() > 512 && after.size() > before.size());

        bool synced = false;
        {
            UserDefaults defaults(file);
            writeSettings(defaults, 2);
            const testing::FileSizeLimit limit(rlim_t(room < 0 ? after.size() - less : room - less));
            synced = defaults.sync();
        }
        const QByteArray now = fileBytes(file);
        QVERIFY2(now == before || now == after,
                 qPrintable(QStringLiteral("%1 bytes, not the old %2 or the new %3")
                                .arg(now.size())
                                .arg(before.size())
                                .arg(after.size())));
        QCOMPARE(synced, now == after);
        QCOMPARE(now == after, room < 0 && less == 0);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Quorvi.conf"});
        const UserDefaults reopened(file);
        QCOMPARE(reopened.boolValue(DefaultsKey::onboardingCompleted), std::optional(true));
    }

    // A write that fails on a full disk (no room at all, or room for the lock file the write
    // takes first only) says so with the system's reason, once: after room is made, the
    // next write is judged on its own, says it worked and writes its change and the one that
    // failed; a write with nothing left to write says so too.
    void aWriteAfterAFailedOneIsJudgedOnItsOwn_data()
    {
        QTest::addColumn<int>("room"); // bytes a file may grow to
        QTest::newRow("no room") << 0;
        QTest::newRow("room for the lock file") << 512;
    }
    void aWriteAfterAFailedOneIsJudgedOnItsOwn()
    {
        QFETCH(int, room);
        QTemporaryDir dir;
        const QString file = dir.filePath("Quorvi.conf");
        UserDefaults defaults(file);
        writeSettings(defaults, 1);
        QVERIFY(defaults.sync());
        const QByteArray before = fileBytes(file);
        QVERIFY(before.size() > 512);

        defaults.setBool(DefaultsKey::backgroundSyncEnabled, false);
        {
            const testing::FileSizeLimit limit{rlim_t(room)};
            QVERIFY(!defaults.sync());
        }
        QCOMPARE(defaults.syncFailureReason(), QString::fromLocal8Bit(std::strerror(EFBIG)));
        QCOMPARE(fileBytes(file), before);

        defaults.setDouble(DefaultsKey::backgroundSyncInterval, 1800);
        QVERIFY(defaults.sync());
        QCOMPARE(defaults.syncFailureReason(), QString());
        const QSettings::SettingsMap stored = settingsformat::decode(fileBytes(file));
        QCOMPARE(stored.value(DefaultsKey::backgroundSyncEnabled), "bool:false");
        QCOMPARE(stored.value(DefaultsKey::backgroundSyncInterval), "double:1800");
        QCOMPARE(stored.value(DefaultsKey::onboardingCompleted), "bool:true");
        QVERIFY(defaults.sync());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Quorvi.conf"});
    }

    // The program's own store: a failed write tells the system's reason, not what Qt's look
    // for other settings files after the failure left behind.
    void aFailedWriteOfTheOwnStoreTellsItsReason()
    {
        QTemporaryDir dir;
        QSettings::setPath(settingsformat::format(), QSettings::UserScope, dir.path());
        {
            UserDefaults defaults;
            QVERIFY(defaults.fileName().startsWith(dir.path()));
            writeSettings(defaults, 1);
            QVERIFY(defaults.sync());
            defaults.setBool(DefaultsKey::backgroundSyncEnabled, false);
            {
                const testing::FileSizeLimit limit{0};
                QVERIFY(!defaults.sync());
            }
            QCOMPARE(defaults.syncFailureReason(), QString::fromLocal8Bit(std::strerror(EFBIG)));
            QVERIFY(defaults.sync());
            // The reason was found without leaving anything beside the file.
            QCOMPARE(QFileInfo(defaults.fileName()).dir().entryList(QDir::Files | QDir::Hidden),
                     QStringList{"Quorvi.conf"});
        }
    }

    // A change whose write failed on a full disk is written, once there is room, by the
    // next write of the settings that no sync() asks for: at quit, or with a change set
    // since, which the store writes on a later turn of the event loop.
    void aChangeThatFailedIsWrittenByTheNextWrite_data()
    {
        QTest::addColumn<bool>("quit"); // else a later change
        QTest::newRow("at quit") << true;
        QTest::newRow("with a later change") << false;
    }
    void aChangeThatFailedIsWrittenByTheNextWrite()
    {
        QFETCH(bool, quit);
        QTemporaryDir dir;
        const QString file = dir.filePath("Quorvi.conf");
        UserDefaults defaults(file);
        writeSettings(defaults, 1);
        QVERIFY(defaults.sync());
        const QByteArray before = fileBytes(file);

        defaults.setBool(DefaultsKey::backgroundSyncEnabled, false);
        {
            const testing::FileSizeLimit limit{0};
            QVERIFY(!defaults.sync());
        }
        QCOMPARE(fileBytes(file), before);

        const auto stored = [&file] { return settingsformat::decode(fileBytes(file)); };
        if (quit) {
            QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        } else {
            defaults.setDouble(DefaultsKey::backgroundSyncInterval, 1800);
            QTRY_COMPARE_WITH_TIMEOUT(stored().value(DefaultsKey::backgroundSyncInterval), "double:1800", quorvi::testing::kWorkTimeoutMs);
        }
        QCOMPARE(stored().value(DefaultsKey::backgroundSyncEnabled), "bool:false");
        QCOMPARE(stored().value(DefaultsKey::onboardingCompleted), "bool:true");
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Quorvi.conf"});
    }

    void keysAreTheStoredNames()
    {
        using namespace DefaultsKey;
        const QStringList keys{chatEmbeddings,         embeddingsExist,     lastEmbeddingSync,
                               lastSyncHistoryCount,   lastBackgroundSync,  backgroundSyncEnabled,
                               backgroundSyncInterval, onboardingCompleted, keychainMigrationCompleted};
        QCOMPARE(keys,
                 QStringList({"ChatEmbeddings", "EmbeddingsExist", "LastEmbeddingSync", "LastSyncHistoryCount",
                              "LastBackgroundSync", "BackgroundSyncEnabled", "BackgroundSyncInterval",
                              "onboarding_completed", "keychain_migration_completed"}));
    }
};

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "tst_user_defaults.moc"
