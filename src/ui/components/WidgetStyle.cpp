#include "ui/components/WidgetStyle.h"

#include <QGraphicsDropShadowEffect>
#include <QPalette>
#include <QWidget>

#include "ui/components/Theme.h"

namespace quorvi::ui {

void setInnerShadowsEnabled(QWidget* widget, bool enabled)
{
    for (QGraphicsDropShadowEffect* shadow : widget->findChildren<QGraphicsDropShadowEffect*>())
        shadow->setEnabled(enabled);
}

void switchOffInnerEffects(QWidget* widget)
{
    for (QGraphicsEffect* effect : widget->findChildren<QGraphicsEffect*>())
        if (effect != widget->graphicsEffect())
            effect->setEnabled(false);
}

void fillBackground(QWidget* widget, const QColor& color)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
}

QString tintedButtonStyle(const QColor& text, const QColor& tint)
{
    QColor background = tint;
    background.setAlphaF(0.1f);
    QColor hover = tint;
    hover.setAlphaF(0.16f);
    return QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 6px;"
                          " padding: 6px 12px; } QPushButton:hover { background: %3; }")
        .arg(Theme::css(text), Theme::css(background), Theme::css(hover));
}

} // namespace quorvi::ui
