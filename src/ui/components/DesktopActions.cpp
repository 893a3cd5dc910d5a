#include "ui/components/DesktopActions.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

namespace quorvi::ui {

namespace {
DesktopActions* g_installed = nullptr;
} // namespace

void DesktopActions::openUrl(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

void DesktopActions::copyText(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

DesktopActions& DesktopActions::instance()
{
    static DesktopActions desktop;
    return g_installed ? *g_installed : desktop;
}

void DesktopActions::setInstance(DesktopActions* actions)
{
    g_installed = actions;
}

} // namespace quorvi::ui
