#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

#include "core/models/Browser.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quorvi::ui {

// A titled card: symbol and title above the content, which is indented under the title.
class SettingsSection : public QWidget {
    Q_OBJECT
public:
    SettingsSection(const QString& title, const QString& icon, const QColor& iconColor, QWidget* content,
                    QWidget* parent = nullptr);
    QString title() const { return m_title; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
};

// One detected browser: its symbol in its colour, its name and "Installed".
class BrowserCard : public QWidget {
    Q_OBJECT
public:
    explicit BrowserCard(const BrowserInfo& browserInfo, QWidget* parent = nullptr);
    const BrowserInfo& browserInfo() const { return m_info; }
    // The card's symbol and colour for each browser.
    static QString symbolName(SupportedBrowser browser);
    static QColor symbolColor(SupportedBrowser browser);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BrowserInfo m_info;
};

// One data action: symbol, title and description, and an "Execute" button.
class DataManagementRow : public QWidget {
    Q_OBJECT
public:
    DataManagementRow(const QString& title, const QString& description, const QString& icon, const QColor& iconColor,
                      std::function<void()> action, QWidget* parent = nullptr);
    QString title() const { return m_title; }
    QPushButton* executeButton() const { return m_execute; }

private:
    QString m_title;
    QPushButton* m_execute = nullptr;
};

} // namespace quorvi::ui
