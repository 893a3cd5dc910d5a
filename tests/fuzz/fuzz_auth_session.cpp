// The auth client's reading of token replies and stored sessions, and the times it
// derives from them: seconds left and the refresh delay must hold for any stored value.
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "core/auth/AuthSession.h"
#include "core/auth/SupabaseAuthClient.h"

namespace {
void checkTimes(const quorvi::AuthSession& session)
{
    for (const qint64 now :
         {qint64(0), qint64(1'760'000'000), std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()}) {
        const qint64 left = session.secondsLeft(now);
        // Held at the ends of the range, never wrapped round.
        if ((session.expiresAt < now && left >= 0) || (session.expiresAt > now && left <= 0))
            std::abort();
        const int delay = quorvi::SupabaseAuthClient::refreshDelayMs(left);
        if (delay < 0)
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto stored = quorvi::AuthSession::fromStoredData(bytes)) {
        checkTimes(*stored);
        if (!quorvi::AuthSession::fromStoredData(stored->toStoredData()))
            std::abort();
    }
    const QJsonObject reply = QJsonDocument::fromJson(bytes).object();
    for (const qint64 now :
         {qint64(1'760'000'000), std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()}) {
        if (const auto session = quorvi::AuthSession::fromJson(reply, now))
            checkTimes(*session);
    }
    return 0;
}
