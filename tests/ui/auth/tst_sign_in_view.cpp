#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QUrlQuery>

#include "SignInTestBed.h"
#include "core/auth/CallbackServer.h"
#include "core/auth/SignInViewState.h"
#include "fakes/SmallScreen.h"
#include "fakes/WaitBounds.h"
#include "ui/auth/SignInView.h"

using namespace quorvi;
using namespace quorvi::testing;

class TestSignInView : public QObject {
    Q_OBJECT

    static bool shown(QWidget* w) { return w->isVisibleTo(w->window()); }
    // Whether `lower` stands below `upper`, within its width.
    static bool standsBelow(const QWidget* lower, const QWidget* upper)
    {
        const QRect top(upper->mapTo(upper->window(), QPoint()), upper->size());
        const QRect bottom(lower->mapTo(lower->window(), QPoint()), lower->size());
        return bottom.top() > top.bottom() && bottom.left() >= top.left() && bottom.right() <= top.right();
    }

private Q_SLOTS:
    void unconfiguredOffersNoWayIn()
    {
        SignInTestBed bed;
        SupabaseAuthManager auth(bed.env->defaults());
        ui::SignInView view(auth);
        view.show();
        QVERIFY(shown(view.configurationNotice()));
        QVERIFY(!shown(view.signInButton()));
        QVERIFY(!shown(view.manualSection()));
        QVERIFY(!shown(view.errorBlock()));
    }

    void signingInThenTakingTooLongThenManual()
    {
        SignInTestBed bed;
        auto auth = bed.make({2000, 150, 400});
        ui::SignInView view(*auth);
        view.show();
        QVERIFY(shown(view.signInButton()) && view.signInButton()->isEnabled());
        QVERIFY(!shown(view.progressNotes()));
        view.signInButton()->click();
        QVERIFY(!view.signInButton()->isEnabled());
        QVERIFY(shown(view.progressNotes()));
        QTRY_VERIFY_WITH_TIMEOUT(shown(view.earlyPasteBox()), kWorkTimeoutMs);
        QVERIFY(!shown(view.manualSection()));
        // Text typed early is still there when the manual section comes up.
        QVERIFY(!view.earlyCompleteButton()->isEnabled());
        QTest::keyClicks(view.earlyPasteField(), "http://x");
        QCOMPARE(view.state().callbackURL(), "http://x");
        QVERIFY(view.earlyCompleteButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(shown(view.errorBlock()), kWorkTimeoutMs);
        QCOMPARE(view.errorLabel()->text(),
                 "Authentication is taking longer than expected. Please try the manual option below.");
        QVERIFY(shown(view.manualSection()));
        QVERIFY(!shown(view.earlyPasteBox()));
        QVERIFY(!shown(view.useManualInputButton()));
        // The manual option that the message points to stands below it.
        QTRY_VERIFY(standsBelow(view.manualSection(), view.errorMessage()));
        QCOMPARE(view.manualPasteField()->text(), "http://x");
        QVERIFY(view.signInButton()->isEnabled());
        // Back to Automatic clears both blocks and starts a new attempt.
        view.backToAutomaticButton()->click();
        QVERIFY(!shown(view.errorBlock()));
        QVERIFY(!shown(view.manualSection()));
        QVERIFY(shown(view.progressNotes()));
        QTRY_COMPARE_WITH_TIMEOUT(bed.opened.size(), 2, kWorkTimeoutMs);
    }

    void errorOffersManualInput()
    {
        SignInTestBed bed;
        bed.browserAccepts = false;
        auto auth = bed.make();
        ui::SignInView view(*auth);
        view.show();
        view.signInButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(shown(view.errorBlock()), kWorkTimeoutMs);
        QCOMPARE(view.errorLabel()->text(), "Failed to open browser. Please check your default browser settings.");
        QVERIFY(shown(view.useManualInputButton()));
        view.useManualInputButton()->click();
        QVERIFY(!shown(view.useManualInputButton()));
        QVERIFY(shown(view.manualSection()));
        QVERIFY(shown(view.errorBlock()));
        // An empty field keeps Complete Sign In disabled; spaces are handed on.
        QVERIFY(!view.manualCompleteButton()->isEnabled());
        QTest::keyClicks(view.manualPasteField(), "   ");
        view.manualCompleteButton()->click();
        QCOMPARE(view.errorLabel()->text(), "Invalid callback URL. Please check the URL and try again.");
        bed.browserAccepts = true;
        view.tryAgainButton()->click();
        QVERIFY(!shown(view.errorBlock()));
        QVERIFY(!shown(view.manualSection()));
        QVERIFY(shown(view.progressNotes()));
    }

    void busyCallbackPortShowsWhyAndTakesThePastedUrl()
    {
        QTcpServer squatter;
        QVERIFY(squatter.listen(QHostAddress::LocalHost));
        SignInTestBed bed;
        bed.callbackPort = squatter.serverPort();
        auto auth = bed.make();
        int completions = 0;
        ui::SignInView view(*auth, [&] { ++completions; });
        view.show();
        view.signInButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(shown(view.manualSection()), kWorkTimeoutMs);
        QVERIFY(shown(view.errorBlock()));
        QVERIFY2(view.errorLabel()->text().contains(QString::number(squatter.serverPort())),
                 qPrintable(view.errorLabel()->text()));
        QVERIFY(!shown(view.useManualInputButton()));
        QVERIFY(view.signInButton()->isEnabled());
        QCOMPARE(bed.opened.size(), 1);
        const QString challenge = QUrlQuery(bed.opened.first()).queryItemValue("code_challenge");
        QTest::keyClicks(view.manualPasteField(),
                         SupabaseConfig::redirectUrlForPort(squatter.serverPort())
                             + "?code=" + bed.backend->approve(challenge));
        view.manualCompleteButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(auth->isSignedIn(), kWorkTimeoutMs);
        QCOMPARE(completions, 1);
    }

    void pastedUrlSignsInAndCallsBackOnce()
    {
        SignInTestBed bed;
        auto auth = bed.make({2000, 50, 60000});
        int completions = 0;
        ui::SignInView view(*auth, [&] { ++completions; });
        view.show();
        view.signInButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(shown(view.earlyPasteBox()), kWorkTimeoutMs);
        const QString challenge = QUrlQuery(bed.opened.last()).queryItemValue("code_challenge");
        QTest::keyClicks(view.earlyPasteField(),
                         "http://localhost:3000/auth/callback?code=" + bed.backend->approve(challenge));
        view.earlyCompleteButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(auth->isSignedIn(), kWorkTimeoutMs);
        QCOMPARE(completions, 1);
    }

    void alreadySignedInCallsNothing()
    {
        SignInTestBed bed;
        auto auth = bed.make();
        auth->takeOverUser(
            SupabaseUser{"U", "a@b.c", std::nullopt, std::nullopt, "google", std::nullopt, std::nullopt});
        int completions = 0;
        ui::SignInView view(*auth, [&] { ++completions; });
        view.show();
        // A sign-out and a sign-in taken over again: only that second sign-in is reported.
        auth->signOut();
        QTRY_VERIFY_WITH_TIMEOUT(!auth->isSignedIn(), kWorkTimeoutMs);
        auth->takeOverUser(
            SupabaseUser{"U", "a@b.c", std::nullopt, std::nullopt, "google", std::nullopt, std::nullopt});
        QCOMPARE(completions, 1);
    }

    void signOutLeavesACleanSignInScreen_data()
    {
        QTest::addColumn<bool>("failedHandOffWhileSignedIn");
        QTest::newRow("after a manual attempt") << false;
        QTest::newRow("after a failed hand-off URL") << true;
    }
    void signOutLeavesACleanSignInScreen()
    {
        QFETCH(bool, failedHandOffWhileSignedIn);
        SignInTestBed bed;
        auto auth = bed.make({2000, 50, 60000});
        {
            ui::SignInView view(*auth);
            view.show();
            view.signInButton()->click();
            QTRY_VERIFY_WITH_TIMEOUT(shown(view.earlyPasteBox()), kWorkTimeoutMs);
            const QString challenge = QUrlQuery(bed.opened.last()).queryItemValue("code_challenge");
            QTest::keyClicks(view.earlyPasteField(),
                             "http://localhost:3000/auth/callback?code=" + bed.backend->approve(challenge));
            view.earlyCompleteButton()->click();
            QTRY_VERIFY_WITH_TIMEOUT(auth->isSignedIn(), kWorkTimeoutMs);
        }
        if (failedHandOffWhileSignedIn) {
            auth->handleOAuthCallback("quorvi://auth?code=spent");
            QTRY_VERIFY_WITH_TIMEOUT(auth->errorMessage().has_value(), kWorkTimeoutMs);
        }
        auth->signOut();
        QTRY_VERIFY_WITH_TIMEOUT(!auth->isSignedIn(), kWorkTimeoutMs);
        ui::SignInView next(*auth);
        next.show();
        QVERIFY(!shown(next.manualSection()));
        QVERIFY(!shown(next.earlyPasteBox()));
        QVERIFY(!shown(next.errorBlock()));
        QVERIFY(next.manualPasteField()->text().isEmpty());
        QVERIFY(next.earlyPasteField()->text().isEmpty());
        QVERIFY(shown(next.signInButton()) && next.signInButton()->isEnabled());
    }

    // On a 1280x720 screen the manual section stays where the user can reach it, if need
    // be by scrolling the page, in each state that shows it.
    void manualSectionReachableOnASmallScreen_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("taking too long") << "taking too long";
        QTest::newRow("error, then manual input") << "error, then manual input";
        QTest::newRow("callback port taken") << "callback port taken";
    }
    void manualSectionReachableOnASmallScreen()
    {
        QFETCH(QString, state);
        QTcpServer squatter;
        SignInTestBed bed;
        if (state == "callback port taken") {
            QVERIFY(squatter.listen(QHostAddress::LocalHost));
            bed.callbackPort = squatter.serverPort();
        }
        bed.browserAccepts = state != "error, then manual input";
        auto auth = bed.make({2000, 50, 100});
        WindowContent content;
        ui::SignInView view(*auth);
        content.hold(&view);
        QVERIFY(QTest::qWaitForWindowExposed(&content));
        view.signInButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(auth->errorMessage().has_value(), kWorkTimeoutMs);
        if (state == "error, then manual input")
            view.useManualInputButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(shown(view.manualSection()), kWorkTimeoutMs);
        QCoreApplication::processEvents();
        for (QWidget* control :
             QList<QWidget*>{view.manualPasteField(), view.manualCompleteButton(), view.backToAutomaticButton()}) {
            const QString why = unreachable(control, &content);
            QVERIFY2(why.isEmpty(), qPrintable(why));
        }
    }
};

QTEST_MAIN(TestSignInView)
#include "tst_sign_in_view.moc"
