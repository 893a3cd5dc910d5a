#include "ui/components/FilledButton.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>

#include "ui/components/Labels.h"
#include "ui/components/SymbolIcons.h"
#include "ui/components/SymbolLabel.h"
#include "ui/components/Theme.h"

namespace quorvi::ui {

FilledButton::FilledButton(const QString& text, const Look& look, QWidget* parent)
    : QPushButton(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    setFont(Theme::uiFont(look.pixelSize, look.weight));
    if (look.fitFontHeight)
        setMinimumHeight(QFontMetrics(font()).height() + look.padding.top() + look.padding.bottom() + 2);
    if (!look.symbol.isEmpty()) {
        setIcon(symbolIcon(look.symbol, look.text, look.symbolSize));
        setIconSize(QSize(look.symbolSize, look.symbolSize));
    }
    QString sheet = QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: %3px;"
                                   " padding: %4px %5px %6px %7px; }")
                        .arg(Theme::css(look.text), Theme::css(look.face))
                        .arg(look.radius)
                        .arg(look.padding.top())
                        .arg(look.padding.right())
                        .arg(look.padding.bottom())
                        .arg(look.padding.left());
    if (look.hoverDarkness > 0)
        sheet += QStringLiteral(" QPushButton:hover { background: %1; }")
                     .arg(Theme::css(look.face.darker(look.hoverDarkness)));
    if (look.pressedOpacity)
        sheet += QStringLiteral(" QPushButton:pressed { background: %1; }")
                     .arg(Theme::css(Theme::withOpacity(look.face, *look.pressedOpacity)));
    if (look.disabledOpacity)
        sheet += QStringLiteral(" QPushButton:disabled { background: %1; }")
                     .arg(Theme::css(Theme::withAlpha(look.face, *look.disabledOpacity)));
    setStyleSheet(sheet);
    m_texts << text;
}

FilledButton::FilledButton(const QList<Part>& parts, const QColor& text, const QColor& face, const QColor& shadow,
                           QMargins padding, int spacing, QWidget* parent)
    : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // The labels' colour goes in the style sheet too: under the button's sheet a palette
    // colour alone is not used.
    setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 2px; }"
                                 " QPushButton:hover { background: %2; }"
                                 " QPushButton QLabel { color: %3; background: transparent; }")
                      .arg(Theme::css(face), Theme::css(face.darker(112)), Theme::css(text)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding);
    row->setSpacing(spacing);
    for (const Part& part : parts) {
        if (!part.symbol.isEmpty()) {
            auto* symbol = new SymbolLabel(part.symbol, qRound(part.pixelSize), text, this);
            symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->addWidget(symbol);
        } else {
            QLabel* label = makeLabel(part.text, part.pixelSize, part.weight, text, this);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->addWidget(label);
            m_texts << part.text;
        }
    }
    setFixedSize(row->sizeHint());
    if (shadow.alpha() > 0) {
        auto* effect = new QGraphicsDropShadowEffect(this);
        effect->setColor(shadow);
        effect->setBlurRadius(16);
        effect->setOffset(0, 4);
        setGraphicsEffect(effect);
    }
}

QString FilledButton::contentText() const
{
    return m_texts.join(QLatin1Char(' '));
}

} // namespace quorvi::ui
