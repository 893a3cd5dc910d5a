#include <QImage>
#include <QTest>

#include "SignInTestBed.h"
#include "fakes/ScreenCapture.h"
#include "core/auth/SignInViewState.h"
#include "ui/auth/SignInView.h"

using namespace quorvi;
using namespace quorvi::testing;

// Renders the sign-in view in each of its states to PNGs; it never compares pixels.
class TestSignInScreens : public QObject {
    Q_OBJECT

    void save(QWidget* widget, const QString& name)
    {
        const QString path = saveScreen(widget, name);
        QVERIFY2(!path.isEmpty(), qPrintable(name));
        QCOMPARE(QImage(path).size(), QSize(1280, 860));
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
            QTRY_VERIFY(!bed.opened.isEmpty());
            save(&view, QStringLiteral("sign-in-3-signing-in"));
        }
        {
            auto auth = bed.make({2000, 50, 60000});
            ui::SignInView view(*auth);
            auth->signInWithGoogle();
            QTRY_VERIFY(auth->isManualInputOffered());
            view.state().setCallbackURL(QStringLiteral("http://localhost:3000/auth/callback?code="));
            save(&view, QStringLiteral("sign-in-4-taking-too-long"));
        }
        {
            bed.browserAccepts = false;
            auto auth = bed.make();
            ui::SignInView view(*auth);
            auth->signInWithGoogle();
            QTRY_VERIFY(auth->errorMessage());
            save(&view, QStringLiteral("sign-in-5-error"));
            bed.browserAccepts = true;
        }
        {
            auto auth = bed.make({2000, 50, 100});
            ui::SignInView view(*auth);
            auth->signInWithGoogle();
            QTRY_VERIFY(auth->errorMessage());
            save(&view, QStringLiteral("sign-in-6-manual"));
        }
    }
};

QTEST_MAIN(TestSignInScreens)
#include "tst_sign_in_screens.moc"
