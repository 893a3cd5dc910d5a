#pragma once

#include <QColor>
#include <QTimer>
#include <QVariantAnimation>

#include "ui/report/GradientPanel.h"

class QLabel;

namespace quorvi::ui::report {

class ConfidenceBar;

// One insight of the report dashboard: a symbol on a tinted circle, the title with a
// confidence badge, the description and a confidence bar that fills once the card is
// first shown. It grows a little while the pointer is over it.
class AIInsightCard : public GradientPanel {
    Q_OBJECT
public:
    AIInsightCard(const QString& icon, const QColor& color, const QString& title, const QString& description,
                  int confidence, QWidget* parent = nullptr);

    QString title() const;
    QString description() const;
    QString badgeText() const;
    int confidence() const { return m_confidence; }
    bool showConfidence() const { return m_showConfidence; }
    bool isHovered() const { return m_hovered; }
    // The fill's width as a share of the track's (confidence / 100 once grown).
    qreal fillShare() const;

protected:
    void showEvent(QShowEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);

    int m_confidence;
    QLabel* m_title = nullptr;
    QLabel* m_description = nullptr;
    QLabel* m_badge = nullptr;
    ConfidenceBar* m_bar = nullptr;
    bool m_showConfidence = false;
    bool m_hovered = false;
    QTimer m_delay;
    QVariantAnimation m_grow;
    QVariantAnimation m_hover;
};

} // namespace quorvi::ui::report
