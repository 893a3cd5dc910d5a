#pragma once

#include <QByteArray>
#include <vector>

#include "core/ai/StoredEmbeddings.h"

// The grammar of the stored embeddings' JSON, shared by the readers of whole values, of
// slices and of files.
namespace quorvi::EmbeddingJson::detail {

inline bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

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
    // Whether reading failed because the text ended where more was needed.
    bool ranOutOfText() const { return m_ranOut; }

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
        m_ranOut = m_p == m_end;
        return false;
    }

    bool peek(char c)
    {
        skipSpace();
        m_ranOut = m_p == m_end;
        return m_p < m_end && *m_p == c;
    }

    // One element object into `out` (or only checked when not converting).
    bool element(StoredEmbeddings* out);

private:
    // The text ended where more was needed.
    bool ranOut()
    {
        m_p = m_end;
        m_ranOut = true;
        return false;
    }
    // Any JSON value, checked and skipped.
    bool value(int depth);
    bool literal(const char* word);
    // A number by the JSON grammar; converted when `out` is given. A number too large for a
    // double is refused whether converted or not; one too small for it reads as zero.
    bool number(double* out);
    bool hex4(unsigned* out);
    static void appendUtf8(QByteArray* out, unsigned cp);
    // Steps over one well-formed UTF-8 sequence of two to four bytes (no overlong forms, no
    // surrogates, nothing above U+10FFFF).
    bool utf8Sequence();
    // A string literal (the reader stands on its opening quote), unescaped into `out` as
    // UTF-8 when given.
    bool string(QByteArray* out);

    const char* m_p;
    const char* m_end;
    bool m_convert;
    bool m_ranOut = false;
    std::vector<double> m_vector;
};

// Reads a run of elements "{..},{..}" spanning exactly [begin, end).
bool readRun(const char* begin, const char* end, StoredEmbeddings* out, qsizetype* count);

// Reads the whole text: "[" elements "]" and nothing after.
bool readAll(const char* begin, const char* end, StoredEmbeddings* out, qsizetype* count);

} // namespace quorvi::EmbeddingJson::detail
