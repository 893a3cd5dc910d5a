#include <QDesktopServices>
#include <QFileInfo>
#include <QObject>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/InstanceClaim.h"
#include "app/InstanceLock.h"
#include "app/QuorviApp.h"
#include "app/SingleInstance.h"
#include "app/TerminationSignals.h"
#include "app/WindowGroup.h"
#include "core/auth/CallbackUrl.h"
#include "core/auth/SupabaseAuthManager.h"
#include "core/history/HistoryDatabaseCopy.h"
#include "core/platform/UserDefaults.h"

using namespace quorvi;

int main(int argc, char* argv[])
{
    app::QuorviApp application(argc, argv);

    // The only argument the program takes is the URL the system starts it with.
    std::optional<QString> openedUrl;
    const QStringList arguments = application.arguments();
    if (arguments.size() == 2 && hasOwnScheme(arguments.at(1)))
        openedUrl = arguments.at(1);

    // One instance per user, held by a lock beside the store and the settings: a later start
    // of any kind hands its URL (or nothing) to the running instance and ends, and one that
    // cannot reach it ends too rather than run a second time on the same store.
    // The lock is held until the process ends, not only until main() returns: what the
    // application object's end still waits for (the work of the program's pools, the store's
    // last writes) is never run beside a later start, which waits for it (claimInstance()).
    // The kernel drops the lock with the process; it is never released before.
    static app::InstanceLock* const lock = new app::InstanceLock(
        QFileInfo(platform::UserDefaults::standard().fileName()).absolutePath() + QStringLiteral("/Quorvi.lock"));
    QString socketProblem;
    std::unique_ptr<app::SingleInstance> instance;
    if (const auto name = app::SingleInstance::defaultServerName(&socketProblem))
        instance = std::make_unique<app::SingleInstance>(*name);
    switch (app::claimInstance(*lock, instance.get(), openedUrl.value_or(QString()))) {
    case app::InstanceClaim::handedOver: return 0;
    case app::InstanceClaim::refused:
        std::fprintf(stderr, "Quorvi is already running but does not answer%s; this start ends.\n",
                     socketProblem.isEmpty() ? ""
                                             : qPrintable(QStringLiteral(" (") + socketProblem + QLatin1Char(')')));
        return 1;
    case app::InstanceClaim::run: break;
    }

    // Copies left by a run that was killed go before anything else can look at them; only
    // then do later starts learn that this instance is up.
    HistoryDatabaseCopy::removeLeftovers();
    if (!instance)
        std::fprintf(stderr, "Quorvi: %s; later starts cannot hand their links to this instance.\n",
                     qPrintable(socketProblem));
    else if (!instance->isListening() && !instance->listen())
        std::fprintf(stderr,
                     "Quorvi: cannot listen for later starts; they cannot hand their links to this instance.\n");

    // Asked to stop, the program quits as when its last window closes.
    app::TerminationSignals termination;
    QObject::connect(&termination, &app::TerminationSignals::received, &application, &QCoreApplication::quit);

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
