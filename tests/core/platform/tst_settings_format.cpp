#include <QDateTime>
#include <QFile>
#include <QRect>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "core/platform/SettingsFormat.h"

using namespace quorvi::platform;

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What QSettings' own INI format reads from `text` (from a file no QSettings has had open,
// so nothing comes from its cache).
QSettings::SettingsMap readByQSettings(const QByteArray& text, const QString& path)
{
    if (!writeFile(path, text))
        return {{"(unwritable)", true}};
    const QSettings settings(path, QSettings::IniFormat);
    QSettings::SettingsMap values;
    for (const QString& key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

// The group of a key as the file shows it: the part before its first slash.
QString groupOf(const QString& key)
{
    const qsizetype slash = key.indexOf(u'/');
    return slash < 0 ? QString() : key.first(slash);
}

} // namespace

Q_DECLARE_METATYPE(QSettings::SettingsMap)

// The settings file is read and written with a format of the program's own; files written
// before by QSettings' INI format, and files written now, must read the same both ways.
class TestSettingsFormat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesWhatQSettingsWrites_data()
    {
        QTest::addColumn<QSettings::SettingsMap>("values");
        // clang-format off
        QTest::newRow("the program's values") << QSettings::SettingsMap{
            {"onboarding_completed", "bool:true"}, {"LastSyncHistoryCount", "int:5000"},
            {"LastEmbeddingSync", "date:1765000000123456"}, {"BackgroundSyncInterval", "double:0.10000000000000001"},
            {"supabase/url", "https://abc.example.org"}, {"supabase/anonKey", "eyJhbGciOi.J9=="}};
        QTest::newRow("separators and spaces") << QSettings::SettingsMap{
            {"a", "x;y"}, {"b", "x,y"}, {"c", "x=y"}, {"d", " lead"}, {"e", "trail "}, {"f", ""}, {"g", "in side"}};
        QTest::newRow("escaped characters") << QSettings::SettingsMap{
            {"a", "tab\there"}, {"b", "line\nbreak\r"}, {"c", "quote\"back\\slash"},
            {"d", QString::fromLatin1("nul\0" "after", 9)}, {"e", "\x01" "5f then hex"}, {"f", "\a\b\f\v\x1f\x7f"}};
        QTest::newRow("beyond ASCII") << QSettings::SettingsMap{
            {"a", "Verläufe"}, {"b", "日本語"}, {"c", QString::fromUtf8("\xf0\x9f\x93\x9a books")}};
        QTest::newRow("at signs") << QSettings::SettingsMap{
            {"a", "@start"}, {"b", "@@twice"}, {"c", "mid@dle"}, {"d", "@Invalid()"}};
        QTest::newRow("names") << QSettings::SettingsMap{
            {"with space", "1"}, {"per%cent", "2"}, {"Ümlaut", "3"}, {"ключ", "4"}, {"a/b/c", "5"},
            {"General/x", "6"}, {"grp name/k", "7"}, {"dots.and-dashes_", "8"}};
        QTest::newRow("other kinds") << QSettings::SettingsMap{
            {"bytes", QByteArray("a\x80\xff\0z", 5)}, {"list", QStringList{"one", "two, three", " four "}},
            {"empty list", QStringList{}}, {"one item", QStringList{"only"}}, {"nothing", QVariant()},
            {"number", 42}, {"flag", true}, {"rect", QRect(1, -2, 3, 4)},
            {"time", QDateTime::fromMSecsSinceEpoch(1765000000123, Qt::UTC)},
            {"mixed", QVariantList{1, "two", QByteArray("3")}}};
        // clang-format on
    }
    void writesWhatQSettingsWrites()
    {
        QFETCH(QSettings::SettingsMap, values);
        QTemporaryDir dir;
        const QString written = dir.filePath("written.ini");
        {
            // QSettings writes a group where its first key was set, and the keys in the order
            // they were set: set them in the order the format writes them.
            QStringList keys = values.keys();
            std::stable_sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
                return groupOf(a) != groupOf(b) ? groupOf(a) < groupOf(b) : a < b;
            });
            QSettings settings(written, QSettings::IniFormat);
            for (const QString& key : keys)
                settings.setValue(key, values.value(key));
            settings.sync();
            QCOMPARE(settings.status(), QSettings::NoError);
        }
        const QByteArray qtText = readFile(written);
        QCOMPARE(settingsformat::encode(values), qtText);
        QCOMPARE(settingsformat::decode(qtText), readByQSettings(qtText, dir.filePath("read.ini")));
    }

    // Files written by hand, or by another program: what QSettings reads from them.
    void readsWhatQSettingsReads_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("comments and blank lines")
            << QByteArray("; a comment\n\n[General]\n  ; another\na=1 ; after the value\nb=\"x;y\"\n\n");
        QTest::newRow("byte order mark and CRLF") << QByteArray("\xef\xbb\xbf[General]\r\na=1\r\nb = two \r\n");
        QTest::newRow("groups") << QByteArray("[General]\na=1\n[%General]\na=2\n[grp%20name]\nb=3\n[sec]\nc\\d=4\n"
                                              "[  spaced  ]\ne=5\n[open\nf=6\n");
        QTest::newRow("repeated keys and groups") << QByteArray("[s]\na=1\n[t]\nb=2\n[s]\na=3\n");
        QTest::newRow("lists") << QByteArray("a=x, y ,z\nb=\"x, y\", z\nc=one,\nd=,\ne=\" q \" , r\t\n");
        QTest::newRow("escapes") << QByteArray("a=\\x41\\x4a\\x\nb=\\101\\7x\nc=\\q\\?\\'\nd=line\\\ngoes on\n"
                                               "e=end\\\nf=\\x263a!\ng=trail\\t \n");
        QTest::newRow("quotes") << QByteArray("a=\"two\nlines\"\nb=\"x\"y\"z\"\nc=\"open\nd=1\n");
        QTest::newRow("tagged values") << QByteArray("a=@@x\nb=@ByteArray(abc)\nc=@Invalid()\nd=@Rect(1 2 3 4)\n"
                                                     "e=@Size(5 6)\nf=@Point(7)\ng=@String(x)\nh=@Other(1)\ni=@\n"
                                                     "j=@ByteArray(x), @@y\nk=@@x, @@y\n");
        QTest::newRow("lines without a value") << QByteArray("[s]\njunk\na=1\n");
        QTest::newRow("beyond ASCII") << QByteArray("[gr\xc3\xbcppe]\nk\xc3\xa9y=v\xc3\xa4lue\n%U00e9=x\n");
    }
    void readsWhatQSettingsReads()
    {
        QFETCH(QByteArray, text);
        QTemporaryDir dir;
        QCOMPARE(settingsformat::decode(text), readByQSettings(text, dir.filePath("read.ini")));
    }

    // Hand-edited lines that QSettings reads in its own way: a key's escape that Qt's number
    // reading takes (a sign, spaces, a "0x", a NUL after the digits), a tagged value that
    // only looks like a rectangle, and texts that hold half of a surrogate pair. Read through
    // each format, they give the same keys and values; after a later change, each format
    // writes the same bytes.
    void handEditedLinesReadAndWriteAsInQSettings_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("key escape with a sign") << QByteArray("a%+1b=1\n");
        QTest::newRow("key escape with a space") << QByteArray("a% 1b=1\n[g% 1]\nc=2\n");
        QTest::newRow("key escape with 0x") << QByteArray("a%U0x41=1\nb%0x=2\n");
        QTest::newRow("key escape before a NUL") << QByteArray("a%2\0=1\n", 7);
        QTest::newRow("key escapes that stay") << QByteArray("a%-1=1\nb%G1=2\nc%1=3\nd%U12=4\n");
        QTest::newRow("text after a rectangle") << QByteArray("a=@Rect(1 2 3 4)x)\nb=@Rect(1 2)3 4)\n"
                                                              "c=@Size(5 6)7)\nd=@Point(1)2)\n");
        QTest::newRow("half surrogate pairs") << QByteArray("a=x\\xd800y\nb=\\xdc00\nc=x\\xd800\n"
                                                            "d=\\xd83d\\xde00\ne=\\xd800\\n\\xdc00\n"
                                                            "f=\\xd800\\xd800z\n");
    }
    void handEditedLinesReadAndWriteAsInQSettings()
    {
        QFETCH(QByteArray, text);
        QTemporaryDir dir;
        const QString qtFile = dir.filePath("qt.ini");
        const QString ownFile = dir.filePath("own.ini");
        QVERIFY(writeFile(qtFile, text));
        QVERIFY(writeFile(ownFile, text));
        {
            QSettings qt(qtFile, QSettings::IniFormat);
            QSettings own(ownFile, settingsformat::format());
            QCOMPARE(own.allKeys(), qt.allKeys());
            for (const QString& key : qt.allKeys())
                QCOMPARE(own.value(key), qt.value(key));
            // A change the program makes later, under a key that both formats write last.
            qt.setValue("zz", 1);
            own.setValue("zz", 1);
            qt.sync();
            own.sync();
            QCOMPARE(qt.status(), QSettings::NoError);
            QCOMPARE(own.status(), QSettings::NoError);
        }
        QCOMPARE(readFile(ownFile), readFile(qtFile));
    }
};

QTEST_GUILESS_MAIN(TestSettingsFormat)
#include "tst_settings_format.moc"
