#include "app/QuorviApp.h"

#include <QFileOpenEvent>

#include "app/UrlRouting.h"
#include "core/auth/SupabaseAuthManager.h"

namespace quorvi::app {

QuorviApp::QuorviApp(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Quorvi"));
    setOrganizationName(QStringLiteral("Quorvi"));
    setApplicationDisplayName(QStringLiteral("Quorvi"));
    setDesktopFileName(QStringLiteral("quorvi"));
    setQuitOnLastWindowClosed(true);
    setStyle(QStringLiteral("Fusion"));
}

void QuorviApp::openUrls(const QStringList& urls)
{
    routeOpenedUrls(urls, [](const QString& url) { SupabaseAuthManager::shared().handleOAuthCallback(url); });
}

bool QuorviApp::event(QEvent* event)
{
    if (event->type() == QEvent::FileOpen) {
        // The system passes the URL already parsed, so this is the closest to the raw
        // text available here.
        const QUrl url = static_cast<QFileOpenEvent*>(event)->url();
        openUrls({url.toString(QUrl::FullyEncoded)});
        return true;
    }
    return QApplication::event(event);
}

} // namespace quorvi::app
