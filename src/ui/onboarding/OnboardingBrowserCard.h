#pragma once

#include <QAbstractButton>

#include "core/models/Browser.h"

class QLabel;

namespace quorvi::ui {

class BrowserLogo;

// One browser on the browser choice page: its logo on a tile, its name, "AVAILABLE" and,
// when chosen, a "SELECTED" badge. A click chooses it.
class OnboardingBrowserCard : public QAbstractButton {
    Q_OBJECT
public:
    OnboardingBrowserCard(const BrowserInfo& browser, bool isSelected, QWidget* parent = nullptr);

    SupportedBrowser browser() const { return m_browser; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHovered() const { return m_hovered; }
    bool hasBadge() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void refresh();

    SupportedBrowser m_browser;
    bool m_selected = false;
    bool m_hovered = false;
    QWidget* m_tile = nullptr;
    BrowserLogo* m_logo = nullptr;
    QWidget* m_badge = nullptr;
};

} // namespace quorvi::ui
