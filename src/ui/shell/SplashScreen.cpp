#include "ui/shell/SplashScreen.h"

#include <QPainter>
#include <QShowEvent>
#include <QSvgRenderer>

#include "core/history/BrowserDetector.h"
#include "core/platform/AsyncTask.h"
#include "core/platform/Clock.h"
#include "core/platform/Delays.h"
#include "ui/components/Spinner.h"
#include "ui/components/Theme.h"
#include "ui/shell/SplashTimeline.h"

namespace quorvi::ui {

namespace {
constexpr int kLogoSize = 120;
constexpr int kSpinnerSize = 24;

QFont titleFont()
{
    QFont f = Theme::uiFont(48, QFont::Light);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 8);
    return f;
}
} // namespace

SplashScreen::SplashScreen(const BrowserDetector& detector, std::function<void(QList<BrowserInfo>)> onDetectionComplete,
                           QWidget* parent)
    : QWidget(parent)
    , m_detector(detector)
    , m_onDetectionComplete(std::move(onDetectionComplete))
    , m_logo(QStringLiteral(":/logo.svg"))
{
    setObjectName(QStringLiteral("splashScreen"));
    m_frameTimer.setInterval(16);
    connect(&m_frameTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

double SplashScreen::elapsedSeconds() const
{
    return m_appearedAt ? qMax(0.0, platform::Clock::current().secondsSince(*m_appearedAt)) : 0.0;
}

void SplashScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_appearedAt && !event->spontaneous())
        startAnimationSequence();
}

void SplashScreen::startAnimationSequence()
{
    m_appearedAt = platform::Clock::current();
    m_frameTimer.start();
    QTimer::singleShot(platform::Delays::current().splashBeforeDetection, this, &SplashScreen::performBrowserDetection);
}

void SplashScreen::performBrowserDetection()
{
    const BrowserDetector* detector = &m_detector;
    const auto detected = [this](QList<BrowserInfo> browsers) {
        QTimer::singleShot(platform::Delays::current().splashAfterDetection, this, [this, browsers] {
            if (auto done = std::exchange(m_onDetectionComplete, nullptr))
                done(browsers);
        });
    };
    // A detection that fails finds no browser.
    platform::runThenCallback(
        this, [detector] { return detector->detectInstalledBrowsers(); }, detected,
        [detected] { detected({}); });
}

void SplashScreen::paintEvent(QPaintEvent*)
{
    const SplashFrame f = splashFrameAt(elapsedSeconds());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), Theme::white());

    // Vertical layout: spacer, logo group, spacer, loading group, spacer; 60 apart, inside
    // 80 at the top and bottom.
    const QFont title = titleFont();
    const QFontMetrics titleMetrics(title);
    const QFont loadingFont = Theme::uiFont(16, QFont::Medium);
    const QFontMetrics loadingMetrics(loadingFont);
    const int logoGroup = kLogoSize + 40 + titleMetrics.height();
    const int loadingRow = qMax(loadingMetrics.height(), 4);
    const int loadingGroup = loadingRow + 20 + kSpinnerSize;
    const int free = qMax(0, height() - 160 - 4 * 60 - logoGroup - loadingGroup);
    const int spacer = free / 3;
    const int logoTop = 80 + spacer + 60;
    const int loadingTop = logoTop + logoGroup + 60 + spacer + 60;
    const int cx = width() / 2;

    // Logo.
    p.save();
    p.setOpacity(f.logoOpacity);
    p.translate(cx, logoTop + kLogoSize / 2.0);
    p.scale(f.logoScale, f.logoScale);
    m_logo.render(&p, QRectF(-kLogoSize / 2.0, -kLogoSize / 2.0, kLogoSize, kLogoSize));
    p.restore();

    // Title. The tracking adds space after the last letter too; centre the letters only.
    p.save();
    p.setOpacity(f.titleOpacity);
    p.setFont(title);
    p.setPen(Theme::black());
    const QString titleText = QStringLiteral("QUORVI");
    const int titleWidth = titleMetrics.horizontalAdvance(titleText) - 8;
    p.drawText(QPoint(cx - titleWidth / 2, logoTop + kLogoSize + 40 + titleMetrics.ascent()), titleText);
    p.restore();

    // Loading group: "Loading" and the dots, the spinner below.
    p.save();
    p.setOpacity(f.loadingOpacity);
    const QString loading = QStringLiteral("Loading");
    const int dotsWidth = 8 + 3 * 4 + 2 * 3;
    const int rowWidth = loadingMetrics.horizontalAdvance(loading) + dotsWidth;
    int x = cx - rowWidth / 2;
    p.setFont(loadingFont);
    p.setPen(Theme::black(Theme::Opacity::bodyText));
    p.drawText(QPoint(x, loadingTop + loadingMetrics.ascent()), loading);
    x += loadingMetrics.horizontalAdvance(loading) + 8;
    const double dotY = loadingTop + loadingRow / 2.0 - 2 + 2;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        p.setOpacity(f.loadingOpacity * f.dotOpacity[size_t(i)]);
        p.setBrush(Theme::black(Theme::Opacity::bodyText));
        p.drawEllipse(QRectF(x + i * 7, dotY, 4, 4));
    }
    p.setOpacity(f.loadingOpacity);
    p.translate(cx - kSpinnerSize / 2.0, loadingTop + loadingRow + 20);
    Spinner::paint(p, Spinner::Style::TrimmedArc, kSpinnerSize, Theme::black(Theme::Opacity::bodyText),
                   f.spinnerRotation);
    p.restore();
}

} // namespace quorvi::ui
