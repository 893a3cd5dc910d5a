#pragma once

#include <QByteArray>
#include <QList>
#include <atomic>
#include <optional>

#include "core/ai/StoredEmbeddings.h"
#include "core/models/EmbeddingData.h"

namespace quorvi::EmbeddingJson {

// The stored form of the embeddings: a compact JSON array of objects with the keys
// "id" (string), "embedding" (array of numbers), "text" (string) and "timestamp"
// (seconds since 2001-01-01 00:00:00 UTC). Reading needs all four keys with these types in
// every element and ignores further keys.

// Large values are read in slices on several threads.

// Decodes a whole stored value; nothing when it is not valid in every element.
std::optional<StoredEmbeddings> decode(const QByteArray& json);

// Counts the elements of a stored value, checking every element's keys and types without
// converting the vector numbers; nothing when the value is not of the stored form.
std::optional<qsizetype> count(const QByteArray& json);

std::optional<StoredEmbeddings> decode(const char* data, qsizetype size);
std::optional<qsizetype> count(const char* data, qsizetype size);

// A stored value read from an open file a window at a time, so a large value is never in
// memory whole beside its decoded copy.
struct FileReading {
    enum Status {
        Whole,      // the value is of the stored form
        Torn,       // its end was cut off by an interrupted append; see intactLength
        Unreadable, // anything else, also a file that cannot be read
    };
    Status status = Unreadable;
    // Every element, or every complete one of a torn value; filled only when decoding.
    StoredEmbeddings elements;
    qsizetype count = 0;
    // Of a torn value: the bytes that hold "[" and every complete element, so that these
    // bytes followed by "]" are the value without the unfinished element.
    qint64 intactLength = 0;
    // Of a whole value: the offset of its closing bracket.
    qint64 closeAt = 0;
    // Of a value decoded from its start: EmbeddingCache::fingerprint() of the bytes before
    // its closing bracket (of a torn value: of its intact bytes), worked out as they were
    // read; nothing when it could not be.
    std::optional<quint64> fingerprint;
    // The read was given up midway (see readFile()): nothing above holds.
    bool abandoned = false;
};
// A large value is read a window of this many bytes at a time; a few windows are held at once
// (their slices being read side by side), so that the value is never in memory whole beside
// its decoded copy.
constexpr qsizetype kWindowBytes = qsizetype(32) << 20;

// `window` bounds the bytes held at a time (a single element larger than that is still read
// whole); without `decode` the elements are only checked and counted. A `from` after the
// start reads only what follows a value's first elements, up to where those end (as an
// EmbeddingCache covers them): its elements and count are those after that point. Once
// `abandoned` is set, the read stops at its next window (the items of the windows in flight
// that have started end first) and gives a reading marked abandoned.
FileReading readFile(int fd, qint64 size, bool decode, qsizetype window = kWindowBytes, qint64 from = 0,
                     const std::atomic<bool>* abandoned = nullptr);

// Appends one element in its compact form (no separator). False, with out unchanged, when
// the element cannot be written as JSON (a vector value that is not finite).
bool appendElement(QByteArray& out, const QString& id, const double* vector, qsizetype dimension, const QString& text,
                   Timestamp timestamp);

// The same for element `i` of a decoded store, whose texts are UTF-8 already.
bool appendElement(QByteArray& out, const StoredEmbeddings& elements, qsizetype i);

// Whether every element can be written as JSON: all vector values and visit times finite.
// Looks at a vector's values only where its norm is not finite, so a large store is checked
// in a moment.
bool isWritable(const StoredEmbeddings& elements);

// The whole stored value for a list; nothing when an element cannot be written.
std::optional<QByteArray> encode(const QList<EmbeddingData>& list);

// Appends the shortest text that reads back as exactly this double (finite values only).
void appendNumber(QByteArray& out, double value);
// Appends a JSON string literal of UTF-8 text.
void appendUtf8String(QByteArray& out, QByteArrayView utf8);

} // namespace quorvi::EmbeddingJson
