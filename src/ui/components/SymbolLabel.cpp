#include "ui/components/SymbolLabel.h"

#include "ui/components/SymbolIcons.h"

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

} // namespace quorvi::ui
