#pragma once

#include <QAbstractButton>
#include <QColor>

class QBoxLayout;

namespace quorvi::ui::report {

// A plain button drawn as a rounded tinted panel around child widgets (symbol, lines of
// text); the children let the clicks through.
class PanelButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PanelButton(QWidget* parent = nullptr);

    void setRadius(qreal radius);
    void setFill(const QColor& fill);
    QBoxLayout* setBoxLayout(Qt::Orientation orientation, int left, int top, int right, int bottom, int spacing);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    qreal m_radius = 8;
    QColor m_fill = Qt::transparent;
};

} // namespace quorvi::ui::report
