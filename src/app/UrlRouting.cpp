#include "app/UrlRouting.h"

#include "core/auth/CallbackUrl.h"

namespace quorvi::app {

void routeOpenedUrls(const QStringList& urls, const std::function<void(const QString&)>& handOver)
{
    for (const QString& url : urls) {
        if (isAuthCallbackUrl(url))
            handOver(url);
    }
}

} // namespace quorvi::app
