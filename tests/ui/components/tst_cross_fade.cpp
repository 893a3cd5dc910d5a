#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QVariantAnimation>
#include <optional>

#include "ui/components/CrossFadeStack.h"

using namespace quorvi::ui;

namespace {

// A screen of one plain grey.
class PlainScreen : public QWidget {
public:
    explicit PlainScreen(int grey)
        : m_grey(grey)
    {
    }
    void setGrey(int grey)
    {
        m_grey = grey;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(m_grey, m_grey, m_grey)); }

private:
    int m_grey;
};

constexpr int kFadeMs = 500;

} // namespace

class TestCrossFade : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every frame of a fade blends the leaving screen's picture with one picture of the
    // incoming screen, taken as the fade starts: what the incoming screen paints meanwhile
    // shows once the fade has ended.
    void framesBlendOnePictureOfTheIncomingScreen()
    {
        CrossFadeStack stack(kFadeMs, nullptr);
        stack.resize(200, 120);
        stack.setCurrent(new PlainScreen(255));
        stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stack));

        auto* incoming = new PlainScreen(0);
        stack.fadeTo([incoming] { return incoming; });
        auto* fade = stack.findChild<QVariantAnimation*>(QStringLiteral("screenFade"));
        QVERIFY(fade);
        fade->pause();
        fade->setCurrentTime(kFadeMs * 3 / 10);

        incoming->setGrey(200);
        fade->setCurrentTime(kFadeMs * 6 / 10);
        const qreal t = fade->currentValue().toReal();
        QVERIFY(t > 0.4 && t < 0.9);
        // White under the leaving picture at 1 - t, the incoming picture (still black) at t.
        const int blended = qGray(stack.grab().toImage().pixel(100, 60));
        QVERIFY2(qAbs(blended - 255.0 * (1.0 - t)) <= 4, qPrintable(QString::number(blended)));

        fade->setCurrentTime(kFadeMs);
        QTRY_VERIFY(!stack.isFading());
        QCOMPARE(qGray(stack.grab().toImage().pixel(100, 60)), 200);
    }

    // A heavy incoming screen is made, shown and faded in on turns of the event loop of
    // their own: the call itself only takes the leaving picture, which shows until the fade;
    // the screen is made on a later turn and shown on a turn after that. Asked for before its
    // turns, it is made and shown at once.
    void stepsTakeTurnsOfTheirOwn_data()
    {
        QTest::addColumn<bool>("askedFor");
        QTest::newRow("on its turns") << false;
        QTest::newRow("asked for at once") << true;
    }
    void stepsTakeTurnsOfTheirOwn()
    {
        QFETCH(bool, askedFor);
        CrossFadeStack stack(kFadeMs, nullptr);
        stack.resize(200, 120);
        stack.setCurrent(new PlainScreen(255));
        stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stack));

        QWidget* incoming = nullptr;
        std::optional<bool> visibleWhenMade;
        stack.fadeToInSteps([&incoming] { return incoming = new PlainScreen(0); },
                            [&] { visibleWhenMade = incoming->isVisible(); });
        QVERIFY(stack.isFading());
        QVERIFY(!incoming);
        QCOMPARE(qGray(stack.grab().toImage().pixel(100, 60)), 255);
        if (askedFor) {
            QVERIFY(stack.current());
            QCOMPARE(stack.current(), incoming);
            QVERIFY(incoming->isVisible());
            QVERIFY(stack.isFading());
        }
        QTRY_VERIFY(visibleWhenMade.has_value());
        QVERIFY(!*visibleWhenMade);
        QCOMPARE(stack.current(), incoming);
        QTRY_VERIFY(incoming->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!stack.isFading(), 5000);
        QCOMPARE(qGray(stack.grab().toImage().pixel(100, 60)), 0);
    }
};

QTEST_MAIN(TestCrossFade)
#include "tst_cross_fade.moc"
