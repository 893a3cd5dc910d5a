#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace quorvi::ui::history {

// A text label in a font and colour.
QLabel* makeLabel(const QString& text, qreal size, QFont::Weight weight, const QColor& color,
                  QWidget* parent = nullptr);
// A label showing one symbol at a size, tinted.
QLabel* makeSymbolLabel(const QString& name, qreal size, const QColor& tint, QWidget* parent = nullptr);
void setLabelColor(QLabel* label, const QColor& color);

// Lays the area out as a block centred in it: flexible space, the block, flexible space,
// inside 20-unit margins. Returns the block's layout, for the caller to fill.
QVBoxLayout* centredBlockLayout(QWidget* area, int outerSpacing, int spacing);

// A panel with a filled, optionally outlined, rounded background.
class RoundedPanel : public QWidget {
    Q_OBJECT
public:
    explicit RoundedPanel(QWidget* parent = nullptr);
    void setFill(const QColor& fill);
    void setBorder(const QColor& border);
    void setCornerRadius(qreal radius);
    // A hairline along the top edge.
    void setTopLine(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill = Qt::transparent;
    QColor m_border = Qt::transparent;
    QColor m_topLine = Qt::transparent;
    qreal m_radius = 0;
};

} // namespace quorvi::ui::history
