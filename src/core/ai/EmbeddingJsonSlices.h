#pragma once

#include <QtGlobal>
#include <vector>

#include "core/ai/StoredEmbeddings.h"

// Reading a run of elements in slices on several threads: a large value is cut at element
// boundaries and the slices are read side by side.
namespace quorvi::EmbeddingJson::detail {

// Where an element may start at or after `from`: just after the "}," before the "{" of an
// element that begins with one of the four keys; nothing when there is none before `end`.
const char* nextBoundary(const char* from, const char* end);
// The last such place in [from, end).
const char* lastBoundary(const char* from, const char* end);

// Where the slices of a run of elements "{..},{..}" spanning [begin, end) start: `begin`,
// then a boundary near each equal share of it, one slice per thread and none under 4 MB.
// Slice i ends just before the "," in front of start i + 1.
std::vector<const char*> sliceStarts(const char* begin, const char* end);

// Reads a run of elements "{..},{..}" spanning exactly [begin, end), in slices on several
// threads when it is large. The elements are added to `out` and counted only when the whole
// run is valid; without `sequentially`, a run whose slices cannot be read is left alone.
bool readRunInSlices(const char* begin, const char* end, StoredEmbeddings* out, qsizetype* count, bool sequentially);

} // namespace quorvi::EmbeddingJson::detail
