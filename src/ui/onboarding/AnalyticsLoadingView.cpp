#include "ui/onboarding/AnalyticsLoadingView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/onboarding/HistoryLoad.h"
#include "ui/components/AnimatedProgress.h"
#include "ui/components/SymbolLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/WidgetStyle.h"
#include "ui/onboarding/OnboardingStyle.h"

namespace quorvi::ui {

using namespace onboarding;

namespace {
constexpr int kBarWidth = 360;

// A 2-high bar: the track and the fill, whose width follows the progress over 0.4 s.
class ProgressBar : public AnimatedProgress {
public:
    explicit ProgressBar(QWidget* parent)
        : AnimatedProgress(400, QEasingCurve::InOutQuad, parent)
    {
        setFixedSize(kBarWidth, 2);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::black(Theme::Opacity::tintFill));
        p.drawRoundedRect(rect(), 1, 1);
        p.setBrush(Theme::black());
        p.drawRoundedRect(QRectF(0, 0, kBarWidth * std::clamp(shownProgress(), 0.0, 1.0), 2), 1, 1);
    }
};

QLabel* trackedLabel(const QString& text, qreal size, QFont::Weight weight, const QColor& color, QWidget* parent)
{
    QLabel* label = makeLabel(text.toUpper(), size, weight, color, parent);
    QFont f = label->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    label->setFont(f);
    return label;
}
} // namespace

StatisticView::StatisticView(const QString& value, const QString& label, QWidget* parent)
    : QWidget(parent)
    , m_label(label)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Theme::Metrics::none);
    layout->setSpacing(8);
    m_value = new QLabel(value, this);
    QFont mono = Theme::uiFont(28, QFont::Light);
    mono.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    mono.setStyleHint(QFont::Monospace);
    m_value->setFont(mono);
    m_value->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::black())));
    m_value->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_value);
    QLabel* caption = trackedLabel(label, 12, QFont::Normal, Theme::black(Theme::Opacity::tertiaryText), this);
    caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(caption);
}

void StatisticView::setValue(const QString& value)
{
    m_value->setText(value);
}

QString StatisticView::value() const
{
    return m_value->text();
}

AnalyticsLoadingView::AnalyticsLoadingView(HistoryLoad& load, QWidget* parent)
    : QWidget(parent)
    , m_load(load)
{
    fillBackground(this, Theme::white());
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(Theme::Metrics::wideColumnPadding);
    page->setSpacing(0);
    page->addStretch(1);

    auto* main = new QVBoxLayout;
    main->setSpacing(50);
    if (const auto browser = m_load.selectedBrowser()) {
        auto* header = new QVBoxLayout;
        header->setSpacing(32);
        QWidget* tile = logoTile(*browser, 120, 72, this);
        tile->setObjectName(QStringLiteral("headerLogo"));
        header->addWidget(tile, 0, Qt::AlignHCenter);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(16);
        auto* heading = new QLabel(tr("Processing %1").arg(displayName(*browser)), this);
        heading->setObjectName(QStringLiteral("pageTitle"));
        heading->setFont(serifTitleFont(32));
        heading->setAlignment(Qt::AlignCenter);
        lines->addWidget(heading);
        lines->addWidget(rule(40, Theme::black(Theme::Opacity::rule), this), 0, Qt::AlignHCenter);
        header->addLayout(lines);
        main->addLayout(header);
    }

    auto* progress = new QVBoxLayout;
    progress->setSpacing(32);
    auto* stepBlock = new QVBoxLayout;
    stepBlock->setSpacing(16);
    m_caption = centredLabel(QString(), 18, QFont::Normal, Theme::black(Theme::Opacity::primaryText), this);
    stepBlock->addWidget(m_caption);
    auto* barBlock = new QVBoxLayout;
    barBlock->setSpacing(12);
    m_bar = new ProgressBar(this);
    barBlock->addWidget(m_bar, 0, Qt::AlignHCenter);
    auto* barRow = new QWidget(this);
    barRow->setFixedWidth(kBarWidth);
    auto* row = new QHBoxLayout(barRow);
    row->setContentsMargins(Theme::Metrics::none);
    row->addWidget(trackedLabel(tr("Progress"), 13, QFont::Normal, Theme::black(Theme::Opacity::tertiaryText), barRow));
    row->addStretch(1);
    m_percent = makeLabel(QString(), 13, QFont::Medium, Theme::black(Theme::Opacity::bodyText), barRow);
    row->addWidget(m_percent);
    barBlock->addWidget(barRow, 0, Qt::AlignHCenter);
    stepBlock->addLayout(barBlock);
    progress->addLayout(stepBlock);

    m_stats = new QWidget(this);
    auto* stats = new QHBoxLayout(m_stats);
    stats->setContentsMargins(Theme::Metrics::none);
    stats->setSpacing(48);
    m_total = new StatisticView(QStringLiteral("0"), QStringLiteral("Total"), m_stats);
    m_processed = new StatisticView(QStringLiteral("0"), QStringLiteral("Processed"), m_stats);
    m_ready = new StatisticView(QStringLiteral("0"), QStringLiteral("Ready"), m_stats);
    stats->addWidget(m_total);
    stats->addWidget(m_processed);
    stats->addWidget(m_ready);
    progress->addWidget(m_stats, 0, Qt::AlignHCenter);
    main->addLayout(progress);
    page->addLayout(main);
    page->addStretch(1);

    m_mark = new QWidget(this);
    auto* mark = new QVBoxLayout(m_mark);
    mark->setContentsMargins(Theme::Metrics::none);
    mark->setSpacing(24);
    mark->addWidget(
        new SymbolLabel(QStringLiteral("checkmark.circle"), 56, Theme::black(Theme::Opacity::primaryText), m_mark), 0,
        Qt::AlignHCenter);
    auto* markLines = new QVBoxLayout;
    markLines->setSpacing(12);
    markLines->addWidget(centredLabel(tr("Analysis Complete"), 22, QFont::Medium, Theme::black(), m_mark));
    m_completion = centredLabel(QString(), 16, QFont::Normal, Theme::black(Theme::Opacity::secondaryText), m_mark);
    markLines->addWidget(m_completion);
    mark->addLayout(markLines);
    page->addWidget(m_mark);
    page->addStretch(1);

    connect(&m_load, &HistoryLoad::changed, this, &AnalyticsLoadingView::refresh);
    refresh();
}

void AnalyticsLoadingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_started) {
        m_started = true;
        m_load.startAnalyticsLoading();
    }
}

void AnalyticsLoadingView::refresh()
{
    m_caption->setText(HistoryLoad::stepCaption(m_load.currentStep()));
    static_cast<ProgressBar*>(m_bar)->setProgress(m_load.progress());
    m_percent->setText(tr("%1%").arg(int(m_load.progress() * 100)));
    m_stats->setVisible(m_load.totalEntries() >= 1);
    m_total->setValue(QString::number(m_load.totalEntries()));
    m_processed->setValue(QString::number(m_load.processedEntries()));
    m_ready->setValue(QString::number(m_load.loadedEntries().size()));
    m_mark->setVisible(m_load.isCompleted());
    m_completion->setText(tr("Successfully processed %1 browsing entries").arg(m_load.loadedEntries().size()));
}

QString AnalyticsLoadingView::captionText() const
{
    return m_caption->text();
}

QString AnalyticsLoadingView::percentText() const
{
    return m_percent->text();
}

bool AnalyticsLoadingView::showsStatistics() const
{
    return !m_stats->isHidden();
}

QList<StatisticView*> AnalyticsLoadingView::statistics() const
{
    return {m_total, m_processed, m_ready};
}

bool AnalyticsLoadingView::showsCompletionMark() const
{
    return !m_mark->isHidden();
}

QString AnalyticsLoadingView::completionText() const
{
    return m_completion->text();
}

} // namespace quorvi::ui
