#include "ui/onboarding/EmbeddingGenerationView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/onboarding/EmbeddingRun.h"
#include "core/onboarding/HistorySizeChoice.h"
#include "ui/components/AnimatedProgress.h"
#include "ui/components/ButtonLooks.h"
#include "ui/components/FilledButton.h"
#include "ui/components/Spinner.h"
#include "ui/components/SymbolLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/WidgetStyle.h"
#include "ui/onboarding/OnboardingStyle.h"

namespace quorvi::ui {

using namespace onboarding;

namespace {
// The progress ring: a faint circle and the done share as an arc from the top, which follows
// the share linearly over 0.5 s.
class ProgressRing : public AnimatedProgress {
public:
    explicit ProgressRing(QWidget* parent)
        : AnimatedProgress(500, QEasingCurve::Linear, parent)
    {
        setFixedSize(88, 88);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(8, 8, 72, 72);
        p.setPen(QPen(Theme::withAlpha(Theme::systemBlue(), 0.2), 8));
        p.drawEllipse(circle);
        if (shownProgress() > 0) {
            p.setPen(QPen(Theme::systemBlue(), 8, Qt::SolidLine, Qt::RoundCap));
            p.drawArc(circle, 90 * 16, -qRound(360 * 16 * std::clamp(shownProgress(), 0.0, 1.0)));
        }
    }
};

QLabel* title(const QString& text, QWidget* parent)
{
    return centredLabel(text, 24, QFont::DemiBold, Theme::black(), parent);
}

QWidget* column(QWidget* parent, QVBoxLayout** layout)
{
    auto* page = new QWidget(parent);
    *layout = new QVBoxLayout(page);
    (*layout)->setContentsMargins(Theme::Metrics::none);
    (*layout)->setSpacing(24);
    (*layout)->setAlignment(Qt::AlignTop);
    return page;
}
} // namespace

EmbeddingGenerationView::EmbeddingGenerationView(EmbeddingRun& run, QWidget* parent)
    : QWidget(parent)
    , m_run(run)
{
    fillBackground(this, Theme::white());
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(Theme::Metrics::wideColumnPadding);
    page->setSpacing(50);
    page->addStretch(1);
    page->addWidget(pageHeader(m_run.selectedBrowser(), 80, 48, tr("Preparing Chat"),
                               tr("Processing your browsing history for search"), this));
    auto* area = new QWidget(this);
    area->setMinimumHeight(300);
    m_views = new QStackedLayout(area);
    page->addWidget(area);
    page->addStretch(1);

    QVBoxLayout* l = nullptr;
    // Ready.
    QWidget* ready = column(area, &l);
    l->addWidget(new SymbolLabel(QStringLiteral("brain.head.profile"), 48, Theme::systemBlue(), ready), 0,
                 Qt::AlignHCenter);
    l->addWidget(title(m_run.autoStart() ? tr("Preparing Embeddings") : tr("Ready to Generate Embeddings"), ready));
    auto* readyLines = new QVBoxLayout;
    readyLines->setSpacing(8);
    m_readyFound = centredLabel(QString(), 16, QFont::Normal, Theme::black(Theme::Opacity::bodyText), ready);
    readyLines->addWidget(m_readyFound);
    readyLines->addWidget(centredLabel(m_run.autoStart()
                                           ? tr("Starting embedding generation...")
                                           : tr("This will enable AI-powered chat with your browsing data"),
                                       14, QFont::Normal, Theme::black(Theme::Opacity::tertiaryText), ready));
    l->addLayout(readyLines);
    if (m_run.autoStart()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addStretch(1);
        row->addWidget(new Spinner(Spinner::Style::Arc, 20, Theme::systemBlue(), ready));
        row->addWidget(makeLabel(tr("Initializing..."), 14, QFont::Normal, Theme::systemBlue(), ready));
        row->addStretch(1);
        l->addSpacing(8);
        l->addLayout(row);
    } else {
        auto* button = new FilledButton({{{}, QStringLiteral("brain"), 16}, {tr("Generate Embeddings"), {}, 16}},
                                        ButtonLooks::raisedAccent(Theme::Opacity::strongShadow), ready);
        connect(button, &QPushButton::clicked, this, [this] { m_run.startEmbeddingGeneration(); });
        l->addWidget(button, 0, Qt::AlignHCenter);
        m_start = button;
    }
    m_views->addWidget(ready);

    // Progress.
    QWidget* progress = column(area, &l);
    m_ring = new ProgressRing(progress);
    auto* ringLayout = new QVBoxLayout(m_ring);
    ringLayout->setContentsMargins(Theme::Metrics::none);
    m_percent = makeLabel(QString(), 16, QFont::DemiBold, Theme::systemBlue(), m_ring);
    ringLayout->addWidget(m_percent, 0, Qt::AlignCenter);
    l->addWidget(m_ring, 0, Qt::AlignHCenter);
    l->addWidget(title(tr("Generating Embeddings"), progress));
    auto* progressLines = new QVBoxLayout;
    progressLines->setSpacing(8);
    m_batch = centredLabel(QString(), 16, QFont::Normal, Theme::black(Theme::Opacity::bodyText), progress);
    progressLines->addWidget(m_batch);
    m_counts = centredLabel(QString(), 14, QFont::Normal, Theme::black(Theme::Opacity::tertiaryText), progress);
    progressLines->addWidget(m_counts);
    QLabel* patience = centredLabel(tr("This may take a few minutes..."), 12, QFont::Normal,
                                    Theme::black(Theme::Opacity::faintText), progress);
    QFont italic = patience->font();
    italic.setItalic(true);
    patience->setFont(italic);
    progressLines->addWidget(patience);
    l->addLayout(progressLines);
    m_views->addWidget(progress);

    // Verification.
    QWidget* verification = column(area, &l);
    auto* panel = new QWidget(verification);
    panel->setObjectName(QStringLiteral("verificationPanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("#verificationPanel { background: %1; border-radius: 16px; }")
                             .arg(Theme::css(Theme::withAlpha(Theme::systemOrange(), 0.1))));
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(32, 32, 32, 32);
    panelLayout->setSpacing(16);
    panelLayout->addWidget(new Spinner(Spinner::Style::Arc, 30, Theme::systemOrange(), panel), 0, Qt::AlignHCenter);
    panelLayout->addWidget(title(tr("Finalizing Setup"), panel));
    m_verification = centredLabel(QString(), 16, QFont::Normal, Theme::black(Theme::Opacity::bodyText), panel);
    panelLayout->addWidget(m_verification);
    panel->setMinimumWidth(360);
    l->addWidget(panel, 0, Qt::AlignHCenter);
    m_views->addWidget(verification);

    // Complete.
    QWidget* complete = column(area, &l);
    l->addWidget(new SymbolLabel(QStringLiteral("checkmark.circle.fill"), 48, Theme::systemGreen(), complete), 0,
                 Qt::AlignHCenter);
    l->addWidget(title(tr("Chat Ready!"), complete));
    auto* completeLines = new QVBoxLayout;
    completeLines->setSpacing(8);
    m_completeCount = centredLabel(QString(), 16, QFont::Normal, Theme::black(Theme::Opacity::bodyText), complete);
    completeLines->addWidget(m_completeCount);
    completeLines->addWidget(centredLabel(tr("Chat is now available for your browsing history"), 14, QFont::Normal,
                                          Theme::black(Theme::Opacity::tertiaryText), complete));
    l->addLayout(completeLines);
    m_views->addWidget(complete);

    // Error.
    QWidget* error = column(area, &l);
    l->addWidget(new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 48, Theme::systemRed(), error), 0,
                 Qt::AlignHCenter);
    l->addWidget(title(tr("Embedding Error"), error));
    m_errorBox = new QWidget(error);
    m_errorBox->setObjectName(QStringLiteral("errorBox"));
    m_errorBox->setAttribute(Qt::WA_StyledBackground);
    m_errorBox->setStyleSheet(QStringLiteral("#errorBox { background: %1; border-radius: 8px; }")
                                  .arg(Theme::css(Theme::withAlpha(Theme::systemRed(), 0.1))));
    auto* box = new QVBoxLayout(m_errorBox);
    box->setContentsMargins(Theme::Metrics::barPadding);
    m_error = centredLabel(QString(), 14, QFont::Normal, Theme::systemRed(), m_errorBox);
    box->addWidget(m_error);
    l->addWidget(m_errorBox, 0, Qt::AlignHCenter);
    auto* again = new FilledButton({{{}, QStringLiteral("arrow.clockwise"), 14}, {tr("Try Again"), {}, 14}},
                                   ButtonLooks::raisedSoft(), error);
    connect(again, &QPushButton::clicked, this, [this] { m_run.retry(); });
    l->addWidget(again, 0, Qt::AlignHCenter);
    m_tryAgain = again;
    m_views->addWidget(error);
    m_pages = {ready, progress, verification, complete, error};

    connect(&m_run, &EmbeddingRun::changed, this, &EmbeddingGenerationView::refresh);
    refresh();
}

EmbeddingGenerationView::State EmbeddingGenerationView::chooseState(const EmbeddingRun& run)
{
    if (run.embeddingComplete() && !run.isVerifyingSetup())
        return State::complete;
    if (run.isVerifyingSetup())
        return State::verification;
    if (run.isGeneratingEmbeddings())
        return State::progress;
    if (run.errorMessage())
        return State::error;
    return State::ready;
}

void EmbeddingGenerationView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_appeared) {
        m_appeared = true;
        m_run.appear();
    }
}

void EmbeddingGenerationView::refresh()
{
    m_state = chooseState(m_run);
    m_views->setCurrentIndex(int(m_state));
    m_readyFound->setText(tr("Found %1 history entries").arg(formatNumber(m_run.totalCount())));
    static_cast<ProgressRing*>(m_ring)->setProgress(m_run.embeddingProgress());
    m_percent->setText(tr("%1%").arg(int(m_run.embeddingProgress() * 100)));
    m_batch->setText(tr("Processing batch %1 of %2").arg(m_run.currentBatch()).arg(m_run.totalBatches()));
    m_counts->setText(
        tr("%1 / %2 entries completed").arg(formatNumber(m_run.processedEntries()), formatNumber(m_run.totalCount())));
    m_verification->setText(m_run.verificationMessage());
    m_completeCount->setText(tr("Successfully processed %1 entries").arg(formatNumber(m_run.totalCount())));
    m_error->setText(m_run.errorMessage().value_or(QString()));
    // The box hugs a short message and wraps a long one at 600.
    const int textWidth = std::min(600, m_error->fontMetrics().horizontalAdvance(m_error->text()) + 2);
    m_error->setFixedWidth(std::max(textWidth, 1));
    // Without a message there is no height for a width (-1): the label then takes none.
    m_error->setFixedHeight(std::max(m_error->heightForWidth(m_error->width()), 0));
    m_errorBox->adjustSize();
}

QString EmbeddingGenerationView::percentText() const
{
    return m_percent->text();
}

QStringList EmbeddingGenerationView::visibleTexts() const
{
    QStringList texts;
    for (QLabel* label : m_pages.at(int(m_state))->findChildren<QLabel*>())
        if (!label->text().isEmpty() || label == m_error)
            texts << label->text();
    return texts;
}

} // namespace quorvi::ui
