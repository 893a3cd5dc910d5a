#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

namespace quorvi::ui::report {

// A round badge of the report views: a filled (optionally gradient) circle with an outline,
// a symbol or a short text centred on it; optionally a ring around it and a scale of the
// circle, both for the stat cards' animations.
class ReportBadge : public QWidget {
    Q_OBJECT
public:
    // room: the widget's side; at least the diameter, more when the circle grows.
    ReportBadge(int diameter, int room, QWidget* parent = nullptr);

    void setFill(const QColor& from, const QColor& to = QColor());
    void setStroke(const QColor& color, qreal width);
    void setSymbol(const QString& name, int size, const QColor& color);
    void setText(const QString& text, const QFont& font, const QColor& color);
    void setRing(const QColor& color, qreal width);
    // The circle's scale (the symbol keeps its size) and the ring's scale and opacity.
    void setCircleScale(qreal scale);
    void setRingState(qreal scale, qreal opacity);

    qreal circleScale() const { return m_circleScale; }
    qreal ringScale() const { return m_ringScale; }
    qreal ringOpacity() const { return m_ringOpacity; }
    QString text() const { return m_text; }
    QString symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_diameter;
    QColor m_fillFrom = Qt::transparent;
    QColor m_fillTo;
    QColor m_stroke;
    qreal m_strokeWidth = 0;
    QString m_symbol;
    int m_symbolSize = 0;
    QColor m_symbolColor;
    QString m_text;
    QFont m_font;
    QColor m_ring;
    qreal m_ringWidth = 0;
    qreal m_circleScale = 1.0;
    qreal m_ringScale = 1.0;
    qreal m_ringOpacity = 1.0;
};

} // namespace quorvi::ui::report
