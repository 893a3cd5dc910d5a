#include "app/RootWindow.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>

#include "ui/shell/AppRootView.h"

namespace quorvi::app {

RootWindow::RootWindow(SupabaseAuthManager& auth, const MainWindowServices& services, QWidget* parent)
    : QMainWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Quorvi"));
    resize(1280, 860);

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
    // The limit holds for the content; the menu bar comes on top of it.
    m_root->setMinimumSize(kMinimumWidth, kMinimumHeight);
    setCentralWidget(m_root);
}

} // namespace quorvi::app
