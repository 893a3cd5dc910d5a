#pragma once

#include <QStringList>
#include <functional>

namespace quorvi::app {

// Hands every sign-in callback among the opened URLs over, in the order given; any other
// URL is skipped without a message. URLs are tested as written (letter case counts).
void routeOpenedUrls(const QStringList& urls, const std::function<void(const QString&)>& handOver);

} // namespace quorvi::app
