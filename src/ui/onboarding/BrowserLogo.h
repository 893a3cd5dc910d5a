#pragma once

#include <QColor>
#include <QImage>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "core/models/Browser.h"

namespace quorvi::ui {

// The logo of one browser at a size: its icon image from the resources when one loads, else
// the browser's fallback symbol at 0.6 times the size in the browser's colour.
class BrowserLogo : public QWidget {
    Q_OBJECT
public:
    BrowserLogo(SupportedBrowser browser, int size, QWidget* parent = nullptr);

    SupportedBrowser browser() const { return m_browser; }
    // Whether the icon image is shown (false: the fallback symbol).
    bool showsIcon() const { return !m_icon.isNull(); }

    // The folders searched for icons, in order: the resources' icon folder, then their top level.
    static QStringList defaultIconFolders();
    // The browser's icon: "<lower-case name>-icon" with png, svg, pdf, jpg or jpeg in each folder
    // in turn; the first file that loads as an image. Nothing when none does.
    static std::optional<QImage> loadBrowserIcon(SupportedBrowser browser, int size,
                                                 const QStringList& folders = defaultIconFolders());
    static QString fallbackSymbol(SupportedBrowser browser);
    static QColor fallbackColor(SupportedBrowser browser);

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SupportedBrowser m_browser;
    int m_size;
    QImage m_icon;
};

} // namespace quorvi::ui
