#pragma once

#include <QColor>
#include <QLabel>

#include "ui/components/Labels.h"
#include "ui/components/RoundedPanel.h"
#include "ui/components/WidgetStyle.h"

namespace quorvi::ui::history {

// One figure of the statistics bar: a tinted symbol beside the value over its caption,
// on a capsule of the colour. No hover and no action.
class StatPill : public RoundedPanel {
    Q_OBJECT
public:
    StatPill(const QString& title, const QString& value, const QString& icon, const QColor& color,
             QWidget* parent = nullptr);

    void setValue(const QString& value);
    QString value() const { return m_value->text(); }
    QString title() const { return m_title->text(); }

private:
    QLabel* m_value;
    QLabel* m_title;
};

} // namespace quorvi::ui::history
