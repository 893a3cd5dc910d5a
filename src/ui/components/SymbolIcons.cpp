#include "ui/components/SymbolIcons.h"

#include <QFile>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace quorvi::ui {

namespace {
QString symbolPath(const QString& name)
{
    return QStringLiteral(":/icons/") + name + QStringLiteral(".svg");
}

QPixmap renderSymbol(const QString& name, int px, const QColor& tint)
{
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
    return pixmap;
}
} // namespace

bool hasSymbol(const QString& name)
{
    return QFile::exists(symbolPath(name));
}

QPixmap symbolPixmap(const QString& name, int size, const QColor& tint, qreal devicePixelRatio)
{
    const int px = qMax(1, qRound(size * devicePixelRatio));
    const QString key = QStringLiteral("quorvi-symbol|") + name + QLatin1Char('|') + QString::number(px)
        + QLatin1Char('|') + QString::number(tint.rgba(), 16) + QLatin1Char('|') + QString::number(devicePixelRatio);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = renderSymbol(name, px, tint);
        QPixmapCache::insert(key, pixmap);
    }
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon symbolIcon(const QString& name, const QColor& tint, int size)
{
    return QIcon(symbolPixmap(name, size, tint, 2.0));
}

void drawSymbol(QPainter* painter, const QRectF& rect, const QString& name, qreal size, const QColor& tint)
{
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap pixmap = symbolPixmap(name, qRound(size), tint, qMax<qreal>(dpr, 1.0) * 2.0);
    const QSizeF s(qRound(size), qRound(size));
    const QRectF target(rect.center() - QPointF(s.width() / 2, s.height() / 2), s);
    painter->drawPixmap(target, pixmap, QRectF(pixmap.rect()));
}

} // namespace quorvi::ui
