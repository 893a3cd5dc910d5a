/*
 * Tests platform::writeFileAtomically, which returns std::nullopt on success and otherwise an
 * error text. One test checks that a second write fully replaces the first and leaves only the
 * target file behind. A data-driven test makes writes fail, through a file-size limit, a missing
 * folder or a folder at the target path. It then checks that the error names the system's reason,
 * that the old contents survive and that no temporary file remains.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "core/platform/ExportFiles.h"
#include "fakes/FileSizeLimit.h"

using namespace quorvi;
using namespace quorvi::testing;

class TestExportFiles : public QObject {
    Q_OBJECT
private slots:
    void writesAndReplacesWholeFiles();
    void failuresGiveTheSystemsReasonAndKeepTheOldFile_data();
    void failuresGiveTheSystemsReasonAndKeepTheOldFile();
};

void TestExportFiles::writesAndReplacesWholeFiles()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.txt"));
    QCOMPARE(platform::writeFileAtomically(path, "first"), std::nullopt);
    QCOMPARE(platform::writeFileAtomically(path, "second, longer"), std::nullopt);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("second, longer"));
    // QDir::Hidden is included so that a leftover temporary file with a dot-prefixed name would
    // still be listed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("report.txt")});
}

void TestExportFiles::failuresGiveTheSystemsReasonAndKeepTheOldFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    // A disk that fills up while the file is written.
    QTest::newRow("file too large") << "report.txt" << QByteArray(64 * 1024, 'x') << qt_error_string(EFBIG);
    // A folder that is not there.
    QTest::newRow("no folder") << "missing/report.txt" << QByteArray("x") << qt_error_string(ENOENT);
    // A folder where the file would go: the written file cannot take its place.
    QTest::newRow("a folder in its place") << "folder" << QByteArray("x") << qt_error_string(EISDIR);
}

void TestExportFiles::failuresGiveTheSystemsReasonAndKeepTheOldFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    // "folder" gets a directory at the target path, and the other plain name gets old contents
    // first. The missing-folder row has nothing to prepare.
    if (name == QStringLiteral("folder"))
        QVERIFY(QDir(dir.path()).mkdir(name));
    else if (!name.contains(u'/'))
        QCOMPARE(platform::writeFileAtomically(path, "old"), std::nullopt);
    std::optional<QString> error;
    {
        // The limit holds only inside this block, so the earlier "old" write and the reads after
        // it are not capped. At 1024 bytes, only the 64 KiB row exceeds it.
        const FileSizeLimit limit(1024);
        error = platform::writeFileAtomically(path, bytes);
    }
    QVERIFY(error);
    // The check uses contains, not equality, because the error may wrap the system's reason in
    // more text.
    QVERIFY2(error->contains(reason), qPrintable(*error));
    // Only the report.txt rows had old contents, so only they expect one file to remain.
    if (name == QStringLiteral("report.txt")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("old"));
    }
    // No temporary file is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(),
             name == QStringLiteral("report.txt") ? 1 : 0);
}

QTEST_GUILESS_MAIN(TestExportFiles)
#include "tst_export_files.moc"
