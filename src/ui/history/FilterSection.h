#pragma once

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace quorvi::ui::history {

// A collapsible filter panel: a header with symbol, title and chevron, and the content
// below it while expanded. The content fades and slides in and out.
class FilterSection : public QWidget {
    Q_OBJECT
public:
    FilterSection(const QString& title, const QString& icon, QWidget* content, QWidget* parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    QWidget* header() const;
    QWidget* content() const { return m_content; }
    QString chevronSymbol() const;

private:
    class Header;
    Header* m_header;
    QWidget* m_clip;
    QWidget* m_content;
    QPointer<QGraphicsOpacityEffect> m_fade; // only while the fade runs
    QVariantAnimation* m_animation;
    bool m_expanded = true;
};

} // namespace quorvi::ui::history
