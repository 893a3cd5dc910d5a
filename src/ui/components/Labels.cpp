#include "ui/components/Labels.h"

#include <QLabel>
#include <QtMath>

#include "core/platform/PlainText.h"
#include "ui/components/SymbolIcons.h"
#include "ui/components/Theme.h"
#include "ui/components/WidgetStyle.h"

namespace quorvi::ui {

void setLabelColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
    // A widget without a foreground role of its own takes its parent's, and a button's is
    // the button text: a label laid on a button or a card would be drawn in that instead.
    label->setForegroundRole(QPalette::WindowText);
}

void setPlainToolTip(QWidget* widget, const QString& text)
{
    widget->setToolTip(platform::literalRichText(text));
}

void styleLabel(QLabel* label, qreal pixelSize, QFont::Weight weight, const QColor& color)
{
    label->setFont(Theme::uiFont(pixelSize, weight));
    setLabelColor(label, color);
}

QLabel* makeLabel(const QString& text, qreal pixelSize, QFont::Weight weight, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    styleLabel(label, pixelSize, weight, color);
    return label;
}

QLabel* makeSymbolLabel(const QString& name, qreal size, const QColor& tint, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(symbolPixmap(name, qRound(size), tint, 2.0));
    label->setFixedSize(qCeil(size), qCeil(size));
    label->setObjectName(QStringLiteral("symbol:") + name);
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
