#pragma once

#include <QColor>
#include <QWidget>

class QBoxLayout;

namespace quorvi::ui::report {

// A card drawn by the report views: a rounded rectangle with a plain or gradient fill, an
// optional gradient outline and an optional soft shadow, holding child widgets. The
// shadow is painted inside the widget, so the card itself sits inset by shadowMargins().
class GradientPanel : public QWidget {
    Q_OBJECT
public:
    enum class Direction {
        horizontal,
        diagonal,
        vertical
    };

    explicit GradientPanel(QWidget* parent = nullptr);

    void setRadius(qreal radius);
    // A gradient from `from` (leading/top) to `to`; an invalid `to` fills plainly.
    void setFill(const QColor& from, const QColor& to = QColor(), Direction direction = Direction::horizontal);
    void setStroke(const QColor& from, const QColor& to = QColor(), Direction direction = Direction::diagonal);
    void setShadow(const QColor& color, int blur, int offsetY);
    // Draws the card at a scale about its centre (hover effects); children stay in place.
    void setScale(qreal scale);
    qreal scale() const { return m_scale; }
    QColor fillColor() const { return m_fillFrom; }

    // A layout for the children, with the given inner margins around the card's contents.
    QBoxLayout* setBoxLayout(Qt::Orientation orientation, int left, int top, int right, int bottom, int spacing);
    QMargins shadowMargins() const;
    QRectF cardRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_radius = 12;
    QColor m_fillFrom = Qt::transparent;
    QColor m_fillTo;
    Direction m_fillDirection = Direction::horizontal;
    QColor m_strokeFrom;
    QColor m_strokeTo;
    Direction m_strokeDirection = Direction::diagonal;
    QColor m_shadow;
    int m_blur = 0;
    int m_shadowY = 0;
    qreal m_scale = 1.0;
};

} // namespace quorvi::ui::report
