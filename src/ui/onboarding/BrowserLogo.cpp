#include "ui/onboarding/BrowserLogo.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include "ui/components/BrowserSymbol.h"
#include "ui/components/SymbolIcons.h"
#include "ui/components/Theme.h"

namespace quorvi::ui {

BrowserLogo::BrowserLogo(SupportedBrowser browser, int size, QWidget* parent)
    : QWidget(parent)
    , m_browser(browser)
    , m_size(size)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
    if (auto icon = loadBrowserIcon(browser, qRound(size * 2.0)))
        m_icon = *icon;
}

QStringList BrowserLogo::defaultIconFolders()
{
    return {QStringLiteral(":/icons"), QStringLiteral(":")};
}

std::optional<QImage> BrowserLogo::loadBrowserIcon(SupportedBrowser browser, int size, const QStringList& folders)
{
    const QString name = displayName(browser).toLower() + QStringLiteral("-icon");
    static const QStringList extensions = {"png", "svg", "pdf", "jpg", "jpeg"};
    for (const QString& folder : folders) {
        for (const QString& extension : extensions) {
            const QString path = folder + QLatin1Char('/') + name + QLatin1Char('.') + extension;
            if (!QFile::exists(path))
                continue;
            if (extension == QLatin1String("svg")) {
                QSvgRenderer renderer(path);
                if (!renderer.isValid())
                    continue;
                QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::transparent);
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                QSizeF box = renderer.defaultSize().scaled(size, size, Qt::KeepAspectRatio);
                renderer.render(&painter,
                                QRectF((size - box.width()) / 2, (size - box.height()) / 2, box.width(), box.height()));
                return image;
            }
            QImage image(path);
            if (!image.isNull())
                return image;
        }
    }
    return std::nullopt;
}

QString BrowserLogo::fallbackSymbol(SupportedBrowser browser)
{
    return browserSymbolName(browser);
}

QColor BrowserLogo::fallbackColor(SupportedBrowser browser)
{
    return browserSymbolColor(browser);
}

void BrowserLogo::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_icon.isNull()) {
        const QSize fitted = m_icon.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        painter.drawImage(target, m_icon);
        return;
    }
    const int side = qRound(m_size * 0.6);
    const QPixmap symbol = symbolPixmap(fallbackSymbol(m_browser), side, fallbackColor(m_browser), devicePixelRatioF());
    painter.drawPixmap((width() - side) / 2, (height() - side) / 2, symbol);
}

} // namespace quorvi::ui
