#include "ui/shell/SectionButton.h"

#include "ui/components/ButtonLooks.h"
#include "ui/shell/SectionRegistry.h"

namespace quorvi::ui {

namespace {
FilledButton::Look sectionLook(AppSection section, bool selected)
{
    const QString symbol = SectionButton::symbolName(section);
    return selected ? ButtonLooks::selectedSection(symbol) : ButtonLooks::section(symbol);
}
} // namespace

SectionButton::SectionButton(AppSection section, bool isSelected, std::function<void()> onSelect, QWidget* parent)
    : FilledButton(sectionTitle(section), sectionLook(section, isSelected), parent)
    , m_section(section)
    , m_isSelected(isSelected)
    , m_onSelect(std::move(onSelect))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onSelect)
            m_onSelect();
    });
}

void SectionButton::setSelected(bool selected)
{
    if (m_isSelected == selected)
        return;
    m_isSelected = selected;
    setLook(sectionLook(m_section, selected));
}

QString SectionButton::symbolName(AppSection section)
{
    return sectionEntry(section).symbol;
}

} // namespace quorvi::ui
