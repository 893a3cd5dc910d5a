#pragma once

#include <QColor>
#include <QString>

#include "ui/components/FilledButton.h"

namespace quorvi::ui {

// The looks of the views' FilledButtons, by name; a new button picks one here or adds one.
// Not here: the sign-in view's "Try Again" and "Complete Sign In", whose looks are written
// out where they are made, and the plain buttons styled with a style sheet. Each look is
// made from the one it inherits (named in its comment) with only what differs changed, so
// a change to a parent reaches its children:
//
//   plain
//   ├── quiet: pageNumber (currentPageNumber, pagerStep), fieldClear,
//   │          viewModeSegment (selectedViewModeSegment), quietPill, largePill (largeDarkPill)
//   ├── chip, wideAction
//   ├── raised: raisedDark, raisedAccent, raisedSoft
//   ├── quickAction
//   ├── section (selectedSection)
//   └── panel: tintedPanel, panelRow
namespace ButtonLooks {

using Look = FilledButton::Look;

// The root: no face, a black text of 14 medium, the symbol 6 from the text, centred; the
// pointing hand, focus by Tab and by click.
Look plain();

// plain, painted on a page and left alone by the keyboard's focus on a click: the arrow
// pointer, focus by Tab only.
Look quiet();
// quiet: a page number of the pager on a gray face with 8 corners (the caller sizes it).
Look pageNumber();
// pageNumber: a page step of the pager, a 12 symbol before or after the text; faded while
// there is no page that way.
Look pagerStep(const QString& symbol, bool symbolAfterText);
// pageNumber: the page shown, white and semibold on black.
Look currentPageNumber();
// quiet: the filled cross that empties a search field, in the hint colour.
Look fieldClear();
// quiet: one symbol of a segmented switch, 14 in a 20 frame, on a clear face with 6 corners.
Look viewModeSegment(const QString& symbol);
// viewModeSegment: the chosen segment, white on black.
Look selectedViewModeSegment(const QString& symbol);
// quiet: a blue pill with a white text.
Look quietPill();
// quiet: a large blue pill with a white semibold text of 16, the pointing hand.
Look largePill();
// largePill: black, with a symbol of 16 before the text, 8 apart.
Look largeDarkPill(const QString& symbol);

// plain: a small white text with a symbol 6 before it on a black pill, fainter while
// pressed.
Look chip(const QString& symbol);
// plain: a white text with a symbol 8 before it on a coloured face, for a full-width
// button, fainter while pressed.
Look wideAction(const QColor& face, const QString& symbol, int symbolSize);

// plain: a row of child texts and symbols on a face with 2 corners, darker under the
// pointer, with a soft shadow below unless it is transparent.
Look raised(const QColor& face, const QColor& text, const QColor& shadow);
// raised: white on black with a soft black shadow.
Look raisedDark();
// raised: white on blue with a blue shadow at the opacity.
Look raisedAccent(qreal shadowOpacity);
// raised: black on a faint gray without a shadow, 8 apart.
Look raisedSoft();

// plain: a compact full-width action in a sidebar, a faint face that deepens and a text
// that darkens under the pointer; the text is shortened to fit.
Look quickAction(const QString& symbol);
// plain: a sidebar entry of a section, the symbol and the text at the leading edge; a faint
// face under the pointer.
Look section(const QString& symbol);
// section: the section shown, on a darker face, black and semibold.
Look selectedSection(const QString& symbol);

// plain: a face for child widgets laid out on it, deeper while pressed.
Look panel();
// panel: tinted at 10 % of the colour, 10 corners.
Look tintedPanel(const QColor& tint);
// panel: a row on a faint gray, 8 corners.
Look panelRow();

} // namespace ButtonLooks

} // namespace quorvi::ui
