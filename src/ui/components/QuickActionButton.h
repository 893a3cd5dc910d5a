#pragma once

#include <QAbstractButton>
#include <functional>

namespace quorvi::ui {

// A compact full-width button with a symbol and a short label, always on a faint
// background that deepens while the pointer is over it.
class QuickActionButton : public QAbstractButton {
    Q_OBJECT
public:
    QuickActionButton(const QString& icon, const QString& text, std::function<void()> action,
                      QWidget* parent = nullptr);

    QString icon() const { return m_icon; }
    bool isHovered() const { return m_isHovered; }
    QColor backgroundColor() const;
    QColor foregroundColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_icon;
    std::function<void()> m_action;
    bool m_isHovered = false;
};

} // namespace quorvi::ui
