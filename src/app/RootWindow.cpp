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
    resize(firstSize(availableSize(), minimumSize()));
}

QSize RootWindow::firstSize(const QSize& available, const QSize& minimum)
{
    return kDefaultSize.boundedTo(available).expandedTo(minimum);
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
    // The window system tells the frame around the window only once the window is on
    // screen: then the first size leaves room for it too, as far as the minimum allows.
    if (!m_framed && watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) {
        m_framed = true;
        windowHandle()->removeEventFilter(this);
        const QSize frame = frameGeometry().size() - size();
        if (frame != QSize(0, 0)) {
            const QSize fitted = firstSize(availableSize() - frame, minimumSize());
            if (fitted.width() < width() || fitted.height() < height())
                resize(fitted.boundedTo(size()));
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace quorvi::app
