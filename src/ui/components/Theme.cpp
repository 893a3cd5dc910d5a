#include "ui/components/Theme.h"

#include <QApplication>

namespace quorvi::ui::Theme {

QColor black(qreal opacity)
{
    QColor c(0, 0, 0);
    c.setAlphaF(float(opacity));
    return c;
}

QColor gray(qreal opacity)
{
    QColor c(142, 142, 147);
    c.setAlphaF(float(opacity));
    return c;
}

QColor white()
{
    return QColor(255, 255, 255);
}

QColor accent()
{
    return QColor(0x0a, 0x84, 0xff);
}

QColor systemBlue()
{
    return QColor(0, 122, 255);
}

QColor systemGreen()
{
    return QColor(52, 199, 89);
}

QColor systemOrange()
{
    return QColor(255, 149, 0);
}

QColor systemRed()
{
    return QColor(255, 59, 48);
}

QColor systemCyan()
{
    return QColor(50, 173, 230);
}

QColor systemPurple()
{
    return QColor(175, 82, 222);
}

QColor systemPink()
{
    return QColor(255, 45, 85);
}

QColor withOpacity(const QColor& color, qreal opacity)
{
    QColor c = color;
    c.setAlphaF(float(color.alphaF() * opacity));
    return c;
}

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

QColor divider()
{
    return black(Opacity::hairline);
}

QString css(const QColor& color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 3));
}

QFont uiFont(qreal pixelSize, QFont::Weight weight)
{
    QFont f = QApplication::font();
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setWeight(weight);
    return f;
}

QString slimScrollBarStyleSheet()
{
    return QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 2px 2px 2px 0; }"
                          "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 32px;"
                          " margin: 0 2px; }"
                          "QScrollBar::handle:vertical:hover { background: %2; }"
                          "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                          "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
        .arg(css(black(0.22)), css(black(0.35)));
}

} // namespace quorvi::ui::Theme
