#include "ui/components/ButtonLooks.h"

#include "ui/components/Theme.h"

namespace quorvi::ui::ButtonLooks {

Look plain()
{
    Look look;
    look.text = Theme::black();
    return look;
}

Look quiet()
{
    Look look = plain();
    look.cursor = Qt::ArrowCursor;
    look.focus = Qt::TabFocus;
    return look;
}

Look pageNumber()
{
    Look look = quiet();
    look.face = Theme::gray(Theme::Opacity::buttonFill);
    look.radius = 8;
    return look;
}

Look pagerStep(const QString& symbol, bool symbolAfterText)
{
    Look look = pageNumber();
    look.disabledOpacity = Theme::Opacity::disabledFill;
    look.disabledTextOpacity = Theme::Opacity::mutedText;
    look.symbol = symbol;
    look.symbolSize = 12;
    look.symbolFrame = 12;
    look.symbolAfterText = symbolAfterText;
    look.padding = QMargins(16, 10, 16, 10);
    return look;
}

Look currentPageNumber()
{
    Look look = pageNumber();
    look.face = Theme::black();
    look.text = Theme::white();
    look.weight = QFont::DemiBold;
    return look;
}

Look fieldClear()
{
    Look look = quiet();
    look.text = Theme::black(Theme::Opacity::faintText);
    look.symbol = QStringLiteral("xmark.circle.fill");
    look.symbolSize = 16;
    return look;
}

Look viewModeSegment(const QString& symbol)
{
    Look look = quiet();
    look.radius = 6;
    look.text = Theme::black(Theme::Opacity::secondaryText);
    look.symbol = symbol;
    look.symbolSize = 14;
    look.symbolFrame = 20;
    look.padding = QMargins(8, 6, 8, 6);
    return look;
}

Look selectedViewModeSegment(const QString& symbol)
{
    Look look = viewModeSegment(symbol);
    look.face = Theme::black();
    look.text = Theme::white();
    return look;
}

Look quietPill()
{
    Look look = quiet();
    look.face = Theme::systemBlue();
    look.radius = 20;
    look.text = Theme::white();
    look.padding = QMargins(24, 10, 24, 10);
    return look;
}

Look largePill()
{
    Look look = quiet();
    look.cursor = Qt::PointingHandCursor;
    look.face = Theme::systemBlue();
    look.radius = 25;
    look.text = Theme::white();
    look.pixelSize = 16;
    look.weight = QFont::DemiBold;
    look.padding = QMargins(32, 16, 32, 16);
    return look;
}

Look largeDarkPill(const QString& symbol)
{
    Look look = largePill();
    look.face = Theme::black();
    look.symbol = symbol;
    look.symbolSize = 16;
    look.spacing = 8;
    return look;
}

Look chip(const QString& symbol)
{
    Look look = plain();
    look.face = Theme::black();
    look.radius = 16; // a pill at its height
    look.pressedOpacity = 0.8;
    look.text = Theme::white();
    look.weight = QFont::Normal;
    look.symbol = symbol;
    look.symbolSize = 12;
    look.spacing = 6;
    look.padding = QMargins(12, 6, 12, 7); // 29 high with the 16 pixel line of the text
    return look;
}

Look wideAction(const QColor& face, const QString& symbol, int symbolSize)
{
    Look look = plain();
    look.face = face;
    look.radius = 10;
    look.pressedOpacity = 0.8;
    look.text = Theme::white();
    look.symbol = symbol;
    look.symbolSize = symbolSize;
    look.spacing = 8;
    look.padding = QMargins(8, 10, 8, 11); // 37 high with the 16 pixel line of the text
    return look;
}

Look raised(const QColor& face, const QColor& text, const QColor& shadow)
{
    Look look = plain();
    look.face = face;
    look.radius = 2;
    look.hoverDarkness = 112;
    look.shadow = shadow;
    look.text = text;
    look.spacing = 12;
    look.padding = QMargins(36, 18, 36, 18);
    return look;
}

Look raisedDark()
{
    return raised(Theme::black(), Theme::white(), Theme::black(Theme::Opacity::shadow));
}

Look raisedAccent(qreal shadowOpacity)
{
    return raised(Theme::systemBlue(), Theme::white(), Theme::withAlpha(Theme::systemBlue(), shadowOpacity));
}

Look raisedSoft()
{
    Look look = raised(Theme::gray(Theme::Opacity::tintFill), Theme::black(), Qt::transparent);
    look.spacing = 8;
    look.padding = QMargins(24, 12, 24, 12);
    return look;
}

Look quickAction(const QString& symbol)
{
    Look look = plain();
    look.face = Theme::black(Theme::Opacity::subtleFill);
    look.hoverFace = Theme::black(Theme::Opacity::hoverFill);
    look.radius = 6;
    look.text = Theme::black(Theme::Opacity::secondaryText);
    look.hoverText = Theme::black();
    look.pixelSize = 12;
    look.symbol = symbol;
    look.symbolSize = 13;
    look.padding = QMargins(12, 8, 12, 8);
    look.elide = true;
    return look;
}

Look section(const QString& symbol)
{
    Look look = plain();
    look.hoverFace = Theme::black(Theme::Opacity::subtleFill);
    look.radius = 8;
    look.text = Theme::black(Theme::Opacity::primaryText);
    look.symbolColor = Theme::black(Theme::Opacity::secondaryText);
    look.weight = QFont::Normal;
    look.symbol = symbol;
    look.symbolSize = 18;
    look.spacing = 10;
    look.padding = QMargins(12, 10, 12, 10);
    look.leading = true;
    look.elide = true;
    return look;
}

Look selectedSection(const QString& symbol)
{
    Look look = section(symbol);
    look.face = Theme::black(Theme::Opacity::hoverFill);
    look.hoverFace.reset();
    look.text = Theme::black();
    look.symbolColor.reset();
    look.weight = QFont::DemiBold;
    return look;
}

Look panel()
{
    Look look = plain();
    look.pressedOpacity = 1.6;
    return look;
}

Look tintedPanel(const QColor& tint)
{
    Look look = panel();
    look.face = Theme::withAlpha(tint, Theme::Opacity::tintFill);
    look.radius = 10;
    look.spacing = 10;
    look.padding = QMargins(16, 10, 16, 10);
    return look;
}

Look panelRow()
{
    Look look = panel();
    look.face = Theme::gray(Theme::Opacity::panelFill);
    look.radius = 8;
    look.spacing = 8;
    look.padding = QMargins(16, 8, 16, 8);
    return look;
}

} // namespace quorvi::ui::ButtonLooks
