#include "ui/components/SymbolIcons.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace quorvi::ui {

namespace {
QString symbolPath(const QString& name)
{
    return QStringLiteral(":/icons/") + name + QStringLiteral(".svg");
}
} // namespace

bool hasSymbol(const QString& name)
{
    return QFile::exists(symbolPath(name));
}

QPixmap symbolPixmap(const QString& name, int size, const QColor& tint, qreal devicePixelRatio)
{
    const int px = qMax(1, qRound(size * devicePixelRatio));
    QPixmap pixmap(px, px);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(symbolPath(name));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (renderer.isValid()) {
        renderer.render(&painter, QRectF(0, 0, px, px));
    } else {
        // An unknown symbol shows as a small ring rather than nothing.
        painter.setPen(QPen(Qt::black, px / 10.0));
        painter.drawEllipse(QRectF(px * 0.2, px * 0.2, px * 0.6, px * 0.6));
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(0, 0, px, px), tint);
    painter.end();
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon symbolIcon(const QString& name, const QColor& tint, int size)
{
    return QIcon(symbolPixmap(name, size, tint, 2.0));
}

} // namespace quorvi::ui
