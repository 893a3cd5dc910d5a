#include "ui/chat/ChatWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextDocument>

#include "ui/components/SymbolIcons.h"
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
    layout->setContentsMargins(0, 0, 0, 0);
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

QPushButton* makeFilledButton(const QString& symbol, int symbolSize, const QString& text, qreal textSize,
                              QFont::Weight weight, const QColor& foreground, const QColor& background, int radius,
                              const QMargins& padding, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(Theme::uiFont(textSize, weight));
    if (!symbol.isEmpty()) {
        button->setIcon(symbolIcon(symbol, foreground, symbolSize));
        button->setIconSize(QSize(symbolSize, symbolSize));
    }
    QColor pressed = background;
    pressed.setAlphaF(background.alphaF() * 0.8f);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: %3px;"
                                         " padding: %4px %5px %6px %7px; }"
                                         " QPushButton:pressed { background: %8; }")
                              .arg(Theme::css(foreground), Theme::css(background))
                              .arg(radius)
                              .arg(padding.top())
                              .arg(padding.right())
                              .arg(padding.bottom())
                              .arg(padding.left())
                              .arg(Theme::css(pressed)));
    return button;
}

void hugText(QLabel* label, int maxWidth)
{
    QTextDocument doc;
    doc.setDefaultFont(label->font());
    doc.setDocumentMargin(0);
    if (label->textFormat() == Qt::RichText)
        doc.setHtml(label->text());
    else
        doc.setPlainText(label->text());
    const int ideal = qCeil(doc.idealWidth()) + 2;
    label->setWordWrap(true);
    label->setFixedWidth(qBound(1, ideal, maxWidth));
    label->setMinimumHeight(label->heightForWidth(label->width()));
}

} // namespace quorvi::ui
