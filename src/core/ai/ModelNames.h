#pragma once

#include <QLatin1String>

namespace quorvi::ModelNames {

// The two models the system asks the model server for.
inline constexpr QLatin1String kEmbedding("nomic-embed-text:latest");
inline constexpr QLatin1String kChat("llama3.2:3b");

// The families they belong to: any installed tag of a family counts as the model.
inline constexpr QLatin1String kEmbeddingFamily("nomic-embed-text");
inline constexpr QLatin1String kChatFamily("llama3.2");

} // namespace quorvi::ModelNames
