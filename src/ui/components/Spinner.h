#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

class QPainter;

namespace quorvi::ui {

// The indicator of a wait of unknown length. It turns only while shown.
//
//   layout->addWidget(new Spinner(Spinner::Style::Spokes, 32, Theme::black(), this));
class Spinner : public QWidget {
    Q_OBJECT
public:
    enum class Style {
        // A faint full circle in the colour with a turning arc over a quarter of it.
        Arc,
        // Twelve spokes scaled to the side whose shade turns around: the darkest spoke at
        // three quarters of the colour, the last at a fifth.
        Spokes,
        // Twelve thin spokes of a fixed length for a 16 high button face, from a quarter of
        // the colour to all of it.
        SmallSpokes,
        // A thin arc over 30 % of the circle, without a track, from three o'clock clockwise.
        TrimmedArc,
    };

    // Paints the indicator into the side-wide square at the painter's origin, turned to `step`
    // (degrees for the arcs, the leading spoke for the spokes). A screen that paints itself
    // and turns the indicator by its own clock draws it through this.
    static void paint(QPainter& painter, Style style, int side, const QColor& color, qreal step);

    // side: the indicator's width and height in layout units.
    Spinner(Style style, int side, const QColor& color, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Style m_style;
    int m_side;
    QColor m_color;
    int m_step = 0; // the arc's angle in degrees, or the leading spoke
    QTimer m_timer;
};

} // namespace quorvi::ui
