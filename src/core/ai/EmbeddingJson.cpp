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

void appendUtf8String(QByteArray& out, QByteArrayView utf8)
{
    static const char hex[] = "0123456789abcdef";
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

namespace {

bool allFinite(const double* vector, qsizetype dimension)
{
    for (qsizetype i = 0; i < dimension; ++i) {
        if (!std::isfinite(vector[i]))
            return false;
    }
    return true;
}

// A finite norm means finite values; an infinite one may still come of large ones, so only
// then are the values looked at.
bool isWritable(const StoredEmbeddings& elements, qsizetype i)
{
    return (std::isfinite(elements.norm(i)) || allFinite(elements.vector(i), elements.dimension(i)))
        && std::isfinite(elements.timestamp(i).referenceSeconds());
}

// Writes one element whose vector values and time are known to be finite.
void appendChecked(QByteArray& out, QByteArrayView utf8Id, const double* vector, qsizetype dimension,
                   QByteArrayView utf8Text, double stamp)
{
    // Room for the element at most, grown by half at least: a list encoded element by
    // element then copies its bytes a few times, not once per element.
    const qsizetype needed = out.size() + dimension * 24 + utf8Text.size() * 6 + utf8Id.size() * 6 + 64;
    if (needed > out.capacity())
        out.reserve(std::max(needed, out.capacity() + out.capacity() / 2));
    out.append("{\"id\":");
    appendUtf8String(out, utf8Id);
    out.append(",\"embedding\":[");
    for (qsizetype i = 0; i < dimension; ++i) {
        if (i)
            out.append(',');
        appendNumber(out, vector[i]);
    }
    out.append("],\"text\":");
    appendUtf8String(out, utf8Text);
    out.append(",\"timestamp\":");
    appendNumber(out, stamp);
    out.append('}');
}

} // namespace

bool appendElement(QByteArray& out, const QString& id, const double* vector, qsizetype dimension, const QString& text,
                   Timestamp timestamp)
{
    const double stamp = timestamp.referenceSeconds();
    if (!allFinite(vector, dimension) || !std::isfinite(stamp))
        return false;
    appendChecked(out, QByteArrayView(id.toUtf8()), vector, dimension, QByteArrayView(text.toUtf8()), stamp);
    return true;
}

bool appendElement(QByteArray& out, const StoredEmbeddings& elements, qsizetype i)
{
    if (!isWritable(elements, i))
        return false;
    appendChecked(out, elements.utf8Id(i), elements.vector(i), elements.dimension(i), elements.utf8Text(i),
                  elements.timestamp(i).referenceSeconds());
    return true;
}

bool isWritable(const StoredEmbeddings& elements)
{
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (!isWritable(elements, i))
            return false;
    }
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
