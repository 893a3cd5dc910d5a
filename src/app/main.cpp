#include <QDesktopServices>
#include <QObject>
#include <memory>
#include <optional>

#include "app/QuorviApp.h"
#include "app/SingleInstance.h"
#include "app/TerminationSignals.h"
#include "app/WindowGroup.h"
#include "core/auth/CallbackUrl.h"
#include "core/auth/SupabaseAuthManager.h"
#include "core/history/HistoryDatabaseCopy.h"

using namespace quorvi;

int main(int argc, char* argv[])
{
    app::QuorviApp application(argc, argv);

    // The only argument the program takes is the URL the system starts it with.
    std::optional<QString> openedUrl;
    const QStringList arguments = application.arguments();
    if (arguments.size() == 2 && hasOwnScheme(arguments.at(1)))
        openedUrl = arguments.at(1);

    // One instance per user: a later start of any kind hands its URL (or nothing) to the
    // running instance and ends.
    std::unique_ptr<app::SingleInstance> instance;
    if (const auto name = app::SingleInstance::defaultServerName()) {
        instance = std::make_unique<app::SingleInstance>(*name);
        if (instance->handOver(openedUrl.value_or(QString())))
            return 0;
        instance->listen();
    }

    // Asked to stop, the program quits as when its last window closes.
    app::TerminationSignals termination;
    QObject::connect(&termination, &app::TerminationSignals::received, &application, &QCoreApplication::quit);
    HistoryDatabaseCopy::removeLeftovers();

    SupabaseAuthManager::setBrowserOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); });
    app::WindowGroup windows(SupabaseAuthManager::shared());
    if (instance) {
        QObject::connect(instance.get(), &app::SingleInstance::received, &application, [&windows](const QString& text) {
            if (text.isEmpty())
                windows.raise();
            else
                app::QuorviApp::openUrls({text});
        });
    }
    windows.newWindow();
    if (openedUrl)
        app::QuorviApp::openUrls({*openedUrl});
    return application.exec();
}
