#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QVariantAnimation>
#include <functional>

#include "ui/report/GradientPanel.h"

namespace quorvi::ui::report {

// The header of a collapsible section: icon circle, title and a chevron that turns to the
// trailing side while the section is collapsed.
class SectionHeader : public QAbstractButton {
    Q_OBJECT
public:
    SectionHeader(const QString& title, const QString& icon, const QColor& color, QWidget* parent = nullptr);

    void setChevronAngle(qreal degrees);
    qreal chevronAngle() const { return m_angle; }
    void setRoundedBottom(bool rounded);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_icon;
    QColor m_color;
    qreal m_angle = 0;
    bool m_roundedBottom = false;
};

// A titled panel of the report dashboard around one content widget; it opens expanded,
// and each press of its header collapses or expands it with a springy slide.
class CrazyReportSection : public GradientPanel {
    Q_OBJECT
public:
    using ContentBuilder = std::function<QWidget*(QWidget* parent)>;

    CrazyReportSection(const QString& title, const QString& icon, const QColor& color, const ContentBuilder& content,
                       QWidget* parent = nullptr);

    QString title() const { return m_title; }
    bool isExpanded() const { return m_expanded; }
    SectionHeader* header() const { return m_header; }
    QWidget* content() const { return m_content; }
    // The share of the content shown: 1 expanded, 0 collapsed, in between while sliding.
    qreal openness() const { return m_openness; }

private:
    void toggle();
    void applyOpenness(qreal openness);

    QString m_title;
    SectionHeader* m_header = nullptr;
    QWidget* m_holder = nullptr;
    QWidget* m_content = nullptr;
    bool m_expanded = true;
    qreal m_openness = 1.0;
    QVariantAnimation m_slide;
};

} // namespace quorvi::ui::report
