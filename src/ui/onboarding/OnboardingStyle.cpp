#include "ui/onboarding/OnboardingStyle.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/components/Labels.h"
#include "ui/components/Theme.h"
#include "ui/components/WidgetStyle.h"
#include "ui/onboarding/BrowserLogo.h"

namespace quorvi::ui::onboarding {

namespace {
class TintedSquare : public QWidget {
public:
    TintedSquare(int side, QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::black(Theme::Opacity::faintFill));
        p.drawRoundedRect(rect(), 8, 8);
    }
};
} // namespace

QFont serifTitleFont(qreal pixelSize)
{
    QFont f = Theme::uiFont(pixelSize, QFont::Light);
    f.setFamilies({QStringLiteral("Noto Serif"), QStringLiteral("DejaVu Serif"), QStringLiteral("serif")});
    f.setStyleHint(QFont::Serif);
    return f;
}

QLabel* centredLabel(const QString& text, qreal pixelSize, QFont::Weight weight, const QColor& color, QWidget* parent)
{
    QLabel* label = makeLabel(text, pixelSize, weight, color, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

QWidget* rule(int width, const QColor& color, QWidget* parent)
{
    QWidget* line = makeDivider(color, parent);
    line->setFixedWidth(width);
    return line;
}

QWidget* logoTile(SupportedBrowser browser, int tile, int logo, QWidget* parent)
{
    auto* square = new TintedSquare(tile, parent);
    auto* layout = new QVBoxLayout(square);
    layout->setContentsMargins(Theme::Metrics::none);
    layout->addWidget(new BrowserLogo(browser, logo, square), 0, Qt::AlignCenter);
    return square;
}

QWidget* pageHeader(std::optional<SupportedBrowser> browser, int tile, int logo, const QString& title,
                    const QString& subtitle, QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(Theme::Metrics::none);
    layout->setSpacing(24);
    if (browser) {
        QWidget* square = logoTile(*browser, tile, logo, header);
        square->setObjectName(QStringLiteral("headerLogo"));
        layout->addWidget(square, 0, Qt::AlignHCenter);
    }
    auto* lines = new QVBoxLayout;
    lines->setSpacing(16);
    auto* heading = new QLabel(title, header);
    heading->setObjectName(QStringLiteral("pageTitle"));
    heading->setFont(serifTitleFont(42));
    heading->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::black())));
    heading->setAlignment(Qt::AlignCenter);
    lines->addWidget(heading);
    lines->addWidget(rule(60, Theme::black(), header), 0, Qt::AlignHCenter);
    QLabel* sub = centredLabel(subtitle, 18, QFont::Normal, Theme::black(Theme::Opacity::bodyText), header);
    sub->setObjectName(QStringLiteral("pageSubtitle"));
    lines->addWidget(sub);
    layout->addLayout(lines);
    return header;
}

QWidget* scrollingPageContent(QWidget* page)
{
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(Theme::Metrics::none);
    outer->setSpacing(0);
    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    applySlimScrollBar(scroll);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    fillBackground(content, Theme::white());
    scroll->setWidget(content);
    return content;
}

} // namespace quorvi::ui::onboarding
