#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTcpServer>
#include <QTest>

#include "SignInTestBed.h"
#include "core/auth/SignInViewState.h"
#include "fakes/ScreenCapture.h"
#include "fakes/WaitBounds.h"
#include "ui/auth/SignInView.h"

using namespace quorvi;
using namespace quorvi::testing;

// Renders the sign-in view in each of its states to PNGs; it never compares pixels.
class TestSignInScreens : public QObject {
    Q_OBJECT

    // Renders the view at the default window size and at the smallest one, and checks that
    // everything fits: nothing to scroll, and no text squeezed below the height it needs.
    void save(QWidget* widget, const QString& name)
    {
        for (const QSize size : {QSize(1280, 860), QSize(1200, 800)}) {
            const QString suffix = size == QSize(1280, 860) ? QString() : QStringLiteral("-smallest");
            const QString path = saveScreen(widget, name + suffix, size);
            QVERIFY2(!path.isEmpty(), qPrintable(name));
            QCOMPARE(QImage(path).size(), size);
            const auto* scroll = widget->findChild<QScrollArea*>();
            QVERIFY(scroll);
            QVERIFY2(scroll->verticalScrollBar()->maximum() == 0, qPrintable(name + suffix + " needs scrolling"));
            for (const QLabel* label : widget->findChildren<QLabel*>()) {
                if (!label->isVisibleTo(widget) || label->text().isEmpty())
                    continue;
                const int needed
                    = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
                QVERIFY2(label->height() >= needed,
                         qPrintable(QStringLiteral("%1: \"%2\" is %3 high, needs %4")
                                        .arg(name + suffix, label->text())
                                        .arg(label->height())
                                        .arg(needed)));
            }
        }
    }

private Q_SLOTS:
    void states()
    {
        SignInTestBed bed;
        {
            SupabaseAuthManager unconfigured(bed.env->defaults());
            ui::SignInView view(unconfigured);
            save(&view, QStringLiteral("sign-in-1-unconfigured"));
        }
        {
            auto auth = bed.make();
            ui::SignInView view(*auth);
            save(&view, QStringLiteral("sign-in-2-ready"));
        }
        {
            auto auth = bed.make({2000, 60000, 60000});
            ui::SignInView view(*auth);
            auth->signInWithGoogle();
            QTRY_VERIFY_WITH_TIMEOUT(!bed.opened.isEmpty(), kWorkTimeoutMs);
            save(&view, QStringLiteral("sign-in-3-signing-in"));
        }
        {
            auto auth = bed.make({2000, 50, 60000});
            ui::SignInView view(*auth);
            auth->signInWithGoogle();
            QTRY_VERIFY_WITH_TIMEOUT(auth->isManualInputOffered(), kWorkTimeoutMs);
            view.state().setCallbackURL(QStringLiteral("http://localhost:3000/auth/callback?code="));
            save(&view, QStringLiteral("sign-in-4-taking-too-long"));
        }
        {
            bed.browserAccepts = false;
            auto auth = bed.make();
            ui::SignInView view(*auth);
            auth->signInWithGoogle();
            QTRY_VERIFY_WITH_TIMEOUT(auth->errorMessage(), kWorkTimeoutMs);
            save(&view, QStringLiteral("sign-in-5-error"));
            bed.browserAccepts = true;
        }
        {
            auto auth = bed.make({2000, 50, 100});
            ui::SignInView view(*auth);
            auth->signInWithGoogle();
            QTRY_VERIFY_WITH_TIMEOUT(auth->errorMessage(), kWorkTimeoutMs);
            save(&view, QStringLiteral("sign-in-6-manual"));
        }
        {
            // Still waiting, the early paste box open, and a pasted text that is no URL.
            auto auth = bed.make({2000, 50, 60000});
            ui::SignInView view(*auth);
            auth->signInWithGoogle();
            QTRY_VERIFY_WITH_TIMEOUT(auth->isManualInputOffered(), kWorkTimeoutMs);
            view.state().setCallbackURL(QStringLiteral("   "));
            view.state().completeManualSignIn();
            QVERIFY(auth->isLoading() && auth->errorMessage());
            save(&view, QStringLiteral("sign-in-7-waiting-with-error"));
        }
        {
            // The manual section opened from the error block.
            bed.browserAccepts = false;
            auto auth = bed.make();
            ui::SignInView view(*auth);
            auth->signInWithGoogle();
            QTRY_VERIFY_WITH_TIMEOUT(auth->errorMessage(), kWorkTimeoutMs);
            view.state().openManualInput();
            save(&view, QStringLiteral("sign-in-8-error-then-manual"));
            bed.browserAccepts = true;
        }
        {
            // Another program holds the callback port: the reason, and the manual section.
            QTcpServer squatter;
            QVERIFY(squatter.listen(QHostAddress::LocalHost));
            bed.callbackPort = squatter.serverPort();
            auto auth = bed.make();
            ui::SignInView view(*auth);
            auth->signInWithGoogle();
            QTRY_VERIFY_WITH_TIMEOUT(auth->isManualInputOffered(), kWorkTimeoutMs);
            save(&view, QStringLiteral("sign-in-9-port-taken"));
            bed.callbackPort = 0;
        }
    }
};

QTEST_MAIN(TestSignInScreens)
#include "tst_sign_in_screens.moc"
