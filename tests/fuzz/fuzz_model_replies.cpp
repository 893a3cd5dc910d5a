// The model server client's reading of reply bodies: embeddings and model lists.
#include <cstdint>

#include "core/ai/ModelNames.h"
#include "core/ai/OllamaClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    quorvi::OllamaClient::parseEmbedding(body);
    if (const auto names = quorvi::OllamaClient::modelNames(body))
        quorvi::OllamaClient::hasRequiredModels(*names, quorvi::ModelNames::kEmbedding, quorvi::ModelNames::kChat);
    return 0;
}
