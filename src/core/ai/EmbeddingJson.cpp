#include "core/ai/EmbeddingJson.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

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
        case '"':
            return string(nullptr);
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
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        default:
            return number(nullptr);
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
            case '/':
                plain = e;
                break;
            case 'b':
                plain = '\b';
                break;
            case 'f':
                plain = '\f';
                break;
            case 'n':
                plain = '\n';
                break;
            case 'r':
                plain = '\r';
                break;
            case 't':
                plain = '\t';
                break;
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
            default:
                return false;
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
const char* nextBoundary(const char* from, const char* end)
{
    static const char* keys[] = {"\"id\":", "\"embedding\":", "\"text\":", "\"timestamp\":"};
    for (const char* p = from; p + 3 < end; ++p) {
        p = static_cast<const char*>(std::memchr(p, '}', size_t(end - p)));
        if (!p || p + 3 >= end)
            return nullptr;
        if (p[1] != ',' || p[2] != '{')
            continue;
        const char* start = p + 2;
        for (const char* key : keys) {
            const size_t n = std::strlen(key);
            if (size_t(end - start - 1) >= n && std::memcmp(start + 1, key, n) == 0)
                return start;
        }
    }
    return nullptr;
}

// Reads the text in slices on several threads when it is large; nothing when it is not of
// the stored form.
bool readText(const char* begin, const char* end, StoredEmbeddings* out, qsizetype* count)
{
    const qsizetype size = qsizetype(end - begin);
    const int threads = std::max(1, QThread::idealThreadCount());
    constexpr qsizetype kMinimumSlice = 4 << 20;
    const int slices = int(std::min<qsizetype>(threads, size / kMinimumSlice));
    if (slices >= 2) {
        // The first slice starts after "[", the last ends before "]".
        const char* open = begin;
        while (open < end && (*open == ' ' || *open == '\n' || *open == '\r' || *open == '\t'))
            ++open;
        const char* close = end;
        while (close > open && (close[-1] == ' ' || close[-1] == '\n' || close[-1] == '\r' || close[-1] == '\t'))
            --close;
        if (open < close && *open == '[' && close[-1] == ']') {
            std::vector<const char*> starts{open + 1};
            for (int k = 1; k < slices; ++k) {
                const char* guess = begin + size * k / slices;
                if (guess <= starts.back())
                    continue;
                const char* b = nextBoundary(guess, close - 1);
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
                parts[i].end = i + 1 < starts.size() ? starts[i + 1] - 1 : close - 1; // drop the "," or "]"
            }
            QtConcurrent::blockingMap(parts, [out](Slice& s) {
                s.ok = readRun(s.begin, s.end, out ? &s.part : nullptr, &s.count);
            });
            bool ok = true;
            for (const Slice& s : parts)
                ok = ok && s.ok;
            if (ok) {
                qsizetype n = 0;
                for (Slice& s : parts) {
                    n += s.count;
                    if (out)
                        out->appendAll(std::move(s.part));
                }
                *count = n;
                return true;
            }
            if (out)
                out->clear();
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
        case '"':
            out.append("\\\"", 2);
            break;
        case '\\':
            out.append("\\\\", 2);
            break;
        case '\n':
            out.append("\\n", 2);
            break;
        case '\r':
            out.append("\\r", 2);
            break;
        case '\t':
            out.append("\\t", 2);
            break;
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
