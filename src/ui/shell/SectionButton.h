#pragma once

#include <functional>

#include "core/models/AppEnums.h"
#include "ui/components/FilledButton.h"

namespace quorvi::ui {

// The sidebar's entry for one section: symbol and label, a darker background when
// selected, a faint one while the pointer is over an unselected button
// (ButtonLooks::section and selectedSection).
class SectionButton : public FilledButton {
    Q_OBJECT
public:
    SectionButton(AppSection section, bool isSelected, std::function<void()> onSelect, QWidget* parent = nullptr);

    AppSection section() const { return m_section; }
    bool isSelected() const { return m_isSelected; }
    // The caller recomputes the selection whenever the selected section changes.
    void setSelected(bool selected);
    // The symbol of each section, from the section registry.
    static QString symbolName(AppSection section);

private:
    AppSection m_section;
    bool m_isSelected;
    std::function<void()> m_onSelect;
};

} // namespace quorvi::ui
