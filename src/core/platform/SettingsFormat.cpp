#include "core/platform/SettingsFormat.h"

#include <QDataStream>
#include <QFileDevice>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>
#include <cerrno>
#include <utility>

#include "core/platform/DurableFiles.h"
#include "core/platform/HexDigit.h"

namespace quorvi::platform::settingsformat {

using namespace Qt::StringLiterals;

namespace {

int octalValue(char c)
{
    return c >= '0' && c <= '7' ? c - '0' : -1;
}

char hexDigit(uint value)
{
    return "0123456789ABCDEF"[value & 0xF];
}

// ---- Writing

// A group's or key's name: letters, digits, '_', '-' and '.' as they are, '/' as '\', any
// other character as %XX or %UXXXX.
void appendName(QStringView name, QByteArray& out)
{
    for (const QChar qc : name) {
        const char16_t c = qc.unicode();
        if (c == u'/') {
            out += '\\';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
                   || c == '.') {
            out += char(c);
        } else if (c <= 0xFF) {
            out += '%';
            out += hexDigit(c >> 4);
            out += hexDigit(c);
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hexDigit(c >> shift);
        }
    }
}

// A text value: control characters, quotes and backslashes escaped, the rest in UTF-8 (in
// a text that holds bytes, every character past ASCII escaped), in quotes when it holds a
// separator or begins or ends with a space. The UTF-8 comes from one encoder fed a character
// at a time, as QSettings writes it: half of a surrogate pair waits in it for the other half
// (past escaped characters too); without one it becomes U+FFFD, or nothing at the end of the
// text or at its start.
void appendText(const QString& text, QByteArray& out)
{
    const qsizetype start = out.size();
    QStringEncoder utf8(QStringEncoder::Utf8);
    const bool holdsBytes
        = text.startsWith("@ByteArray("_L1) || text.startsWith("@Variant("_L1) || text.startsWith("@DateTime("_L1);
    bool quoted = false;
    // After a character written as a number, a hex digit is written as one too, or it would
    // read as part of that number.
    bool afterNumber = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == ';' || c == ',' || c == '=')
            quoted = true;
        if (afterNumber && hexDigitValue(c) >= 0) {
            out += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        afterNumber = false;
        switch (c) {
        case 0:
            out += "\\0";
            afterNumber = true;
            break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '"':
        case '\\':
            out += '\\';
            out += char(c);
            break;
        default:
            if (c <= 0x1F || (c >= 0x7F && holdsBytes)) {
                out += "\\x" + QByteArray::number(c, 16);
                afterNumber = true;
            } else if (holdsBytes) {
                out += char(c);
            } else {
                out += QByteArray(utf8(QStringView(text).sliced(i, 1)));
            }
        }
    }
    if (quoted || (start < out.size() && (out.at(start) == ' ' || out.back() == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

// A value other than a list as text: texts and numbers as written (a leading '@' doubled, one
// that holds a NUL tagged), other kinds tagged ("@ByteArray(...)", "@Variant(<streamed bytes>)").
QString textOf(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::UnknownType: return u"@Invalid()"_s;
    case QMetaType::QByteArray: return "@ByteArray("_L1 + QLatin1StringView(value.toByteArray()) + u')';
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Float:
    case QMetaType::Double: {
        const QString text = value.toString();
        if (text.contains(QChar::Null))
            return "@String("_L1 + text + u')';
        return text.startsWith(u'@') ? u'@' + text : text;
    }
    case QMetaType::QRect: {
        const QRect r = value.toRect();
        return QStringLiteral("@Rect(%1 %2 %3 %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    case QMetaType::QSize: {
        const QSize s = value.toSize();
        return QStringLiteral("@Size(%1 %2)").arg(s.width()).arg(s.height());
    }
    case QMetaType::QPoint: {
        const QPoint p = value.toPoint();
        return QStringLiteral("@Point(%1 %2)").arg(p.x()).arg(p.y());
    }
    default: break;
    }
    const bool dateTime = value.metaType().id() == QMetaType::QDateTime;
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
        stream << value;
    }
    return QLatin1StringView(dateTime ? "@DateTime(" : "@Variant(") + QLatin1StringView(bytes) + u')';
}

void appendValue(const QVariant& value, QByteArray& out)
{
    const int type = value.metaType().id();
    if (type != QMetaType::QStringList && (type != QMetaType::QVariantList || value.toList().size() == 1)) {
        appendText(textOf(value), out);
        return;
    }
    // A list: its items separated by commas; an empty one as nothing.
    const QVariantList items = value.toList();
    if (items.isEmpty())
        out += "@Invalid()";
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ", ";
        appendText(textOf(items.at(i)), out);
    }
}

// ---- Reading

struct Line {
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype equals = -1; // the first '=' outside quotes, in the text
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The next line of `text` from `pos` on. A line goes on past an escaped line end and a line
// end in quotes; a ';' outside quotes ends it, and a line that begins with ';' is a comment.
bool nextLine(QByteArrayView text, qsizetype& pos, Line& line)
{
    const qsizetype size = text.size();
    qsizetype start = pos;
    while (start < size && isSpace(text.at(start)))
        ++start;
    qsizetype equals = -1;
    bool inQuotes = false;
    qsizetype i = start;
    while (i < size) {
        const char c = text.at(i++);
        if (c == '=') {
            if (!inQuotes && equals < 0)
                equals = i - 1;
        } else if (c == '\n' || c == '\r') {
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                --i;
                break;
            }
        } else if (c == '\\') {
            if (i < size) {
                const char escaped = text.at(i++);
                if (i < size) {
                    const char next = text.at(i);
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
                        ++i;
                }
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == ';') {
            if (i == start + 1) {
                while (i < size && text.at(i) != '\n' && text.at(i) != '\r')
                    ++i;
                while (i < size && isSpace(text.at(i)))
                    ++i;
                start = i;
            } else if (!inQuotes) {
                --i;
                break;
            }
        }
    }
    pos = i;
    line = {start, i - start, equals};
    return i > start;
}

// A group's or key's name as appendName() writes it; a '%' that starts no number stays. The
// two or four characters after it are read as QSettings reads them, as a number in base 16
// by QString's own reading, which also takes a sign, spaces, a "0x" and digits before a NUL.
QString nameOf(QByteArrayView written)
{
    const QString text = QString::fromUtf8(written);
    QString name;
    name.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\\') {
            name += u'/';
            ++i;
            continue;
        }
        if (c != u'%' || i == text.size() - 1) {
            name += QChar(c);
            ++i;
            continue;
        }
        const bool wide = text.at(i + 1) == u'U';
        const qsizetype first = wide ? i + 2 : i + 1;
        const qsizetype digits = wide ? 4 : 2;
        bool number = first + digits <= text.size();
        const ushort value = number ? QStringView(text).sliced(first, digits).toUShort(&number, 16) : 0;
        if (!number) {
            name += u'%';
            ++i;
            continue;
        }
        name += QChar(value);
        i = first + digits;
    }
    return name;
}

// A text value or a list of them, as appendValue() writes them: true, with the items in
// `list`, when the value is a list (it holds a comma outside quotes), else the text in `text`.
bool readValue(QByteArrayView value, QString& text, QStringList& list)
{
    static constexpr struct {
        char code;
        char16_t character;
    } escapes[] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},  {'r', '\r'}, {'t', '\t'},
                   {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    QStringDecoder utf8(QStringDecoder::Utf8);
    const qsizetype size = value.size();
    bool isList = false;
    bool inQuotes = false;
    bool itemQuoted = false;
    qsizetype i = 0;
    const auto skipSpaces = [&] {
        while (i < size && (value.at(i) == ' ' || value.at(i) == '\t'))
            ++i;
    };
    // Spaces and tabs at the end of an unquoted item go, down to the last escape.
    qsizetype keep = 0;
    const auto chopSpaces = [&] {
        while (text.size() > keep && (text.back() == u' ' || text.back() == u'\t'))
            text.chop(1);
    };
    const auto finish = [&] {
        if (isList)
            list.append(text);
        return isList;
    };

    skipSpaces();
    keep = text.size();
    while (i < size) {
        const char c = value.at(i);
        if (c == '\\') {
            if (++i >= size)
                return finish();
            const char code = value.at(i++);
            bool known = false;
            for (const auto& escape : escapes) {
                if (code == escape.code) {
                    text += QChar(escape.character);
                    known = true;
                    break;
                }
            }
            const bool hex = code == 'x';
            if (hex && i >= size)
                return finish();
            if (!known && ((hex && hexDigitValue(uchar(value.at(i))) >= 0) || octalValue(code) >= 0)) {
                // A character by its number: hex digits after 'x', or octal digits.
                char16_t number = hex ? 0 : char16_t(octalValue(code));
                const int base = hex ? 16 : 8;
                int digit = 0;
                while (i < size && (digit = hex ? hexDigitValue(uchar(value.at(i))) : octalValue(value.at(i))) >= 0) {
                    number = char16_t(number * base + digit);
                    ++i;
                }
                text += QChar(number);
                if (i >= size)
                    return finish();
            } else if (!known && (code == '\n' || code == '\r') && i < size) {
                // An escaped line end goes on with the next line.
                const char next = value.at(i);
                if ((next == '\n' || next == '\r') && next != code)
                    ++i;
            }
            keep = text.size();
            continue;
        }
        if (c == '"') {
            ++i;
            itemQuoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipSpaces();
                keep = text.size();
            }
            continue;
        }
        if (c == ',' && !inQuotes) {
            if (!itemQuoted)
                chopSpaces();
            if (!isList) {
                isList = true;
                list.clear();
            }
            list.append(text);
            text.clear();
            itemQuoted = false;
            ++i;
            skipSpaces();
            keep = 0;
            continue;
        }
        qsizetype end = i + 1;
        while (end < size && value.at(end) != '\\' && value.at(end) != '"' && value.at(end) != ',')
            ++end;
        text += utf8(value.sliced(i, end - i));
        i = end;
    }
    if (!itemQuoted)
        chopSpaces();
    return finish();
}

// The numbers of a tagged rectangle, size or point, split as QSettings splits them: an item
// ends at a space and at a ')', which does not start a new one, so that "4)x)" gives the
// items "4" and "4x" and the text has one number too many for its kind.
QList<int> numbersOf(QStringView text, qsizetype open)
{
    QList<int> numbers;
    QString item;
    for (const QChar c : text.sliced(open + 1)) {
        if (c == u')') {
            numbers.append(item.toInt());
        } else if (c == u' ') {
            numbers.append(item.toInt());
            item.clear();
        } else {
            item += c;
        }
    }
    return numbers;
}

// What a text stands for: a tagged value of its kind, a text that began with '@' (written
// with it doubled), or the text itself.
QVariant valueOfText(const QString& text)
{
    if (!text.startsWith(u'@'))
        return text;
    if (text.endsWith(u')')) {
        if (text.startsWith("@ByteArray("_L1))
            return QStringView(text).sliced(11).chopped(1).toLatin1();
        if (text.startsWith("@String("_L1))
            return text.sliced(8).chopped(1);
        const bool dateTime = text.startsWith("@DateTime("_L1);
        if (dateTime || text.startsWith("@Variant("_L1)) {
            QByteArray bytes = QStringView(text).sliced(dateTime ? 10 : 9).toLatin1();
            QDataStream stream(&bytes, QIODevice::ReadOnly);
            stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
            QVariant result;
            stream >> result;
            return result;
        }
        if (text.startsWith("@Rect("_L1)) {
            const QList<int> n = numbersOf(text, 5);
            if (n.size() == 4)
                return QRect(n[0], n[1], n[2], n[3]);
        } else if (text.startsWith("@Size("_L1)) {
            const QList<int> n = numbersOf(text, 5);
            if (n.size() == 2)
                return QSize(n[0], n[1]);
        } else if (text.startsWith("@Point("_L1)) {
            const QList<int> n = numbersOf(text, 6);
            if (n.size() == 2)
                return QPoint(n[0], n[1]);
        } else if (text == "@Invalid()"_L1) {
            return QVariant();
        }
    }
    if (text.startsWith("@@"_L1))
        return text.sliced(1);
    return text;
}

// A list's value: a list of texts, or of values when an item is tagged.
QVariant valueOfList(const QStringList& items)
{
    QStringList texts = items;
    for (QString& item : texts) {
        if (!item.startsWith(u'@'))
            continue;
        if (item.size() < 2 || item.at(1) != u'@') {
            QVariantList values;
            for (const QString& each : items)
                values.append(valueOfText(each));
            return values;
        }
        item.remove(0, 1);
    }
    return texts;
}

bool readDevice(QIODevice& device, QSettings::SettingsMap& values)
{
    values = decode(device.readAll());
    return true;
}

thread_local int t_writeError = 0;

bool writeDevice(QIODevice& device, const QSettings::SettingsMap& values)
{
    auto* file = qobject_cast<QFileDevice*>(&device);
    errno = 0;
    if (file && fillNewFile(*file, encode(values)))
        return true;
    t_writeError = errno;
    return false;
}

} // namespace

QSettings::Format format()
{
    static const QSettings::Format registered
        = QSettings::registerFormat(QStringLiteral("conf"), readDevice, writeDevice, Qt::CaseSensitive);
    return registered;
}

int takeWriteError()
{
    return std::exchange(t_writeError, 0);
}

QByteArray encode(const QSettings::SettingsMap& values)
{
    QMap<QString, QSettings::SettingsMap> groups;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const qsizetype slash = it.key().indexOf(u'/');
        if (slash < 0)
            groups[QString()].insert(it.key(), it.value());
        else
            groups[it.key().first(slash)].insert(it.key().sliced(slash + 1), it.value());
    }
    QByteArray out;
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        QByteArray header;
        appendName(group.key(), header);
        if (header.isEmpty())
            header = "[General]";
        else if (header.compare("general", Qt::CaseInsensitive) == 0)
            header = "[%General]";
        else
            header = '[' + header + ']';
        if (group != groups.cbegin())
            out += '\n';
        out += header + '\n';
        for (auto it = group->cbegin(); it != group->cend(); ++it) {
            appendName(it.key(), out);
            out += '=';
            appendValue(it.value(), out);
            out += '\n';
        }
    }
    return out;
}

QSettings::SettingsMap decode(QByteArrayView text)
{
    if (text.startsWith("\xef\xbb\xbf"))
        text = text.sliced(3);
    QSettings::SettingsMap values;
    QString group; // with a '/' after it, empty for [General]
    qsizetype pos = 0;
    Line line;
    while (nextLine(text, pos, line)) {
        const QByteArrayView content = text.sliced(line.start, line.length);
        if (content.startsWith('[')) {
            qsizetype close = content.indexOf(']');
            if (close < 0)
                close = content.size();
            const QByteArrayView name = content.first(close).sliced(1).trimmed();
            if (name.compare("general", Qt::CaseInsensitive) == 0) {
                group.clear();
            } else {
                group = name.compare("%general", Qt::CaseInsensitive) == 0 ? QString::fromLatin1(name.sliced(1))
                                                                           : nameOf(name);
                group += u'/';
            }
            continue;
        }
        if (line.equals < 0)
            continue; // a comment, or no value
        const qsizetype equals = line.equals - line.start;
        QString item;
        QStringList items;
        const bool isList = readValue(content.sliced(equals + 1), item, items);
        values.insert(group + nameOf(content.first(equals).trimmed()), isList ? valueOfList(items) : valueOfText(item));
    }
    return values;
}

} // namespace quorvi::platform::settingsformat
