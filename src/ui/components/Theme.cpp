#include "ui/components/Theme.h"

#include <QApplication>

namespace quorvi::ui::Theme {

QColor accent()
{
    return QColor(0x0a, 0x84, 0xff);
}

QFont systemFont(qreal pointSize, QFont::Weight weight)
{
    QFont f = QApplication::font();
    f.setPointSizeF(pointSize);
    f.setWeight(weight);
    return f;
}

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

} // namespace quorvi::ui::Theme
