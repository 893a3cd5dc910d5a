#include "ui/onboarding/HistorySelectionView.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "core/onboarding/HistorySizeChoice.h"
#include "ui/components/ButtonLooks.h"
#include "ui/components/FilledButton.h"
#include "ui/components/SymbolLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/WidgetStyle.h"
#include "ui/onboarding/OnboardingStyle.h"

namespace quorvi::ui {

using namespace onboarding;

namespace {
// The round badge holding the choice's symbol: the number of its "N.circle" (or the
// infinity sign) inside a ring, drawn as text at the card title's size so it stays legible.
class SymbolBadge : public QWidget {
public:
    SymbolBadge(const QString& symbol, QWidget* parent)
        : QWidget(parent)
        , m_mark(markFor(symbol))
    {
        setFixedSize(40, 40);
    }
    void setSelected(bool selected)
    {
        m_selected = selected;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_selected ? Theme::withAlpha(Theme::white(), Theme::Opacity::onDarkFill)
                              : Theme::black(Theme::Opacity::tintFill));
        p.drawEllipse(rect());
        const QColor ink = m_selected ? Theme::white() : Theme::black(Theme::Opacity::bodyText);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ink, 1.5));
        p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
        const bool infinity = m_mark == QStringLiteral("\u221E");
        // Three digits are set a little lighter and smaller so they keep clear of the ring.
        const bool wide = m_mark.size() > 2;
        p.setFont(Theme::uiFont(infinity ? 22 : wide ? 14 : 16, wide ? QFont::Medium : QFont::DemiBold));
        p.setPen(ink);
        p.drawText(rect(), Qt::AlignCenter, m_mark);
    }

private:
    static QString markFor(const QString& symbol)
    {
        const QString head = symbol.section(QLatin1Char('.'), 0, 0);
        return head == QStringLiteral("infinity") ? QStringLiteral("\u221E") : head;
    }

    QString m_mark;
    bool m_selected = false;
};
} // namespace

HistoryTimeRangeOption::HistoryTimeRangeOption(HistoryTimeRange range, QWidget* parent)
    : QAbstractButton(parent)
    , m_range(range)
{
    setCursor(Qt::PointingHandCursor);
    setText(timeRangeLabel(range));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Theme::Metrics::choicePadding);
    row->setSpacing(16);
    m_badge = new SymbolBadge(HistorySizeChoice::symbolName(range), this);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(4);
    m_title = makeLabel(timeRangeLabel(range), 16, QFont::DemiBold, Theme::black(), this);
    lines->addWidget(m_title);
    m_description = makeLabel(HistorySizeChoice::descriptionLine(range), 12, QFont::Normal,
                              Theme::black(Theme::Opacity::secondaryText), this);
    lines->addWidget(m_description);
    auto* countRow = new QHBoxLayout;
    m_countLabel = makeLabel(QString(), 12, QFont::Medium, Theme::systemBlue(), this);
    countRow->addWidget(m_countLabel);
    countRow->addStretch(1);
    m_noData = makeLabel(tr("No data"), 11, QFont::Normal, Theme::black(Theme::Opacity::faintText), this);
    countRow->addWidget(m_noData);
    lines->addLayout(countRow);
    row->addLayout(lines, 1);
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    setState(0, false);
}

void HistoryTimeRangeOption::setState(qint64 entryCount, bool selected)
{
    m_count = entryCount;
    m_selected = selected;
    setEnabled(entryCount != 0);
    static_cast<SymbolBadge*>(m_badge)->setSelected(selected);
    auto colour
        = [](QLabel* label, const QColor& c) { label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(c))); };
    const QColor white = Theme::white();
    auto whiteAt = [white](qreal a) {
        QColor c = Theme::withAlpha(white, a);
        return c;
    };
    colour(m_title, selected ? white : Theme::black());
    colour(m_description, selected ? whiteAt(0.8) : Theme::black(Theme::Opacity::secondaryText));
    colour(m_countLabel, selected ? whiteAt(0.9) : Theme::systemBlue());
    colour(m_noData, selected ? whiteAt(0.6) : Theme::black(Theme::Opacity::faintText));
    m_countLabel->setText(tr("%1 entries").arg(formatNumber(entryCount)));
    m_noData->setVisible(entryCount == 0);
    update();
}

bool HistoryTimeRangeOption::showsNoData() const
{
    return !m_noData->isHidden();
}

void HistoryTimeRangeOption::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(m_selected ? Theme::black() : Theme::gray(Theme::Opacity::panelFill));
    p.setPen(m_selected ? QPen(Qt::NoPen) : QPen(Theme::gray(Theme::Opacity::border), 1));
    p.drawRoundedRect(box, 12, 12);
}

HistorySelectionView::HistorySelectionView(std::optional<SupportedBrowser> selectedBrowser, qint64 totalHistoryCount,
                                           QWidget* parent)
    : QWidget(parent)
    , m_total(totalHistoryCount)
{
    fillBackground(this, Theme::white());
    QWidget* content = scrollingPageContent(this);

    // The whole page scrolls, the confirm button with it, and keeps at least 40 px of white
    // above the header and below the button. At the window's usual size the button is below
    // the fold: the scroll bar shows and the user scrolls down to it.
    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(Theme::Metrics::wideColumnPadding);
    page->setSpacing(50);
    page->addItem(new QSpacerItem(0, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    page->addWidget(pageHeader(selectedBrowser, 80, 48, tr("Select Entry Count"),
                               tr("Choose how many recent entries to process for AI analysis"), content));

    auto* body = new QVBoxLayout;
    body->setSpacing(32);
    auto* found = new QVBoxLayout;
    found->setSpacing(16);
    m_found = centredLabel(tr("Found %1 total entries").arg(formatNumber(m_total)), 20, QFont::Medium, Theme::black(),
                           content);
    found->addWidget(m_found);
    found->addWidget(centredLabel(tr("Processing more entries provides better AI insights but takes longer"), 14,
                                  QFont::Normal, Theme::black(Theme::Opacity::secondaryText), content));
    body->addLayout(found);

    auto* choose = new QVBoxLayout;
    choose->setSpacing(24);
    choose->addWidget(centredLabel(tr("Select number of entries to process:"), 16, QFont::Medium,
                                   Theme::black(Theme::Opacity::bodyText), content));
    auto* gridHolder = new QWidget(content);
    gridHolder->setMaximumWidth(720);
    auto* grid = new QGridLayout(gridHolder);
    grid->setContentsMargins(Theme::Metrics::none);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(16);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    m_grid = grid;
    int i = 0;
    for (HistoryTimeRange range : allHistoryTimeRanges()) {
        auto* option = new HistoryTimeRangeOption(range, gridHolder);
        connect(option, &QAbstractButton::clicked, this, [this, range] {
            m_selected = range;
            refresh();
        });
        grid->addWidget(option, i / 2, i % 2);
        m_options << option;
        ++i;
    }
    choose->addWidget(gridHolder, 0, Qt::AlignHCenter);
    gridHolder->setMinimumWidth(560);
    body->addLayout(choose);

    auto* estimate = new QVBoxLayout;
    estimate->setSpacing(8);
    estimate->addWidget(centredLabel(tr("Estimated processing time:"), 14, QFont::Medium,
                                     Theme::black(Theme::Opacity::bodyText), content));
    m_estimate = centredLabel(QString(), 16, QFont::Medium, Theme::systemBlue(), content);
    estimate->addWidget(m_estimate);
    body->addLayout(estimate);
    page->addLayout(body);

    m_buttonSlot = new QWidget(content);
    auto* slot = new QHBoxLayout(m_buttonSlot);
    slot->setContentsMargins(Theme::Metrics::none);
    page->addWidget(m_buttonSlot, 0, Qt::AlignHCenter);
    page->addItem(new QSpacerItem(0, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    refresh();
}

void HistorySelectionView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_counts = HistorySizeChoice::calculateTimeRangeCounts(m_total);
    refresh();
}

qint64 HistorySelectionView::displayCount() const
{
    return m_counts.value(m_selected, 0);
}

void HistorySelectionView::refresh()
{
    for (HistoryTimeRangeOption* option : m_options)
        option->setState(m_counts.value(option->timeRange(), 0), option->timeRange() == m_selected);
    // The two columns are of one width, the widest card's.
    int widest = 0;
    for (HistoryTimeRangeOption* option : m_options)
        widest = std::max(widest, option->sizeHint().width());
    m_grid->setColumnMinimumWidth(0, widest);
    m_grid->setColumnMinimumWidth(1, widest);
    const qint64 count = displayCount();
    m_estimate->setText(HistorySizeChoice::estimatedTime(count));

    QList<FilledButton::Part> parts{{tr("Generate Embeddings"), {}, 16, QFont::Medium}};
    if (count >= 1)
        parts.append({tr("(%1 entries)").arg(formatNumber(count)), {}, 14, QFont::Normal});
    parts.append({{}, QStringLiteral("brain.head.profile"), 14});
    delete m_button;
    m_button = new FilledButton(parts, ButtonLooks::raisedAccent(Theme::Opacity::shadow), m_buttonSlot);
    m_buttonSlot->layout()->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, [this] { Q_EMIT completed(displayCount()); });
}

QString HistorySelectionView::estimateText() const
{
    return m_estimate->text();
}

QString HistorySelectionView::foundText() const
{
    return m_found->text();
}

QString HistorySelectionView::buttonText() const
{
    return m_button->contentText();
}

QAbstractButton* HistorySelectionView::confirmButton() const
{
    return m_button;
}

} // namespace quorvi::ui
