#pragma once

#include <QString>
#include <QUrl>

namespace quorvi::ui {

// The desktop's URL handler and clipboard, behind one seam that tests replace.
class DesktopActions {
public:
    virtual ~DesktopActions() = default;

    // Hands the URL to the desktop's default handler; the outcome is not reported.
    virtual void openUrl(const QUrl& url);
    // Clears the clipboard, then puts the text on it as plain text.
    virtual void copyText(const QString& text);

    static DesktopActions& instance();
    // Installs a replacement (not owned); nullptr restores the desktop's own.
    static void setInstance(DesktopActions* actions);
};

} // namespace quorvi::ui
