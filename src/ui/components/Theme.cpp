#include "ui/components/Theme.h"

#include <QApplication>

namespace quorvi::ui::Theme {

QColor accent()
{
    return QColor(0x0a, 0x84, 0xff);
}

QFont systemFont(qreal pointSize, QFont::Weight weight)
{
    QFont f = QApplication::font();
    f.setPointSizeF(pointSize);
    f.setWeight(weight);
    return f;
}

} // namespace quorvi::ui::Theme
