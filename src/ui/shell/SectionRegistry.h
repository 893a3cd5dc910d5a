#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "core/models/AppEnums.h"

class QWidget;

namespace quorvi {
class MainWindowModel;
}

namespace quorvi::ui {

// Builds a section's view as a child of the given parent, handing it the parts of the
// window's model it works on.
using SectionViewBuilder = std::function<QWidget*(MainWindowModel& model, QWidget* parent)>;

// One section of the main window: what the sidebar button shows, the view of the main
// area and the block the sidebar shows below the section buttons while it is selected.
struct SectionEntry {
    AppSection section;
    QString symbol; // the sidebar button's symbol
    SectionViewBuilder mainView;
    SectionViewBuilder sidebarBlock;
    // The block takes the rest of the sidebar column (and scrolls within it); otherwise
    // it keeps its own height and the space below it stays empty.
    bool sidebarBlockFills = false;
};

// Every section, in sidebar order. Adding a section is adding its entry here.
const QList<SectionEntry>& sectionRegistry();
// The entry of one section.
const SectionEntry& sectionEntry(AppSection section);
// Builds the sidebar block of any section for the window's model.
std::function<QWidget*(AppSection section, QWidget* parent)> sidebarBlockBuilder(MainWindowModel& model);

} // namespace quorvi::ui
