#include "core/ai/EmbeddingJson.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include <cerrno>
#include <string.h>
#include <unistd.h>

#include "core/ai/HexDigit.h"

namespace quorvi::EmbeddingJson {

namespace {

// A reader for the stored form that checks the JSON grammar as it goes. Vectors go straight
// into the decoded store; values of other keys are checked and skipped.
class Reader {
public:
    Reader(const char* begin, const char* end, bool convert)
        : m_p(begin)
        , m_end(end)
        , m_convert(convert)
    {
    }

    const char* position() const { return m_p; }
    bool atEnd() const { return m_p == m_end; }

    void skipSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    bool take(char c)
    {
        skipSpace();
        if (m_p < m_end && *m_p == c) {
            ++m_p;
            return true;
        }
        return false;
    }

    bool peek(char c)
    {
        skipSpace();
        return m_p < m_end && *m_p == c;
    }

    // One element object into `out` (or only checked when not converting).
    bool element(StoredEmbeddings* out)
    {
        if (!take('{'))
            return false;
        bool hasId = false, hasVector = false, hasText = false, hasStamp = false;
        QByteArray id, text;
        double stamp = 0.0;
        m_vector.clear();
        if (!take('}')) {
            do {
                QByteArray key;
                if (!peek('"') || !string(&key) || !take(':'))
                    return false;
                skipSpace();
                // A repeated key counts with its last value, as in other JSON readers.
                if (key == "id") {
                    id.clear();
                    if (!peek('"') || !string(m_convert ? &id : nullptr))
                        return false;
                    hasId = true;
                } else if (key == "text") {
                    text.clear();
                    if (!peek('"') || !string(m_convert ? &text : nullptr))
                        return false;
                    hasText = true;
                } else if (key == "timestamp") {
                    if (!number(&stamp))
                        return false;
                    hasStamp = true;
                } else if (key == "embedding") {
                    m_vector.clear();
                    if (!take('['))
                        return false;
                    if (!take(']')) {
                        do {
                            skipSpace();
                            double v = 0.0;
                            if (!number(m_convert ? &v : nullptr))
                                return false;
                            if (m_convert)
                                m_vector.push_back(v);
                        } while (take(','));
                        if (!take(']'))
                            return false;
                    }
                    hasVector = true;
                } else if (!value(0)) {
                    return false;
                }
            } while (take(','));
            if (!take('}'))
                return false;
        }
        if (!(hasId && hasVector && hasText && hasStamp))
            return false;
        if (out)
            out->append(QString::fromUtf8(id), m_vector.data(), qsizetype(m_vector.size()), text,
                        Timestamp::fromReferenceSeconds(stamp));
        return true;
    }

private:
    // Any JSON value, checked and skipped.
    bool value(int depth)
    {
        if (depth > 512)
            return false;
        skipSpace();
        if (m_p >= m_end)
            return false;
        switch (*m_p) {
        case '"': return string(nullptr);
        case '{':
            ++m_p;
            if (take('}'))
                return true;
            do {
                if (!peek('"') || !string(nullptr) || !take(':') || !value(depth + 1))
                    return false;
            } while (take(','));
            return take('}');
        case '[':
            ++m_p;
            if (take(']'))
                return true;
            do {
                if (!value(depth + 1))
                    return false;
            } while (take(','));
            return take(']');
        case 't': return literal("true");
        case 'f': return literal("false");
        case 'n': return literal("null");
        default: return number(nullptr);
        }
    }

    bool literal(const char* word)
    {
        const size_t n = std::strlen(word);
        if (size_t(m_end - m_p) < n || std::memcmp(m_p, word, n) != 0)
            return false;
        m_p += n;
        return true;
    }

    // A number by the JSON grammar; converted when `out` is given. A number too large for a
    // double is refused whether converted or not; one too small for it reads as zero.
    bool number(double* out)
    {
        const char* start = m_p;
        const char* p = m_p;
        const bool negative = p < m_end && *p == '-';
        if (negative)
            ++p;
        if (p >= m_end)
            return false;
        // The decimal exponent of the first significant digit, to tell a number that is too
        // large for a double from one that is too small.
        qint64 magnitude = 0;
        bool significant = false;
        if (*p == '0') {
            ++p;
        } else if (*p >= '1' && *p <= '9') {
            significant = true;
            while (p < m_end && *p >= '0' && *p <= '9') {
                ++p;
                ++magnitude;
            }
            --magnitude;
        } else {
            return false;
        }
        if (p < m_end && *p == '.') {
            ++p;
            if (p >= m_end || *p < '0' || *p > '9')
                return false;
            for (qint64 place = -1; p < m_end && *p >= '0' && *p <= '9'; ++p, --place) {
                if (!significant && *p != '0') {
                    significant = true;
                    magnitude = place;
                }
            }
        }
        if (p < m_end && (*p == 'e' || *p == 'E')) {
            ++p;
            const bool negativeExponent = p < m_end && *p == '-';
            if (p < m_end && (*p == '+' || *p == '-'))
                ++p;
            if (p >= m_end || *p < '0' || *p > '9')
                return false;
            qint64 exponent = 0;
            for (; p < m_end && *p >= '0' && *p <= '9'; ++p)
                exponent = std::min<qint64>(exponent * 10 + (*p - '0'), qint64(1) << 40);
            magnitude += negativeExponent ? -exponent : exponent;
        }
        // Doubles reach about 1.8e308; anything from 1e308 on is converted to be sure.
        double value = 0.0;
        if (out || (significant && magnitude >= 308)) {
            const auto result = std::from_chars(start, p, value);
            if (result.ptr != p)
                return false;
            if (result.ec == std::errc::result_out_of_range) {
                if (significant && magnitude >= 0)
                    return false; // too large
                value = negative ? -0.0 : 0.0;
            } else if (result.ec != std::errc()) {
                return false;
            }
        }
        if (out)
            *out = value;
        m_p = p;
        return true;
    }

    bool hex4(unsigned* out)
    {
        if (m_end - m_p < 4)
            return false;
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = hexDigitValue(m_p[i]);
            if (d < 0)
                return false;
            v = v * 16 + unsigned(d);
        }
        m_p += 4;
        *out = v;
        return true;
    }

    static void appendUtf8(QByteArray* out, unsigned cp)
    {
        if (cp < 0x80) {
            out->append(char(cp));
        } else if (cp < 0x800) {
            out->append(char(0xC0 | (cp >> 6)));
            out->append(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out->append(char(0xE0 | (cp >> 12)));
            out->append(char(0x80 | ((cp >> 6) & 0x3F)));
            out->append(char(0x80 | (cp & 0x3F)));
        } else {
            out->append(char(0xF0 | (cp >> 18)));
            out->append(char(0x80 | ((cp >> 12) & 0x3F)));
            out->append(char(0x80 | ((cp >> 6) & 0x3F)));
            out->append(char(0x80 | (cp & 0x3F)));
        }
    }

    // Steps over one well-formed UTF-8 sequence of two to four bytes (no overlong forms, no
    // surrogates, nothing above U+10FFFF).
    bool utf8Sequence()
    {
        const auto byte = [this](qsizetype i) { return static_cast<unsigned char>(m_p[i]); };
        const unsigned char lead = byte(0);
        qsizetype length = 0;
        unsigned char low = 0x80, high = 0xBF; // the allowed range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (m_end - m_p < length || byte(1) < low || byte(1) > high)
            return false;
        for (qsizetype i = 2; i < length; ++i) {
            if (byte(i) < 0x80 || byte(i) > 0xBF)
                return false;
        }
        m_p += length;
        return true;
    }

    // A string literal (the reader stands on its opening quote), unescaped into `out` as
    // UTF-8 when given.
    bool string(QByteArray* out)
    {
        ++m_p;
        const char* run = m_p;
        for (;;) {
            for (;;) {
                while (m_p < m_end && *m_p != '"' && *m_p != '\\' && static_cast<unsigned char>(*m_p) >= 0x20
                       && static_cast<unsigned char>(*m_p) < 0x80)
                    ++m_p;
                if (m_p >= m_end || static_cast<unsigned char>(*m_p) < 0x80)
                    break;
                if (!utf8Sequence())
                    return false;
            }
            if (m_p >= m_end || static_cast<unsigned char>(*m_p) < 0x20)
                return false;
            if (out)
                out->append(run, qsizetype(m_p - run));
            if (*m_p == '"') {
                ++m_p;
                return true;
            }
            ++m_p; // the backslash
            if (m_p >= m_end)
                return false;
            const char e = *m_p++;
            char plain = 0;
            switch (e) {
            case '"':
            case '\\':
            case '/': plain = e; break;
            case 'b': plain = '\b'; break;
            case 'f': plain = '\f'; break;
            case 'n': plain = '\n'; break;
            case 'r': plain = '\r'; break;
            case 't': plain = '\t'; break;
            case 'u': {
                unsigned cp = 0;
                if (!hex4(&cp))
                    return false;
                if (cp >= 0xD800 && cp <= 0xDBFF && m_end - m_p >= 6 && m_p[0] == '\\' && m_p[1] == 'u') {
                    const char* save = m_p;
                    m_p += 2;
                    unsigned low = 0;
                    if (hex4(&low) && low >= 0xDC00 && low <= 0xDFFF)
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    else
                        m_p = save;
                }
                if (cp >= 0xD800 && cp <= 0xDFFF)
                    cp = 0xFFFD; // a lone surrogate
                if (out)
                    appendUtf8(out, cp);
                break;
            }
            default: return false;
            }
            if (plain && out)
                out->append(plain);
            run = m_p;
        }
    }

    const char* m_p;
    const char* m_end;
    bool m_convert;
    std::vector<double> m_vector;
};

// Reads a run of elements "{..},{..}" spanning exactly [begin, end).
bool readRun(const char* begin, const char* end, StoredEmbeddings* out, qsizetype* count)
{
    Reader reader(begin, end, out != nullptr);
    qsizetype n = 0;
    do {
        if (!reader.element(out))
            return false;
        ++n;
    } while (reader.take(','));
    reader.skipSpace();
    *count = n;
    return reader.atEnd();
}

// Reads the whole text: "[" elements "]" and nothing after.
bool readAll(const char* begin, const char* end, StoredEmbeddings* out, qsizetype* count)
{
    Reader reader(begin, end, out != nullptr);
    if (!reader.take('['))
        return false;
    qsizetype n = 0;
    if (!reader.take(']')) {
        do {
            if (!reader.element(out))
                return false;
            ++n;
        } while (reader.take(','));
        if (!reader.take(']'))
            return false;
    }
    reader.skipSpace();
    *count = n;
    return reader.atEnd();
}

// Where an element may start after `from`: the "{" of a "},{" followed by one of the four
// keys. Inside a string a quote is always escaped, so such a place is almost always a real
// boundary; a wrong guess makes a slice fail to read, and the whole text is then read in one go.
bool isBoundaryAt(const char* p, const char* end)
{
    static const char* keys[] = {"\"id\":", "\"embedding\":", "\"text\":", "\"timestamp\":"};
    if (p + 3 >= end || p[1] != ',' || p[2] != '{')
        return false;
    const char* start = p + 2;
    for (const char* key : keys) {
        const size_t n = std::strlen(key);
        if (size_t(end - start - 1) >= n && std::memcmp(start + 1, key, n) == 0)
            return true;
    }
    return false;
}

const char* nextBoundary(const char* from, const char* end)
{
    for (const char* p = from; p + 3 < end; ++p) {
        p = static_cast<const char*>(std::memchr(p, '}', size_t(end - p)));
        if (!p || p + 3 >= end)
            return nullptr;
        if (isBoundaryAt(p, end))
            return p + 2;
    }
    return nullptr;
}

// The last such place in [from, end).
const char* lastBoundary(const char* from, const char* end)
{
    const char* p = end;
    while (p > from) {
        p = static_cast<const char*>(::memrchr(from, '}', size_t(p - from)));
        if (!p)
            return nullptr;
        if (isBoundaryAt(p, end))
            return p + 2;
    }
    return nullptr;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Reads a run of elements "{..},{..}" spanning exactly [begin, end), in slices on several
// threads when it is large. The elements are added to `out` and counted only when the whole
// run is valid; without `sequentially`, a run whose slices cannot be read is left alone.
bool readRunInSlices(const char* begin, const char* end, StoredEmbeddings* out, qsizetype* count, bool sequentially)
{
    const qsizetype size = qsizetype(end - begin);
    const int threads = std::max(1, QThread::idealThreadCount());
    constexpr qsizetype kMinimumSlice = 4 << 20;
    const int slices = int(std::min<qsizetype>(threads, size / kMinimumSlice));
    if (slices >= 2) {
        std::vector<const char*> starts{begin};
        for (int k = 1; k < slices; ++k) {
            const char* guess = begin + size * k / slices;
            if (guess <= starts.back())
                continue;
            const char* b = nextBoundary(guess, end);
            if (b && b > starts.back())
                starts.push_back(b);
        }
        struct Slice {
            const char* begin;
            const char* end;
            StoredEmbeddings part;
            qsizetype count = 0;
            bool ok = false;
        };
        std::vector<Slice> parts(starts.size());
        for (size_t i = 0; i < starts.size(); ++i) {
            parts[i].begin = starts[i];
            parts[i].end = i + 1 < starts.size() ? starts[i + 1] - 1 : end; // drop the ","
        }
        QtConcurrent::blockingMap(
            parts, [out](Slice& s) { s.ok = readRun(s.begin, s.end, out ? &s.part : nullptr, &s.count); });
        bool ok = true;
        for (const Slice& s : parts)
            ok = ok && s.ok;
        if (ok) {
            for (Slice& s : parts) {
                *count += s.count;
                if (out)
                    out->appendAll(std::move(s.part));
            }
            return true;
        }
    }
    if (!sequentially)
        return false;
    StoredEmbeddings part;
    qsizetype n = 0;
    if (!readRun(begin, end, out ? &part : nullptr, &n))
        return false;
    *count += n;
    if (out)
        out->appendAll(std::move(part));
    return true;
}

// Whether [p, end) is the start of one JSON object cut off before its end, white space
// around it allowed (nothing at all counts too). Brackets and strings are checked, not the
// grammar of the values: what matters is that the object never closed.
bool isCutObject(const char* p, const char* end)
{
    while (p < end && isSpace(*p))
        ++p;
    if (p == end)
        return true;
    if (*p != '{')
        return false;
    std::vector<char> open;
    bool inString = false;
    bool escaped = false;
    for (; p < end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            else if (c < 0x20)
                return false;
            continue;
        }
        switch (c) {
        case '"': inString = true; break;
        case '{':
        case '[': open.push_back(char(c)); break;
        case '}':
        case ']':
            if (open.empty() || open.back() != (c == '}' ? '{' : '['))
                return false;
            open.pop_back();
            if (open.empty())
                return false; // it closed: a whole object, not a cut one
            break;
        default:
            if (c < 0x20 && !isSpace(char(c)))
                return false;
        }
    }
    return true;
}

// Reads the text in slices on several threads when it is large; nothing when it is not of
// the stored form.
bool readText(const char* begin, const char* end, StoredEmbeddings* out, qsizetype* count)
{
    // The slices run from after "[" to before "]".
    const char* open = begin;
    while (open < end && isSpace(*open))
        ++open;
    const char* close = end;
    while (close > open && isSpace(close[-1]))
        --close;
    if (close - open > 2 && *open == '[' && close[-1] == ']') {
        qsizetype n = 0;
        if (readRunInSlices(open + 1, close - 1, out, &n, false)) {
            *count = n;
            return true;
        }
    }
    return readAll(begin, end, out, count);
}

} // namespace

std::optional<StoredEmbeddings> decode(const char* data, qsizetype size)
{
    StoredEmbeddings out;
    qsizetype n = 0;
    if (!readText(data, data + size, &out, &n))
        return std::nullopt;
    return out;
}

std::optional<qsizetype> count(const char* data, qsizetype size)
{
    qsizetype n = 0;
    if (!readText(data, data + size, nullptr, &n))
        return std::nullopt;
    return n;
}

std::optional<StoredEmbeddings> decode(const QByteArray& json)
{
    return decode(json.constData(), json.size());
}

std::optional<qsizetype> count(const QByteArray& json)
{
    return count(json.constData(), json.size());
}

FileReading readFile(int fd, qint64 size, bool decode, qsizetype window, qint64 from)
{
    FileReading result;
    StoredEmbeddings* out = decode ? &result.elements : nullptr;
    const auto unreadable = [&result] {
        result = FileReading();
        return std::move(result);
    };
    QByteArray buffer;
    qsizetype filled = 0;
    qint64 bufferOffset = 0; // of buffer[0] in the file
    qint64 intact = -1;      // just after "[" or after the last complete element read so far
    bool grow = false;
    bool mayClose = true; // whether "]" may come next
    if (from > 0) {
        // After elements read before: "]", or "," and more elements.
        if (from > size)
            return unreadable();
        bufferOffset = from;
        intact = from;
        char c = 0;
        qint64 at = from;
        for (;; ++at) {
            if (at == size)
                break;
            if (::pread(fd, &c, 1, at) != 1)
                return unreadable();
            if (!isSpace(c))
                break;
        }
        if (at < size && c == ',') {
            bufferOffset = at + 1;
            mayClose = false;
        } else if (at < size && c != ']' && c != '\0') {
            return unreadable();
        }
    }
    for (;;) {
        const qint64 wanted = std::max<qint64>(window, grow ? qint64(filled) * 2 : 0);
        const qsizetype capacity = qsizetype(std::min<qint64>(wanted, size - bufferOffset));
        if (buffer.size() < capacity)
            buffer.resize(capacity);
        while (filled < capacity) {
            const ssize_t n = ::pread(fd, buffer.data() + filled, size_t(capacity - filled), bufferOffset + filled);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return unreadable();
            filled += n;
        }
        const bool atEnd = bufferOffset + filled >= size;
        const char* b = buffer.constData();
        const char* e = b + filled;
        const char* p = b;
        if (intact < 0) {
            while (p < e && isSpace(*p))
                ++p;
            if (p == e || *p != '[')
                return unreadable();
            ++p;
            intact = bufferOffset + (p - b);
        }
        if (!atEnd) {
            // Whole elements up to the last boundary in the window; the rest waits for more.
            const char* cut = lastBoundary(p, e);
            grow = cut == nullptr;
            if (cut) {
                if (!readRunInSlices(p, cut - 1, out, &result.count, true))
                    return unreadable();
                intact = bufferOffset + (cut - 1 - b);
                p = cut;
                mayClose = false;
            }
            std::memmove(buffer.data(), p, size_t(e - p));
            bufferOffset += p - b;
            filled = qsizetype(e - p);
            continue;
        }

        // The last window: the remaining elements, then "]".
        const char* close = e;
        while (close > p && isSpace(close[-1]))
            --close;
        if (close > p && close[-1] == ']') {
            const char* inner = p;
            while (inner < close - 1 && isSpace(*inner))
                ++inner;
            result.closeAt = bufferOffset + (close - 1 - b);
            if (inner == close - 1 && mayClose) {
                result.status = FileReading::Whole; // an empty array, or nothing after `from`
                return result;
            }
            if (readRunInSlices(p, close - 1, out, &result.count, true)) {
                result.status = FileReading::Whole;
                return result;
            }
        }

        // An append cut off: complete elements, perhaps a "," and the start of one more, no "]".
        // Blocks that were never written read as zero bytes.
        const char* tail = e;
        while (tail > p && (isSpace(tail[-1]) || tail[-1] == '\0'))
            --tail;
        Reader reader(p, tail, decode);
        StoredEmbeddings last;
        qsizetype n = 0;
        for (;;) {
            const char* start = reader.position();
            if (!reader.element(out ? &last : nullptr)) {
                if (!isCutObject(start, tail))
                    return unreadable();
                break;
            }
            ++n;
            intact = bufferOffset + (reader.position() - b);
            if (!reader.take(',')) {
                reader.skipSpace();
                if (!reader.atEnd())
                    return unreadable();
                break;
            }
        }
        result.status = FileReading::Torn;
        result.count += n;
        if (out)
            out->appendAll(std::move(last));
        result.intactLength = intact;
        return result;
    }
}

void appendNumber(QByteArray& out, double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, qsizetype(result.ptr - buffer));
}

void appendString(QByteArray& out, const QString& text)
{
    static const char hex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    out.append('"');
    for (char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out.append("\\\"", 2); break;
        case '\\': out.append("\\\\", 2); break;
        case '\n': out.append("\\n", 2); break;
        case '\r': out.append("\\r", 2); break;
        case '\t': out.append("\\t", 2); break;
        default:
            if (u < 0x20) {
                const char escaped[6] = {'\\', 'u', '0', '0', hex[u >> 4], hex[u & 15]};
                out.append(escaped, 6);
            } else {
                out.append(c);
            }
        }
    }
    out.append('"');
}

bool appendElement(QByteArray& out, const QString& id, const double* vector, qsizetype dimension, const QString& text,
                   Timestamp timestamp)
{
    for (qsizetype i = 0; i < dimension; ++i) {
        if (!std::isfinite(vector[i]))
            return false;
    }
    const double stamp = timestamp.referenceSeconds();
    if (!std::isfinite(stamp))
        return false;
    out.reserve(out.size() + dimension * 24 + text.size() * 3 + id.size() * 3 + 64);
    out.append("{\"id\":");
    appendString(out, id);
    out.append(",\"embedding\":[");
    for (qsizetype i = 0; i < dimension; ++i) {
        if (i)
            out.append(',');
        appendNumber(out, vector[i]);
    }
    out.append("],\"text\":");
    appendString(out, text);
    out.append(",\"timestamp\":");
    appendNumber(out, stamp);
    out.append('}');
    return true;
}

std::optional<QByteArray> encode(const QList<EmbeddingData>& list)
{
    QByteArray out;
    out.append('[');
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i)
            out.append(',');
        const EmbeddingData& d = list.at(i);
        if (!appendElement(out, d.id, d.embedding.constData(), d.embedding.size(), d.text, d.timestamp))
            return std::nullopt;
    }
    out.append(']');
    return out;
}

} // namespace quorvi::EmbeddingJson
