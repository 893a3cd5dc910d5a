#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/stat.h>

#include "fakes/WaitBounds.h"

using quorvi::testing::kWorkTimeoutMs;

// The program itself, started as separate processes: one instance per user, and a clean
// stop when it is asked to end.
class TestInstances : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcessEnvironment m_env;

    QString runtime() const { return m_dir.filePath("run"); }
    QString temporary() const { return m_dir.filePath("tmp"); }

    void start(QProcess& process, const QStringList& arguments = {},
               QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel)
    {
        process.setProcessEnvironment(m_env);
        process.setProcessChannelMode(channels);
        process.start(QStringLiteral(QUORVI_EXECUTABLE), arguments);
        QVERIFY(process.waitForStarted(kWorkTimeoutMs));
    }

    // A later start that must not run beside the first: it says so and ends with an error.
    void laterStartIsRefused(QProcess& first)
    {
        QProcess later;
        start(later, {}, QProcess::SeparateChannels);
        QVERIFY(later.waitForFinished(kWorkTimeoutMs));
        const QByteArray message = later.readAllStandardError();
        QCOMPARE(later.exitStatus(), QProcess::NormalExit);
        QCOMPARE(later.exitCode(), 1);
        QVERIFY2(message.contains("already running"), message.constData());
        QCOMPARE(first.state(), QProcess::Running);
    }

    static void stop(QProcess& process)
    {
        ::kill(pid_t(process.processId()), SIGTERM);
        QVERIFY(process.waitForFinished(kWorkTimeoutMs));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(QDir().mkpath(runtime()) && QDir().mkpath(temporary()) && QDir().mkpath(m_dir.filePath("home")));
        QCOMPARE(::chmod(QFile::encodeName(runtime()).constData(), 0700), 0);
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("HOME", m_dir.filePath("home"));
        m_env.insert("XDG_CONFIG_HOME", m_dir.filePath("home/.config"));
        m_env.insert("XDG_DATA_HOME", m_dir.filePath("home/.local/share"));
        m_env.insert("XDG_RUNTIME_DIR", runtime());
        m_env.insert("TMPDIR", temporary());
        m_env.insert("QT_QPA_PLATFORM", "offscreen");
    }

    void laterStartsHandOverAndEnd()
    {
        // Private copies left by a killed run: removed at start, those of live processes kept.
        const QString leftover = QDir(temporary()).filePath("quorvi-copy-999999999-abc123");
        const QString live = QDir(temporary()).filePath(QStringLiteral("quorvi-copy-%1-abc123").arg(::getpid()));
        QVERIFY(QDir().mkpath(leftover) && QDir().mkpath(live));
        QFile copy(leftover + "/0A1B_History");
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.close();

        QProcess first;
        start(first);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(runtime() + "/quorvi-instance"), kWorkTimeoutMs);
        QVERIFY(!QFile::exists(leftover));
        QVERIFY(QFile::exists(live));

        const QList<QStringList> laterStarts{{}, {"quorvi://auth?code=1"}, {"--some-option"}, {"a", "b"}};
        for (const QStringList& arguments : laterStarts) {
            QProcess later;
            start(later, arguments);
            QVERIFY2(later.waitForFinished(kWorkTimeoutMs), qPrintable(arguments.join(' ')));
            QCOMPARE(later.exitStatus(), QProcess::NormalExit);
            QCOMPARE(later.exitCode(), 0);
            QCOMPARE(first.state(), QProcess::Running);
        }

        // Asked to stop, the running instance quits cleanly.
        stop(first);
        const QStringList copies = QDir(temporary()).entryList({"quorvi-copy-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(copies, QStringList({QFileInfo(live).fileName()}));
    }

    // A running instance that does not answer (busy, or here stopped) is not joined by a
    // second one on the same store and settings; once it answers again, later starts hand
    // over as usual.
    void unansweringInstanceIsNotJoined()
    {
        QProcess first;
        start(first);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(runtime() + "/quorvi-instance"), kWorkTimeoutMs);
        QCOMPARE(::kill(pid_t(first.processId()), SIGSTOP), 0);
        laterStartIsRefused(first);
        QCOMPARE(::kill(pid_t(first.processId()), SIGCONT), 0);

        QProcess later;
        start(later);
        QVERIFY(later.waitForFinished(kWorkTimeoutMs));
        QCOMPARE(later.exitCode(), 0);
        stop(first);
    }

    // Without a runtime folder, the socket's folder in the temporary folder may have been
    // taken by somebody else: the first start says that later ones cannot reach it, and
    // those still do not run beside it.
    void withoutAPrivateSocketFolderStartsStayOne_data()
    {
        QTest::addColumn<bool>("otherAccount");
        QTest::newRow("folder open to others") << false;
        QTest::newRow("folder of another account") << true;
    }
    void withoutAPrivateSocketFolderStartsStayOne()
    {
        QFETCH(bool, otherAccount);
        if (otherAccount && ::getuid() != 0)
            QSKIP("giving a folder to another account needs root");
        const QString folder = QDir(temporary()).filePath(QStringLiteral("quorvi-%1").arg(::getuid()));
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        const QByteArray path = QFile::encodeName(folder);
        QCOMPARE(::chmod(path.constData(), otherAccount ? 0700 : 0777), 0);
        if (otherAccount)
            QCOMPARE(::chown(path.constData(), 4242, 4242), 0);
        m_env.remove("XDG_RUNTIME_DIR");

        QProcess first;
        start(first, {}, QProcess::SeparateChannels);
        QByteArray said;
        QTRY_VERIFY2_WITH_TIMEOUT((said += first.readAllStandardError()).contains("later starts cannot hand"),
                                  said.constData(), kWorkTimeoutMs);
        QVERIFY2(said.contains(path), said.constData());
        laterStartIsRefused(first);
        stop(first);
    }
};

QTEST_GUILESS_MAIN(TestInstances)
#include "tst_instances.moc"
