#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QVariantAnimation;

namespace quorvi::ui {

class SectionSidebar;

// The column that holds the sidebar; it slides the sidebar in from and out to the
// leading edge while the main column narrows or widens.
class SidebarColumn : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 280;
    static constexpr int kSlideMs = 300;

    // Builds a fresh sidebar as a child of the given column.
    using SidebarBuilder = std::function<SectionSidebar*(QWidget* parent)>;

    explicit SidebarColumn(SidebarBuilder buildSidebar, QWidget* parent = nullptr);
    // Slides the sidebar in or out; a fresh sidebar is built each time it comes in.
    void setSidebarShown(bool shown, bool animated = true);
    SectionSidebar* sidebar() const;
    bool isSliding() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void placeSidebar();

    SidebarBuilder m_buildSidebar;
    QPointer<SectionSidebar> m_sidebar;
    QVariantAnimation* m_slide = nullptr;
    bool m_shown = true;
};

} // namespace quorvi::ui
