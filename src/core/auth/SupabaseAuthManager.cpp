/*
 * Drives the Google sign-in state the interface shows: loading, error text, manual-input offer,
 * signed-in flag and current user. It owns a SupabaseAuthClient only when the config is usable and
 * a session store exists. A sign-in starts a local CallbackServer, asks the client for the sign-in
 * URL, opens the browser and arms deadlines that fall back to pasting the final address.
 * Callbacks, whether from the listener or pasted, go through exchangeCallback to
 * exchangeCodeForSession. Each attempt gets a number in m_attempt, and late results of an older
 * attempt are dropped by comparing against it; every setter emits its signal only on an actual
 * change.
 */
#include "core/auth/SupabaseAuthManager.h"

#include <QPointer>
#include <QTimer>

#include "core/auth/CallbackServer.h"
#include "core/auth/KeychainAuthStorage.h"
#include "core/auth/KeychainCleanup.h"
#include "core/auth/SupabaseAuthClient.h"
#include "core/auth/SupabaseUserMapping.h"
#include "core/platform/Console.h"
#include "core/platform/UserDefaults.h"

namespace quorvi {

// Object names of the deadline timers armed in startOAuthTimeout, so a pending deadline can be
// found among the manager's children by name.
const QString SupabaseAuthManager::offerManualInputDeadline = QStringLiteral("offerManualInputDeadline");
const QString SupabaseAuthManager::giveUpDeadline = QStringLiteral("giveUpDeadline");

namespace {
// Holds the opener given to setBrowserOpener. The shared manager reads it at each call, so an
// opener set after shared() still takes effect; while it is empty, opening the browser reports
// failure.
std::function<bool(const QUrl&)>& browserOpener()
{
    static std::function<bool(const QUrl&)> opener;
    return opener;
}

const QString kTimedOut
    = QStringLiteral("Sign-in request timed out. Please check your internet connection and try again.");
const QString kKeychainSilent = QStringLiteral("Sign-in could not start: the keychain did not answer. If it asks to "
                                               "be unlocked, please unlock it and try again.");
const QString kBrowserFailed = QStringLiteral("Failed to open browser. Please check your default browser settings.");
const QString kTakingLong
    = QStringLiteral("Authentication is taking longer than expected. Please try the manual option below.");
// %1 is the configured callback port, %2 the listener's own start error.
const QString kListenerFailed = QStringLiteral("The app cannot listen on port %1 for the browser's return (%2). "
                                               "Complete the sign-in in your browser, then copy the address it ends "
                                               "on and paste it below; or close the program that uses the port and "
                                               "try again.");
const QString kInvalidCallback = QStringLiteral("Invalid callback URL. Please check the URL and try again.");
// What the session store's reads and writes around the backend call may take.
constexpr int kStoreAllowanceMs = 5000;

// Only defaults is set; the constructor makes a client only if the Dependencies defaults yield a
// configured config and a store.
SupabaseAuthManager::Dependencies withDefaults(platform::UserDefaults& defaults)
{
    SupabaseAuthManager::Dependencies deps;
    deps.defaults = &defaults;
    return deps;
}

// A pasted text that is a URL: an absolute URL with a scheme, as written.
bool isUrlText(const QString& text)
{
    // An empty text is refused before parsing; a bare "example.com" parses with no scheme and is
    // refused too.
    if (text.isEmpty())
        return false;
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty();
}
} // namespace

SupabaseAuthManager& SupabaseAuthManager::shared()
{
    // Built once on first call and never given a parent, so it lives until the process ends.
    static SupabaseAuthManager* manager = [] {
        platform::UserDefaults& defaults = platform::UserDefaults::standard();
        Dependencies deps;
        deps.defaults = &defaults;
        deps.config = SupabaseConfig::load(defaults);
        deps.store = std::make_shared<KeychainAuthStorage>();
        deps.deleteLegacyKeychainItems = KeychainCleanup::deleteLegacyItems;
        deps.openBrowser = [](const QUrl& url) { return browserOpener() && browserOpener()(url); };
        return new SupabaseAuthManager(std::move(deps));
    }();
    return *manager;
}

void SupabaseAuthManager::setBrowserOpener(std::function<bool(const QUrl&)> opener)
{
    browserOpener() = std::move(opener);
}

SupabaseAuthManager::SupabaseAuthManager(platform::UserDefaults& defaults, QObject* parent)
    : SupabaseAuthManager(withDefaults(defaults), parent)
{
}

SupabaseAuthManager::SupabaseAuthManager(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_defaults(dependencies.defaults ? *dependencies.defaults : platform::UserDefaults::standard())
    , m_deps(std::move(dependencies))
{
    // Without a client, sign-in, retry, callbacks and manual input all return at once, and signOut
    // can only end a locally taken-over user.
    if (m_deps.config.isConfigured() && m_deps.store) {
        m_client = new SupabaseAuthClient(m_deps.config, m_deps.store, this);
        m_client->setRequestTimeout(m_deps.requestTimeout);
    }
    // Runs whether or not a backend is configured.
    KeychainCleanup::runOnce(m_defaults, m_deps.deleteLegacyKeychainItems);
    if (!m_client)
        return;
    // Deferred to the event loop, so connections made right after construction still see the
    // result of the stored-session check.
    QTimer::singleShot(0, this, &SupabaseAuthManager::checkAuthenticationStatus);
    connect(m_client, &SupabaseAuthClient::authStateChanged, this,
            [this](SupabaseAuthClient::Event event, const std::optional<AuthSession>& session) {
                // tokenRefreshed changes nothing here; signedIn without a session is ignored.
                if (event == SupabaseAuthClient::Event::signedIn && session) {
                    takeOverUser(mapSupabaseUser(session->user));
                } else if (event == SupabaseAuthClient::Event::signedOut) {
                    setCurrentUser(std::nullopt);
                    setSignedIn(false);
                    clearSignInPanel();
                }
            });
}

SupabaseAuthManager::~SupabaseAuthManager()
{
    stopCallbackServer();
}

void SupabaseAuthManager::checkAuthenticationStatus()
{
    QPointer<SupabaseAuthManager> self(this);
    m_client->currentSession([self](SupabaseAuthClient::SessionResult result) {
        if (!self)
            return;
        // A missing session only logs; the signed-in state stays as it was.
        if (result.session)
            self->takeOverUser(mapSupabaseUser(result.session->user));
        else
            platform::printLine(QStringLiteral("No existing session: ")
                                + (result.error ? result.error->description : QString()));
    });
}

void SupabaseAuthManager::setManualInputOffered(bool offered)
{
    if (m_manualInputOffered == offered)
        return;
    m_manualInputOffered = offered;
    Q_EMIT manualInputOfferedChanged(offered);
}

void SupabaseAuthManager::signInWithGoogle()
{
    if (!m_client)
        return;
    // Every pending timer and reply of this attempt compares against m_attempt, so a later call
    // makes them all stale.
    const int attempt = ++m_attempt;
    setLoading(true);
    setErrorMessage(std::nullopt);
    setManualInputOffered(false);
    Q_EMIT attemptStarted();
    // The work runs on a later event-loop turn; if another sign-in starts before then, this one
    // does nothing.
    QTimer::singleShot(0, this, [this, attempt] {
        if (attempt != m_attempt)
            return;
        setErrorMessage(std::nullopt);
        if (!startCallbackServer()) {
            // The browser cannot hand the sign-in back by itself: the sign-in goes on by its
            // manual path, with the reason on screen. The browser still opens, and the
            // address it ends on is pasted.
            const QString reason = m_callbackServer ? m_callbackServer->startError() : QString();
            stopCallbackServer();
            setErrorMessage(kListenerFailed.arg(m_deps.callbackPort).arg(reason));
        }
        // Whichever comes first, the limit timer or the client's reply, reaches onSignInUrl, which
        // clears this mark so the other returns early.
        m_urlPendingAttempt = attempt;
        QTimer::singleShot(m_deps.timings.signInUrlLimit, this, [this, attempt] {
            if (m_urlPendingAttempt == attempt)
                onSignInUrl(attempt, std::nullopt, m_client->isWaitingForStore() ? kKeychainSilent : kTimedOut);
        });
        QPointer<SupabaseAuthManager> self(this);
        const QString redirect
            = SupabaseConfig::redirectUrlForPort(m_callbackServer ? m_callbackServer->port() : m_deps.callbackPort);
        m_client->getOAuthSignInUrl(
            redirect, [self, attempt](std::optional<QUrl> url, std::optional<SupabaseAuthClient::Error> error) {
                if (!self || self->m_urlPendingAttempt != attempt)
                    return; // past its limit, or a newer attempt runs
                if (error)
                    self->onSignInUrl(attempt, std::nullopt,
                                      QStringLiteral("Google Sign-In failed: ") + error->description);
                else
                    self->onSignInUrl(attempt, url, std::nullopt);
            });
    });
}

void SupabaseAuthManager::onSignInUrl(int attempt, const std::optional<QUrl>& url, const std::optional<QString>& error)
{
    // Cleared before the staleness check, so a stale result also releases the pending mark.
    m_urlPendingAttempt = 0;
    if (attempt != m_attempt)
        return;
    if (error || !url) {
        // Neither a URL nor an error arrived, so the time-out text stands in.
        setErrorMessage(error.value_or(kTimedOut));
        setLoading(false);
        return;
    }
    // An unset opener counts as a failure to open.
    const bool opened = m_deps.openBrowser && m_deps.openBrowser(*url);
    if (!opened) {
        setErrorMessage(kBrowserFailed);
        setLoading(false);
        return;
    }
    if (!m_callbackServer) {
        // No listener: nothing comes back by itself, so the wait ends at once on the manual path.
        setLoading(false);
        setManualInputOffered(true);
        return;
    }
    // With a listener running, the wait goes on until a callback, or until the deadlines offer the
    // manual path.
    startOAuthTimeout(attempt);
}

void SupabaseAuthManager::startOAuthTimeout(int attempt)
{
    // Each deadline is a named child until it has fired, so that what is still pending can
    // be seen.
    auto arm = [this](const QString& name, int ms, std::function<void()> action) {
        auto* timer = new QTimer(this);
        timer->setObjectName(name);
        timer->setSingleShot(true);
        // The timer removes itself after firing. Timers of older attempts are never stopped; they
        // fire, fail the attempt and loading check, and do nothing.
        connect(timer, &QTimer::timeout, this, [timer, action = std::move(action)] {
            action();
            timer->deleteLater();
        });
        timer->start(ms);
    };
    arm(offerManualInputDeadline, m_deps.timings.offerManualInput, [this, attempt] {
        if (attempt == m_attempt && m_isLoading)
            setManualInputOffered(true);
    });
    arm(giveUpDeadline, m_deps.timings.giveUp, [this, attempt] {
        if (attempt == m_attempt && m_isLoading) {
            setLoading(false);
            setManualInputOffered(true);
            setErrorMessage(kTakingLong);
        }
    });
}

void SupabaseAuthManager::retryGoogleSignIn()
{
    if (!m_client)
        return;
    setErrorMessage(std::nullopt);
    setManualInputOffered(false);
    // signInWithGoogle would restart the listener anyway; stopping here frees the port before the
    // deferred start.
    stopCallbackServer();
    signInWithGoogle();
}

bool SupabaseAuthManager::startCallbackServer()
{
    // Only one listener at a time holds the port.
    stopCallbackServer();
    QPointer<SupabaseAuthManager> self(this);
    m_callbackServer = new CallbackServer(
        [self](const QUrl& url, const CallbackServer::Answer& answer) {
            if (self)
                QTimer::singleShot(
                    0, self, [self, url, answer] { self->exchangeCallback(url.toString(QUrl::FullyEncoded), answer); });
        },
        m_deps.callbackPort, this);
    // The browser waits for as long as the exchange may take: the backend call's own
    // time-out, and the session store's reads and writes around it.
    m_callbackServer->setAnswerLimit(m_deps.requestTimeout + kStoreAllowanceMs);
    return m_callbackServer->start();
}

void SupabaseAuthManager::stopCallbackServer()
{
    if (!m_callbackServer)
        return;
    m_callbackServer->stop();
    // Deleted later, since stop can be reached from inside the server's own callback.
    m_callbackServer->deleteLater();
    m_callbackServer = nullptr;
}

void SupabaseAuthManager::handleOAuthCallback(const QString& url)
{
    // A pasted address has no browser waiting, so an empty answer function is passed and the
    // answer lambda skips it.
    exchangeCallback(url, {});
}

void SupabaseAuthManager::exchangeCallback(const QString& url, const CallbackServer::Answer& answerBrowser)
{
    // The browser that brought the URL is answered only once the exchange has ended, with
    // how it ended.
    auto answer = [answerBrowser](bool signedIn) {
        if (answerBrowser)
            answerBrowser(signedIn);
    };
    if (!m_client) {
        answer(false);
        return;
    }
    QPointer<SupabaseAuthManager> self(this);
    m_client->exchangeCodeForSession(url, [self, answer](SupabaseAuthClient::SessionResult result) {
        if (!self)
            return;
        if (result.session) {
            // A failure an earlier callback left on screen no longer stands. The signed-in
            // event has taken the user over already.
            self->setErrorMessage(std::nullopt);
            self->takeOverUser(mapSupabaseUser(result.session->user));
            answer(true);
            // The first good callback ends the listener; the browser gets its answer before the
            // server stops.
            self->stopCallbackServer();
            return;
        }
        // On failure the listener stays up, so another callback can still arrive while the manual
        // path is offered.
        self->setErrorMessage(QStringLiteral("Authentication failed: ")
                              + (result.error ? result.error->description : QString()));
        self->setLoading(false);
        self->setManualInputOffered(true);
        answer(false);
    });
}

void SupabaseAuthManager::handleManualCallback(const QString& pastedText)
{
    if (!m_client)
        return;
    // Invalid text leaves the loading state untouched; only a plausible URL starts an exchange.
    if (!isUrlText(pastedText)) {
        setErrorMessage(kInvalidCallback);
        return;
    }
    setLoading(true);
    handleOAuthCallback(pastedText);
}

void SupabaseAuthManager::signOut()
{
    auto finish = [this] {
        // Signed out before the onboarding flag drops (on signedOut), so that no window
        // passes through the onboarding on its way back to the sign-in view.
        setCurrentUser(std::nullopt);
        setSignedIn(false);
        setErrorMessage(std::nullopt);
        clearSignInPanel();
        Q_EMIT signedOut();
    };
    // Deferred, so signedOut is emitted after signOut has returned; when nobody is signed in, no
    // signal comes at all.
    if (!m_client) {
        // Without a backend only a user taken over locally can be signed in.
        if (m_isSignedIn)
            QTimer::singleShot(0, this, finish);
        return;
    }
    QPointer<SupabaseAuthManager> self(this);
    m_client->signOut([self, finish](std::optional<SupabaseAuthClient::Error> error) {
        if (!self)
            return;
        if (!error) {
            finish();
            return;
        }
        // On failure the user stays signed in, and the error is both shown and signalled.
        const QString message = QStringLiteral("Sign out failed: ") + error->description;
        self->setErrorMessage(message);
        Q_EMIT self->signOutFailed(message);
    });
}

void SupabaseAuthManager::clearSignInPanel()
{
    // What a previous attempt (or a hand-off URL that failed while signed in) left offered
    // does not greet the next visit to the sign-in screen.
    setManualInputOffered(false);
}

void SupabaseAuthManager::takeOverUser(const SupabaseUser& user)
{
    // The user is set before the signed-in flag turns true, so listeners of isSignedInChanged
    // already find the user.
    setCurrentUser(user);
    setSignedIn(true);
    setLoading(false);
    setManualInputOffered(false);
}

void SupabaseAuthManager::setSignedIn(bool signedIn)
{
    if (m_isSignedIn == signedIn)
        return;
    m_isSignedIn = signedIn;
    Q_EMIT isSignedInChanged(signedIn);
}

void SupabaseAuthManager::setCurrentUser(const std::optional<SupabaseUser>& user)
{
    // Each setter compares first, so repeated calls, such as finish after a signedOut event has
    // already run, emit nothing twice.
    if (m_currentUser == user)
        return;
    m_currentUser = user;
    Q_EMIT currentUserChanged();
}

void SupabaseAuthManager::setErrorMessage(const std::optional<QString>& message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    Q_EMIT errorMessageChanged();
}

void SupabaseAuthManager::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged(loading);
}

} // namespace quorvi
