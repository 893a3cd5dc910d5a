#include <QDesktopServices>
#include <optional>

#include "app/QuorviApp.h"
#include "app/SingleInstance.h"
#include "app/WindowGroup.h"
#include "core/auth/CallbackUrl.h"
#include "core/auth/SupabaseAuthManager.h"

using namespace quorvi;

int main(int argc, char* argv[])
{
    app::QuorviApp application(argc, argv);

    // The only argument the program takes is the URL the system starts it with.
    std::optional<QString> openedUrl;
    const QStringList arguments = application.arguments();
    if (arguments.size() == 2 && hasOwnScheme(arguments.at(1)))
        openedUrl = arguments.at(1);

    app::SingleInstance instance;
    if (openedUrl && instance.handOver(*openedUrl))
        return 0;
    instance.listen();
    QObject::connect(&instance, &app::SingleInstance::received, &application,
                     [](const QString& text) { app::QuorviApp::openUrls({text}); });

    SupabaseAuthManager::setBrowserOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); });
    app::WindowGroup windows(SupabaseAuthManager::shared());
    windows.newWindow();
    if (openedUrl)
        app::QuorviApp::openUrls({*openedUrl});
    return application.exec();
}
