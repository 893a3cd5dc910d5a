#pragma once

#include <QColor>
#include <QPushButton>
#include <QWidget>

#include "ui/components/RoundedPanel.h"

class QLabel;

namespace quorvi::ui {

// A filled circle with a symbol on its centre.
class CircleSymbol : public QWidget {
    Q_OBJECT
public:
    CircleSymbol(int diameter, const QColor& fill, const QString& symbol, int symbolSize, const QColor& tint,
                 QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
};

// A flat button drawn by its label alone: a symbol and a text on a rounded fill.
QPushButton* makeFilledButton(const QString& symbol, int symbolSize, const QString& text, qreal textSize,
                              QFont::Weight weight, const QColor& foreground, const QColor& background, int radius,
                              const QMargins& padding, QWidget* parent = nullptr);

// Sizes a word-wrapped label to hug its text, at most maxWidth wide.
void hugText(QLabel* label, int maxWidth);

} // namespace quorvi::ui
