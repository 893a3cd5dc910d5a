#include "ui/components/SymbolLabel.h"

#include "ui/components/SymbolIcons.h"
#include "ui/components/Theme.h"
#include "ui/components/WidgetStyle.h"

namespace quorvi::ui {

SymbolLabel::SymbolLabel(const QString& symbol, int size, const QColor& color, QWidget* parent)
    : QLabel(parent)
    , m_size(size)
{
    setFixedSize(size, size);
    setAlignment(Qt::AlignCenter);
    setSymbol(symbol, color);
}

void SymbolLabel::setSymbol(const QString& symbol, const QColor& color)
{
    m_symbol = symbol;
    setPixmap(symbolPixmap(symbol, m_size, color, 2.0));
}

void styleLabel(QLabel* label, qreal pixelSize, QFont::Weight weight, const QColor& color)
{
    label->setFont(Theme::uiFont(pixelSize, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

QLabel* makeLabel(const QString& text, qreal pixelSize, QFont::Weight weight, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    styleLabel(label, pixelSize, weight, color);
    return label;
}

QWidget* makeDivider(const QColor& color, QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    fillBackground(line, color);
    return line;
}

} // namespace quorvi::ui
