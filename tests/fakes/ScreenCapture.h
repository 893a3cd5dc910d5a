#pragma once

// For view tests only (they link quorvi_ui): renders a widget offscreen to a PNG in the
// build folder's screens/ directory, so anyone can look at what a user sees.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace quorvi::testing {

inline QString saveScreen(QWidget* widget, const QString& name, QSize size = QSize(1280, 860))
{
    widget->resize(size);
    widget->show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        widget->render(&painter);
    }
    QDir().mkpath(QStringLiteral(QUORVI_SCREENS_DIR));
    const QString path = QStringLiteral(QUORVI_SCREENS_DIR) + QLatin1Char('/') + name + QStringLiteral(".png");
    return image.save(path) ? path : QString();
}

} // namespace quorvi::testing
