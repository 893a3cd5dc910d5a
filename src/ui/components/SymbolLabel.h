#pragma once

#include <QColor>
#include <QLabel>

namespace quorvi::ui {

// A symbol from the icon set, drawn at a size and in a colour.
class SymbolLabel : public QLabel {
    Q_OBJECT
public:
    SymbolLabel(const QString& symbol, int size, const QColor& color, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol, const QColor& color);
    QString symbol() const { return m_symbol; }

private:
    QString m_symbol;
    int m_size;
};

// A label in the interface font at a pixel size, weight and colour.
QLabel* makeLabel(const QString& text, qreal pixelSize, QFont::Weight weight, const QColor& color,
                  QWidget* parent = nullptr);
void styleLabel(QLabel* label, qreal pixelSize, QFont::Weight weight, const QColor& color);

// A thin horizontal rule.
QWidget* makeDivider(const QColor& color, QWidget* parent = nullptr);

} // namespace quorvi::ui
