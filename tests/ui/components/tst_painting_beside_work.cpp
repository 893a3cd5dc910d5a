#include <QApplication>
#include <QImage>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "core/platform/AsyncTask.h"
#include "ui/components/ButtonLooks.h"
#include "ui/components/FilledButton.h"

using namespace quorvi;
using namespace quorvi::ui;

// Qt's raster painter cuts a large fill into parts for Qt's global thread pool and waits for
// them. The program's work runs on a pool of its own, so a paint never waits behind it, also
// where one core leaves each pool a single thread.
class TestPaintingBesideWork : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aViewPaintsWhileTheProgramsWorkHoldsItsPool()
    {
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        platform::workThreads()->setMaxThreadCount(1);

        // Work of the program (a long history copy, say) holds the pool's one thread until
        // the paint is done, or gives up after a while should the paint wait for it.
        std::mutex mutex;
        std::condition_variable changed;
        bool painted = false;
        bool gaveUp = false;
        QSemaphore running;
        QObject context;
        bool finished = false;
        platform::runThenCallback(
            &context,
            [&] {
                running.release();
                std::unique_lock lock(mutex);
                gaveUp = !changed.wait_for(lock, std::chrono::seconds(20), [&] { return painted; });
            },
            [&] { finished = true; });
        running.acquire();

        // A large translucent face: the painter shares such a fill out among the global pool.
        FilledButton::Look look = ButtonLooks::wideAction(QColor(0, 0, 255, 128), QString(), 0);
        look.radius = 0;
        FilledButton button(QStringLiteral("Generate"), look);
        button.resize(800, 480);
        const QImage image = button.grab().toImage();
        bool paintWaited = false;
        {
            std::lock_guard lock(mutex);
            paintWaited = gaveUp;
            painted = true;
        }
        changed.notify_all();
        QVERIFY2(!paintWaited, "the paint waited for the program's work");
        const QColor middle = image.pixelColor(image.rect().center());
        QVERIFY2(middle.blue() > middle.red() + 100, qPrintable(middle.name(QColor::HexArgb))); // the face is drawn
        QTRY_VERIFY(finished);
    }
};

QTEST_MAIN(TestPaintingBesideWork)
#include "tst_painting_beside_work.moc"
