#include "app/RootWindow.h"

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>
#include <QWindow>

#include "ui/shell/AppRootView.h"

namespace quorvi::app {

RootWindow::RootWindow(SupabaseAuthManager& auth, const MainWindowServices& services, QWidget* parent)
    : QMainWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Quorvi"));

    QMenu* file = menuBar()->addMenu(tr("&File"));
    m_newWindow = file->addAction(tr("New Window"));
    m_newWindow->setShortcut(QKeySequence::New);
    connect(m_newWindow, &QAction::triggered, this, &RootWindow::newWindowRequested);

    // Quit closes every window, as the user would one by one; the last one closing ends
    // the program. On macOS the item moves to the application menu.
    file->addSeparator();
    m_quit = file->addAction(tr("Quit"));
    // The platform's own binding where it has one; some (Windows-like key schemes, the
    // offscreen platform) have none, and Ctrl+Q is the habit everywhere else.
    const QList<QKeySequence> standard = QKeySequence::keyBindings(QKeySequence::Quit);
    m_quit->setShortcuts(standard.isEmpty() ? QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Q)} : standard);
    m_quit->setMenuRole(QAction::QuitRole);
    connect(m_quit, &QAction::triggered, qApp, &QApplication::closeAllWindows);

    m_root = new ui::AppRootView(auth, services, this);
    // The limit holds for the content; the window's layout adds the menu bar to it, so the
    // window's own minimum is the content's plus the bar.
    m_root->setMinimumSize(kMinimumWidth, kMinimumHeight);
    setCentralWidget(m_root);
    layout()->activate();
    m_fullMinimum = minimumSize();
    // The frame is not known before the window is on screen (see eventFilter).
    resize(fitToScreen(QSize(0, 0)));
}

QSize RootWindow::firstSize(const QSize& available, const QSize& minimum)
{
    return kDefaultSize.boundedTo(available).expandedTo(minimum);
}

RootWindow::Sizes RootWindow::fittedSizes(const QSize& available, const QSize& frame, const QSize& minimum)
{
    const QSize room = available - frame;
    if (room.isEmpty())
        return {minimum, firstSize(kDefaultSize, minimum)};
    const QSize least = minimum.boundedTo(room);
    return {least, firstSize(room, least)};
}

QSize RootWindow::fitToScreen(const QSize& frame)
{
    const Sizes sizes = fittedSizes(availableSize(), frame, m_fullMinimum);
    // What the screen takes from the window's minimum comes off the content, whose views
    // give up height where they scroll.
    m_root->setMinimumSize(
        (QSize(kMinimumWidth, kMinimumHeight) - (m_fullMinimum - sizes.minimum)).expandedTo(QSize(0, 0)));
    layout()->activate();
    return sizes.first;
}

QSize RootWindow::availableSize() const
{
    const QScreen* shownOn = screen();
    return shownOn ? shownOn->availableGeometry().size() : kDefaultSize;
}

void RootWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_framed && windowHandle())
        windowHandle()->installEventFilter(this);
}

bool RootWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The window system tells the frame around the window, and places the window on the
    // screen it opens on, only once the window is on screen: then the least and the first
    // size are those of that screen and leave room for the frame too.
    if (!m_framed && watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) {
        m_framed = true;
        windowHandle()->removeEventFilter(this);
        const QSize fitted = fitToScreen(frameGeometry().size() - size());
        if (fitted.width() < width() || fitted.height() < height())
            resize(fitted.boundedTo(size()));
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace quorvi::app
