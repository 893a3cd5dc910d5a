#pragma once

#include <QColor>
#include <QVariantAnimation>

#include "ui/report/GradientPanel.h"

class QLabel;

namespace quorvi::ui::report {

// One figure of the report sidebar: a tinted symbol, the value and its title. It grows a
// little and its tint deepens while the pointer is over it.
class QuickStatCard : public GradientPanel {
    Q_OBJECT
public:
    QuickStatCard(const QString& title, const QString& value, const QString& icon, const QColor& color,
                  QWidget* parent = nullptr);

    QString title() const;
    QString value() const;
    void setValue(const QString& value);
    bool isHovered() const { return m_hovered; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);

    QColor m_color;
    QLabel* m_title = nullptr;
    QLabel* m_value = nullptr;
    bool m_hovered = false;
    QVariantAnimation m_hover;
};

} // namespace quorvi::ui::report
