#include "ui/components/CircleSymbol.h"

#include <QHBoxLayout>
#include <QPainter>

#include "ui/components/SymbolLabel.h"
#include "ui/components/Theme.h"

namespace quorvi::ui {

CircleSymbol::CircleSymbol(int diameter, const QColor& fill, const QString& symbol, int symbolSize, const QColor& tint,
                           QWidget* parent)
    : QWidget(parent)
    , m_fill(fill)
{
    setFixedSize(diameter, diameter);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(Theme::Metrics::none);
    layout->addWidget(new SymbolLabel(symbol, symbolSize, tint, this), 0, Qt::AlignCenter);
}

void CircleSymbol::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_fill);
    p.drawEllipse(rect());
}

} // namespace quorvi::ui
