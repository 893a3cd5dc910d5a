#pragma once

#include <QAbstractButton>
#include <functional>

#include "core/models/AppEnums.h"

namespace quorvi::ui {

// The sidebar's entry for one section: symbol and label, a darker background when
// selected, a faint one while the pointer is over an unselected button.
class SectionButton : public QAbstractButton {
    Q_OBJECT
public:
    SectionButton(AppSection section, bool isSelected, std::function<void()> onSelect, QWidget* parent = nullptr);

    AppSection section() const { return m_section; }
    bool isSelected() const { return m_isSelected; }
    // The caller recomputes the selection whenever the selected section changes.
    void setSelected(bool selected);
    bool isHovered() const { return m_isHovered; }
    // The symbol of each section, from the section registry.
    static QString symbolName(AppSection section);
    // The background currently drawn (transparent when clear).
    QColor backgroundColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    AppSection m_section;
    bool m_isSelected;
    std::function<void()> m_onSelect;
    bool m_isHovered = false;
};

} // namespace quorvi::ui
