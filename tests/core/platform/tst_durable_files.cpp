#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "core/platform/DurableFiles.h"

using namespace quorvi;

// The temporary files of durable writes are named in one place; the clean-up after a killed
// write must find every name the writes make, and nothing else.
class TestDurableFiles : public QObject {
    Q_OBJECT

    static bool touch(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    }

    static QString temporaryOf(const QString& path, int attempt)
    {
        return QFile::decodeName(platform::temporaryFileName(QFile::encodeName(path), attempt));
    }

private Q_SLOTS:
    void leftoversAreTheNamesTheWritesMake_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("plain") << "store.json";
        QTest::newRow("pattern characters") << "a+b (1) [x]*.json";
        QTest::newRow("non-ASCII") << "Verläufe.json";
        QTest::newRow("hidden") << ".store";
    }
    void leftoversAreTheNamesTheWritesMake()
    {
        QFETCH(QString, target);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(target);
        // This process's own, as its writes name them.
        const QStringList made{temporaryOf(path, 0), temporaryOf(path, 1), temporaryOf(path, 99)};
        // Files that only look alike: the target itself, another target's temporary files,
        // a name that goes on after a temporary file's, one without its numbers.
        const QStringList kept{path,
                               temporaryOf(path + QStringLiteral("2"), 0),
                               temporaryOf(dir.filePath(QStringLiteral("x") + target), 0),
                               temporaryOf(path, 3) + QStringLiteral(".part"),
                               path + QStringLiteral(".tmp"),
                               path + QStringLiteral(".tmp-0")};
        for (const QString& file : made + kept)
            QVERIFY2(touch(file), qPrintable(file));

        platform::removeLeftoverTemporaries(path);
        for (const QString& file : made)
            QVERIFY2(!QFileInfo::exists(file), qPrintable(file));
        for (const QString& file : kept)
            QVERIFY2(QFileInfo::exists(file), qPrintable(file));
    }
};

QTEST_GUILESS_MAIN(TestDurableFiles)
#include "tst_durable_files.moc"
