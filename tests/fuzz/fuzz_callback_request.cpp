// The sign-in callback listener's reading of a request. Besides the input as a whole
// request, the input is also tried as the headers after a valid callback request line:
// whatever bytes follow, that request must yield a callback. A callback is answered only
// when its sign-in has ended, so no request gets a page at once.
#include <cstdint>
#include <cstdlib>

#include "core/auth/CallbackServer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using quorvi::CallbackServer;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const CallbackServer::Outcome outcome = CallbackServer::process(bytes.left(CallbackServer::kMaxRequestBytes), 3000);
    const bool page = outcome.reply == CallbackServer::successPage || outcome.reply == CallbackServer::failurePage;
    if (page || (outcome.callback && !outcome.reply.isEmpty()))
        std::abort();

    const QByteArray request
        = ("GET /auth/callback?code=abc HTTP/1.1\r\n" + bytes).left(CallbackServer::kMaxRequestBytes);
    const CallbackServer::Outcome answered = CallbackServer::process(request, 3000);
    if (!answered.reply.isEmpty() || !answered.callback)
        std::abort();
    return 0;
}
