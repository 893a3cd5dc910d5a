#pragma once

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QString>

namespace quorvi::ui {

// The values the views share by role, in one place: the palette, black and gray at
// opacities named by their role, the named content margins, the interface font and the
// slim scroll bar. Views take these from here, so a change reaches every view and a section
// added later looks like the ones that exist. What belongs to one drawing stays a number
// where it is used: its spacings, sizes, corner radii and font sizes, and the opacity of a
// tint of its own colour.
//
//   label->setFont(Theme::uiFont(14, QFont::Medium));
//   painter->setBrush(Theme::withOpacity(color, 0.1));
namespace Theme {

// --- Colours (the platform's standard palette, light mode) ---
QColor black(qreal opacity = 1.0); // text and hairlines: black at an opacity
QColor gray(qreal opacity = 1.0);  // the system gray (142, 142, 147) at an opacity
QColor white();                    // page and card backgrounds
QColor accent();                   // the accent blue of selected controls
QColor systemBlue();
QColor systemGreen();
QColor systemOrange();
QColor systemRed();
QColor systemCyan();
QColor systemPurple();
QColor systemPink();
// The colour with its opacity multiplied by `opacity` (0 to 1).
QColor withOpacity(const QColor& color, qreal opacity);
// The colour with its opacity set to `alpha` (0 to 1), whatever it was.
QColor withAlpha(QColor color, qreal alpha);
// The hairline between rows and blocks (black at 10 %).
QColor divider();
// A colour as a style-sheet value ("rgba(r, g, b, a)").
QString css(const QColor& color);

// --- Opacities ---
// The opacities the views give black, gray and tint colours, named by what they draw.
// Where two roles share a value they are still named apart so each use reads as its role.
//
//   label->setStyleSheet(... Theme::css(Theme::black(Theme::Opacity::secondaryText)) ...);
namespace Opacity {
// Text and symbols, from the most to the least prominent.
constexpr qreal strongText = 0.85;      // titles and text in fields
constexpr qreal primaryText = 0.8;      // headings, row titles, prominent symbols
constexpr qreal bodyText = 0.7;         // subtitles and running text
constexpr qreal secondaryText = 0.6;    // descriptions and captions
constexpr qreal tertiaryText = 0.5;     // details and counts beside a caption
constexpr qreal faintText = 0.4;        // hints, timestamps and secondary symbols
constexpr qreal placeholderText = 0.35; // the placeholder of an empty field
constexpr qreal mutedText = 0.3;        // empty-state hints and disabled symbols
// The large symbol over an empty page.
constexpr qreal emptySymbol = 0.6;   // nothing matches the filters
constexpr qreal waitingSymbol = 0.5; // nothing chosen yet
// Lines and outlines.
constexpr qreal rule = 0.3;        // the short rule under a title, unlit marks
constexpr qreal border = 0.2;      // outlines of cards and fields, sidebar dividers, bar tracks
constexpr qreal softBorder = 0.15; // lighter outlines and the edge of the content area
constexpr qreal hairline = 0.1;    // dividers between rows and blocks
constexpr qreal shadow = 0.1;      // a soft drop shadow
// Other shadows.
constexpr qreal liftedShadow = 0.15;  // the shadow of a chosen card, lifted off the page
constexpr qreal restingShadow = 0.05; // the shadow of a card at rest
constexpr qreal strongShadow = 0.3;   // the coloured shadow under a page's main action
// Surfaces.
constexpr qreal tintFill = 0.1;      // tinted boxes, bubbles and loading tracks
constexpr qreal selectedFill = 0.08; // the face of a selected badge
constexpr qreal hoverFill = 0.05;    // a hovered row
constexpr qreal panelFill = 0.05;    // quiet panels behind grouped content
constexpr qreal faintFill = 0.04;    // tiles and fields on a white page
constexpr qreal backdropFill = 0.03; // the content area's backdrop and its rows
constexpr qreal subtleFill = 0.02;   // alternating rows and the faintest cards
// Controls.
constexpr qreal buttonFill = 0.1;         // the face of a plain gray button
constexpr qreal fieldFill = 0.08;         // a search field and a segmented switch on a bar
constexpr qreal disabledFill = 0.05;      // the face of a button that cannot be used now
constexpr qreal busyFace = 0.7;           // the face of a button while its action runs
constexpr qreal onDarkFill = 0.2;         // a white tile on a chosen, black card
constexpr qreal switchTrack = 40.0 / 255; // the track of a switch that is off
constexpr qreal knobShadow = 30.0 / 255;  // the shadow under a switch's knob
// Tinted boxes of the sign-in page.
constexpr qreal noticeFill = 26.0 / 255; // a warning or an error, tinted in its colour
constexpr qreal hintFill = 13.0 / 255;   // the tips, tinted in blue
// The three dots of an answer being written, from the first to the last.
constexpr qreal waitingDots[] = {0.4, 0.3, 0.2};
} // namespace Opacity

// --- Metrics ---
// The content margins of layouts, named by where they are used.
namespace Metrics {
constexpr QMargins none(0, 0, 0, 0);
// Pages and columns.
constexpr QMargins pagePadding(40, 40, 40, 40);      // a scrolling content page
constexpr QMargins pageHeaderPadding(40, 40, 40, 0); // a page's header above its body
constexpr QMargins pageBodyPadding(40, 0, 40, 40);   // a page's body below its header
constexpr QMargins wideColumnPadding(60, 0, 60, 0);  // a full-window column with wide sides
constexpr QMargins textInset(40, 0, 40, 0);          // a centred text kept off the sides
constexpr QMargins sectionTopGap(0, 16, 0, 0);       // a section below the one before it
constexpr QMargins smallTopGap(0, 8, 0, 0);          // a detail close below its heading
constexpr QMargins listPadding(0, 20, 0, 20);        // a vertical list's ends
// Bars, cards and rows.
constexpr QMargins barPadding(20, 12, 20, 12);    // a header or toolbar row, a message row
constexpr QMargins footerPadding(20, 16, 20, 16); // an input or pager bar at the bottom
constexpr QMargins cardPadding(20, 20, 20, 20);   // a card's content
constexpr QMargins compactCardPadding(12, 12, 12, 12);
constexpr QMargins sidebarCardPadding(16, 20, 16, 20); // a card or notice in a sidebar block
constexpr QMargins rowInset(16, 0, 16, 0);             // a sidebar row or heading, a button's content
constexpr QMargins sideInset(20, 0, 20, 0);            // a row kept off the sides of a wider column
constexpr QMargins rowPadding(16, 12, 16, 12);         // a bubble or a full-width row
constexpr QMargins choicePadding(16, 16, 16, 16);      // a choice card in a grid of them
constexpr QMargins badgePadding(16, 8, 16, 8);         // a badge or pill
constexpr QMargins chipPadding(12, 8, 12, 8);          // a small row of a list
} // namespace Metrics

// --- Fonts ---
// The interface font at a size in pixels (layout sizes are device-independent pixels).
QFont uiFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);

// --- Scroll bars ---
// The style sheet of the slim vertical scroll indicator used in place of the desktop
// style's full scroll bar; see applySlimScrollBar() in WidgetStyle.h.
QString slimScrollBarStyleSheet();

} // namespace Theme

} // namespace quorvi::ui
