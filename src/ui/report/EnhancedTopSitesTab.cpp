#include "ui/report/EnhancedTopSitesTab.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

#include "ui/components/SymbolLabel.h"
#include "ui/components/Theme.h"
#include "ui/report/GradientPanel.h"
#include "ui/report/ReportBadge.h"

namespace quorvi::ui::report {

RelativeBar::RelativeBar(qreal trackWidth, qreal fillWidth, const QColor& track, const QColor& fillFrom,
                         const QColor& fillTo, QWidget* parent)
    : QWidget(parent)
    , m_fill(fillWidth)
    , m_track(track)
    , m_from(fillFrom)
    , m_to(fillTo)
{
    setFixedSize(int(trackWidth), 8);
}

void RelativeBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_track);
    p.drawRoundedRect(QRectF(rect()), 4, 4);
    if (m_fill <= 0)
        return;
    const QRectF fill(0, 0, m_fill, height());
    QLinearGradient g(fill.topLeft(), fill.topRight());
    g.setColorAt(0, m_from);
    g.setColorAt(1, m_to);
    p.setBrush(g);
    p.drawRoundedRect(fill, 4, 4);
}

qreal EnhancedTopSitesTab::barWidth(qint64 visitCount, qint64 largestCount)
{
    return double(visitCount) * kTrackWidth / double(largestCount > 0 ? largestCount : 1);
}

EnhancedTopSitesTab::EnhancedTopSitesTab(const WeeklyReport& report, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Theme::Metrics::sectionTopGap);
    column->setSpacing(16);
    const qint64 largest = report.topDomains.isEmpty() ? 1 : report.topDomains.first().visitCount;
    const QColor blue = Theme::systemBlue();
    for (qsizetype i = 0; i < report.topDomains.size(); ++i) {
        const DomainStats& d = report.topDomains[i];
        auto* row = new GradientPanel(this);
        row->setObjectName(QStringLiteral("topSiteRow"));
        row->setRadius(12);
        row->setFill(Theme::gray(Theme::Opacity::backdropFill));
        row->setStroke(Theme::withAlpha(blue, 0.1));
        QBoxLayout* line = row->setBoxLayout(Qt::Horizontal, 20, 16, 20, 16, 10);
        auto* rank = new ReportBadge(32, 32, row);
        rank->setFill(Theme::withAlpha(blue, 0.8), Theme::withAlpha(blue, 0.6));
        rank->setText(QString::number(i + 1), Theme::uiFont(14, QFont::Bold), Theme::white());
        line->addWidget(rank, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        texts->addWidget(makeLabel(d.domain, 16, QFont::DemiBold, Theme::black(), row));
        texts->addWidget(makeLabel(QString::number(d.visitCount) + QStringLiteral(" visits"), 13, QFont::Normal,
                                   Theme::black(Theme::Opacity::secondaryText), row));
        line->addLayout(texts);
        line->addStretch(1);
        line->addWidget(new RelativeBar(kTrackWidth, barWidth(d.visitCount, largest),
                                        Theme::gray(Theme::Opacity::border), blue, Theme::withAlpha(blue, 0.7), row),
                        0, Qt::AlignVCenter);
        column->addWidget(row);
        ++m_rows;
    }
}

QStringList EnhancedTopSitesTab::rowTexts() const
{
    QStringList texts;
    for (auto* row : findChildren<GradientPanel*>(QStringLiteral("topSiteRow"))) {
        QStringList parts;
        for (auto* badge : row->findChildren<ReportBadge*>())
            parts << badge->text();
        for (auto* label : row->findChildren<QLabel*>())
            parts << label->text();
        texts << parts.join(QStringLiteral(" | "));
    }
    return texts;
}

} // namespace quorvi::ui::report
