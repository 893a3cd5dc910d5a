#pragma once

#include <QColor>
#include <QTimer>
#include <QVariantAnimation>

#include "ui/report/GradientPanel.h"

class QLabel;

namespace quorvi::ui::report {

class ReportBadge;
class ScaledText;

// One headline figure of the report dashboard: the icon in a tinted circle, the figure,
// its caption and a fixed tag line. Coming on screen it greets (the ring swells and fades,
// the figure grows a little) after a random delay of up to 0.5 s, and while shown its
// icon circle pulses: every 3 s the circle grows or shrinks again over 1 s. The pointer
// grows the circle too; the pulse and the pointer write the same state.
class AIEnhancedStatCard : public GradientPanel {
    Q_OBJECT
public:
    static constexpr int kPulseMs = 3000;

    AIEnhancedStatCard(const QString& title, const QString& value, const QString& icon, const QColor& color,
                       const QString& insight, QWidget* parent = nullptr);

    QString title() const;
    QString value() const;
    QString insight() const;
    bool isHovered() const { return m_hovered; }
    bool animateValue() const { return m_animateValue; }
    bool isPulsing() const { return m_pulse.isActive(); }
    qreal circleScale() const;
    qreal ringScale() const;
    qreal ringOpacity() const;
    qreal valueScale() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(bool hovered, int durationMs);

    ReportBadge* m_badge = nullptr;
    ScaledText* m_value = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_insight = nullptr;
    bool m_hovered = false;
    bool m_animateValue = false;
    QTimer m_greetDelay;
    QTimer m_pulse;
    QVariantAnimation m_greet;
    QVariantAnimation m_circle;
};

} // namespace quorvi::ui::report
