// The single-instance hand-off: reading a message as its bytes arrive, in any split, and
// the round trip of what a later start sends.
#include <cstdint>
#include <cstdlib>

#include "app/HandOffMessage.h"

using quorvi::app::HandOffMessage;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const HandOffMessage whole = HandOffMessage::read(bytes);
    // Read in growing pieces, as a connection delivers them, the outcome is the same once
    // every byte has come, and a refusal or a message never turns back into waiting.
    HandOffMessage::Status seen = HandOffMessage::Status::incomplete;
    for (qsizetype n = 0; n <= bytes.size(); n += 1 + n / 7) {
        const HandOffMessage part = HandOffMessage::read(bytes.left(n));
        if (seen != HandOffMessage::Status::incomplete && part.status != seen)
            std::abort();
        seen = part.status;
    }
    // A message is taken only when its line, newline included, fits the limit.
    if (whole.status == HandOffMessage::Status::complete && bytes.indexOf('\n') + 1 > HandOffMessage::kMaxBytes)
        std::abort();
    const QString text = QString::fromUtf8(bytes);
    const QByteArray sent = HandOffMessage::encode(text);
    if (!sent.isEmpty()) {
        const HandOffMessage back = HandOffMessage::read(sent);
        if (back.status != HandOffMessage::Status::complete)
            std::abort();
    }
    return 0;
}
