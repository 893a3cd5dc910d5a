#include "ui/components/WidgetStyle.h"

#include <QAbstractScrollArea>
#include <QPalette>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>

#include "ui/components/Theme.h"

namespace quorvi::ui {

void fillBackground(QWidget* widget, const QColor& color)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
}

QWidget* makeWhitePage(QWidget* parent)
{
    auto* page = new QWidget(parent);
    fillBackground(page, Theme::white());
    return page;
}

void applySlimScrollBar(QAbstractScrollArea* area)
{
    area->verticalScrollBar()->setStyleSheet(Theme::slimScrollBarStyleSheet());
}

QVBoxLayout* centredBlockLayout(QWidget* area, int outerSpacing, int spacing)
{
    auto* outer = new QVBoxLayout(area);
    outer->setContentsMargins(Theme::Metrics::cardPadding);
    outer->setSpacing(outerSpacing);
    outer->addStretch(1);
    auto* block = new QVBoxLayout;
    block->setSpacing(spacing);
    outer->addLayout(block);
    outer->addStretch(1);
    return block;
}

QString tintedButtonStyle(const QColor& text, const QColor& tint)
{
    QColor background = Theme::withAlpha(tint, 0.1);
    QColor hover = Theme::withAlpha(tint, 0.16);
    return QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 6px;"
                          " padding: 6px 12px; } QPushButton:hover { background: %3; }")
        .arg(Theme::css(text), Theme::css(background), Theme::css(hover));
}

} // namespace quorvi::ui
