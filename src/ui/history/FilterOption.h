#pragma once

#include <QAbstractButton>
#include <functional>

namespace quorvi::ui::history {

// One tickable row of a filter panel: a check box symbol and the option's title.
class FilterOption : public QAbstractButton {
    Q_OBJECT
public:
    FilterOption(const QString& title, bool isSelected, std::function<void()> onSelect, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_selected;
};

} // namespace quorvi::ui::history
