#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/stat.h>

// The program itself, started as separate processes: one instance per user, and a clean
// stop when it is asked to end.
class TestInstances : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcessEnvironment m_env;

    QString runtime() const { return m_dir.filePath("run"); }
    QString temporary() const { return m_dir.filePath("tmp"); }

    void start(QProcess& process, const QStringList& arguments = {})
    {
        process.setProcessEnvironment(m_env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(QUORVI_EXECUTABLE), arguments);
        QVERIFY(process.waitForStarted(5000));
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
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(runtime() + "/quorvi-instance"), 20000);
        QVERIFY(!QFile::exists(leftover));
        QVERIFY(QFile::exists(live));

        const QList<QStringList> laterStarts{{}, {"quorvi://auth?code=1"}, {"--some-option"}, {"a", "b"}};
        for (const QStringList& arguments : laterStarts) {
            QProcess later;
            start(later, arguments);
            QVERIFY2(later.waitForFinished(15000), qPrintable(arguments.join(' ')));
            QCOMPARE(later.exitStatus(), QProcess::NormalExit);
            QCOMPARE(later.exitCode(), 0);
            QCOMPARE(first.state(), QProcess::Running);
        }

        // Asked to stop, the running instance quits cleanly.
        ::kill(pid_t(first.processId()), SIGTERM);
        QVERIFY(first.waitForFinished(15000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
        const QStringList copies = QDir(temporary()).entryList({"quorvi-copy-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(copies, QStringList({QFileInfo(live).fileName()}));
    }
};

QTEST_GUILESS_MAIN(TestInstances)
#include "tst_instances.moc"
