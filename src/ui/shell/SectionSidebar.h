#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

#include "core/state/FrameState.h"

namespace quorvi {
class HistoryLoading;
} // namespace quorvi

namespace quorvi::ui {

class SectionButton;

// Builds a section's sidebar block as a child of the given parent.
using SectionBlockBuilder = std::function<QWidget*(AppSection section, QWidget* parent)>;

// The sidebar: one button per section, the selected section's own block, and a footer
// with the profile count and a refresh button.
class SectionSidebar : public QWidget {
    Q_OBJECT
public:
    SectionSidebar(FrameState& frame, HistoryLoading& loading, SectionBlockBuilder buildBlock,
                   QWidget* parent = nullptr);

    QList<SectionButton*> sectionButtons() const { return m_buttons; }
    QWidget* sectionBlock() const { return m_block; }
    QLabel* profileCountLabel() const { return m_profileCount; }
    QPushButton* refreshButton() const { return m_refresh; }

    // "0 profiles", "1 profile", "3 profiles".
    static QString profileCountText(qsizetype count);

private:
    void onFrameChanged(FrameState::Field field);
    void showSectionBlock();

    FrameState& m_frame;
    HistoryLoading& m_loading;
    SectionBlockBuilder m_buildBlock;
    QList<SectionButton*> m_buttons;
    QVBoxLayout* m_blockHolder = nullptr;
    QWidget* m_block = nullptr;
    QLabel* m_profileCount = nullptr;
    QPushButton* m_refresh = nullptr;
};

} // namespace quorvi::ui
