#pragma once

#include <QAbstractButton>
#include <QColor>

namespace quorvi::ui {

// An on/off switch. A click emits clicked() only; the owner decides the new state and
// sets it with setChecked().
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(const QColor& tint, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override { }

private:
    QColor m_tint;
};

} // namespace quorvi::ui
