#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <optional>

#include "core/models/Browser.h"

class QLabel;
class QVBoxLayout;

namespace quorvi::ui::onboarding {

// The light serif face of the page titles.
QFont serifTitleFont(qreal pixelSize);
// A centred label that wraps, for the pages' sentences.
QLabel* centredLabel(const QString& text, qreal pixelSize, QFont::Weight weight, const QColor& color, QWidget* parent);
// A rule of a width and colour, 1 high.
QWidget* rule(int width, const QColor& color, QWidget* parent);
// A rounded square tinted black at 4 % with the browser's logo centred on it.
QWidget* logoTile(SupportedBrowser browser, int tile, int logo, QWidget* parent);
// The pages' header: the logo tile (when a browser is given), the serif title, a black rule
// and the subtitle.
QWidget* pageHeader(std::optional<SupportedBrowser> browser, int tile, int logo, const QString& title,
                    const QString& subtitle, QWidget* parent);
// Fills a white page with a frameless area that scrolls up and down when the window is too
// short for it; returns the white widget to lay the page out in.
QWidget* scrollingPageContent(QWidget* page);

} // namespace quorvi::ui::onboarding
