#include "core/ai/EmbeddingJsonGrammar.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "core/platform/HexDigit.h"

namespace quorvi::EmbeddingJson::detail {

bool Reader::element(StoredEmbeddings* out)
{
    m_ranOut = false;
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
        out->appendUtf8(QByteArrayView(id), m_vector.data(), qsizetype(m_vector.size()), QByteArrayView(text),
                        Timestamp::fromReferenceSeconds(stamp));
    return true;
}

bool Reader::value(int depth)
{
    if (depth > 512)
        return false;
    skipSpace();
    if (m_p >= m_end)
        return ranOut();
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

bool Reader::literal(const char* word)
{
    const size_t n = std::strlen(word);
    const size_t left = size_t(m_end - m_p);
    if (left < n)
        return std::memcmp(m_p, word, left) == 0 ? ranOut() : false;
    if (std::memcmp(m_p, word, n) != 0)
        return false;
    m_p += n;
    return true;
}

bool Reader::number(double* out)
{
    const char* start = m_p;
    const char* p = m_p;
    const bool negative = p < m_end && *p == '-';
    if (negative)
        ++p;
    if (p >= m_end)
        return ranOut();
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
        if (p >= m_end)
            return ranOut();
        if (*p < '0' || *p > '9')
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
        if (p >= m_end)
            return ranOut();
        if (*p < '0' || *p > '9')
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

bool Reader::hex4(unsigned* out)
{
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
        if (m_p + i == m_end)
            return ranOut();
        const int d = hexDigitValue(m_p[i]);
        if (d < 0)
            return false;
        v = v * 16 + unsigned(d);
    }
    m_p += 4;
    *out = v;
    return true;
}

void Reader::appendUtf8(QByteArray* out, unsigned cp)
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

bool Reader::utf8Sequence()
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
    for (qsizetype i = 1; i < length; ++i) {
        if (m_p + i == m_end)
            return ranOut();
        if (byte(i) < (i == 1 ? low : 0x80) || byte(i) > (i == 1 ? high : 0xBF))
            return false;
    }
    m_p += length;
    return true;
}

bool Reader::string(QByteArray* out)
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
        if (m_p >= m_end)
            return ranOut();
        if (static_cast<unsigned char>(*m_p) < 0x20)
            return false;
        if (out)
            out->append(run, qsizetype(m_p - run));
        if (*m_p == '"') {
            ++m_p;
            return true;
        }
        ++m_p; // the backslash
        if (m_p >= m_end)
            return ranOut();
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

} // namespace quorvi::EmbeddingJson::detail
