#include "core/ai/EmbeddingJson.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quorvi::EmbeddingJson {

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
    // Room for the element at most, grown by half at least: a list encoded element by
    // element then copies its bytes a few times, not once per element.
    const qsizetype needed = out.size() + dimension * 24 + text.size() * 3 + id.size() * 3 + 64;
    if (needed > out.capacity())
        out.reserve(std::max(needed, out.capacity() + out.capacity() / 2));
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
