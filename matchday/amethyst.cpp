/*
 * Paints the application's look by overriding a few drawing steps of a Qt proxy style and passing
 * the rest to the base style beneath. SetzeStilAmethystKamri creates the style, hands it to the
 * application and then sets the same palette explicitly. From then on Qt calls the polish
 * functions when widgets and palettes are prepared, and the draw functions at each paint. The draw
 * functions keep no state: they work from the option's state flags and palette plus three fixed
 * colours, and they save and restore the painter wherever they change its pen, font or hints.
 */
#include "matchday/amethyst.h"
#include "common/defaulthandler.h"
#include <QApplication>
#include <QHeaderView>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

QStyle* basisStil()
{
    // Fusion is built into Qt; a missing one leaves the proxy on the platform default.
    return QStyleFactory::create(QStringLiteral("Fusion"));
}

}

// The proxy takes ownership of the style passed here, so nothing else may delete it.
AmethystKamriStyle::AmethystKamriStyle() : QProxyStyle(basisStil())
{
    // Qt's factory names the styles it creates; this one is constructed directly and so names
    // itself.
    setObjectName(styleName());
}

// Besides the menu bar and the lower end of the header gradient, this colours the border of the
// default button and visited links.
QColor AmethystKamriStyle::dunkel() { return QColor(0x4b, 0x25, 0x6e); }
QColor AmethystKamriStyle::akzent() { return QColor(0x7b, 0x4a, 0xa8); }
QColor AmethystKamriStyle::hell() { return QColor(0xfb, 0xf8, 0xff); }

// Builds the palette afresh on each call from constants, so callers may alter their copy. Active
// and Inactive come out identical, which keeps a window from changing colour when it loses the
// focus; only Disabled differs.
QPalette AmethystKamriStyle::palette()
{
    const QColor fenster(0xf1, 0xeb, 0xf7);
    const QColor text(0x1c, 0x10, 0x26);
    const QColor knopf(0xe2, 0xd4, 0xee);
    const QColor grau(0x7d, 0x72, 0x86);

    QPalette p;
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // Disabled widgets get grey text and a grey selection, and their fields take the window
        // colour instead of white, so a locked field blends into its window.
        const bool aus = g == QPalette::Disabled;
        p.setColor(g, QPalette::Window, fenster);
        p.setColor(g, QPalette::WindowText, aus ? grau : text);
        p.setColor(g, QPalette::Base, aus ? fenster : QColor(Qt::white));
        p.setColor(g, QPalette::AlternateBase, QColor(0xf6, 0xf1, 0xfb));
        p.setColor(g, QPalette::Text, aus ? grau : text);
        p.setColor(g, QPalette::Button, knopf);
        p.setColor(g, QPalette::ButtonText, aus ? grau : text);
        p.setColor(g, QPalette::BrightText, Qt::white);
        p.setColor(g, QPalette::Light, QColor(0xfd, 0xfb, 0xff));
        p.setColor(g, QPalette::Midlight, QColor(0xec, 0xe2, 0xf5));
        p.setColor(g, QPalette::Mid, QColor(0xb8, 0xa3, 0xcc));
        p.setColor(g, QPalette::Dark, QColor(0x8c, 0x74, 0xa3));
        p.setColor(g, QPalette::Shadow, QColor(0x3a, 0x2a, 0x48));
        // The selection stays visible when a grid does not have the focus.
        p.setColor(g, QPalette::Highlight, aus ? grau : akzent());
        p.setColor(g, QPalette::HighlightedText, Qt::white);
        p.setColor(g, QPalette::Link, akzent());
        p.setColor(g, QPalette::LinkVisited, dunkel());
        // The info colour the grids use as background: a pale, warm lavender.
        p.setColor(g, QPalette::ToolTipBase, QColor(0xfb, 0xf7, 0xea));
        p.setColor(g, QPalette::ToolTipText, text);
        p.setColor(g, QPalette::PlaceholderText, grau);
    }
    return p;
}

QPalette AmethystKamriStyle::standardPalette() const { return palette(); }

// Replaces the incoming palette completely; colours the caller had put into it are not kept.
void AmethystKamriStyle::polish(QPalette& p) { p = palette(); }

void AmethystKamriStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    // Without this attribute Qt does not repaint a widget as the mouse enters or leaves, and the
    // hover branch of the button drawing would not show. The base polish runs first, so its own
    // settings are in place before this is added.
    if (qobject_cast<QMenuBar*>(widget) || qobject_cast<QHeaderView*>(widget) || qobject_cast<QPushButton*>(widget))
        widget->setAttribute(Qt::WA_Hover, true);
}

int AmethystKamriStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_MenuBarVMargin:
        return 3;
    case PM_MenuBarHMargin:
        return 4;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

void AmethystKamriStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                       const QWidget* widget) const
{
    switch (element) {
    case PE_PanelButtonCommand: {
        // Buttons: a soft vertical gradient, amethyst border, a stronger one for the default button.
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        // Pressed and checked buttons look the same: both swap the gradient ends, and that takes
        // precedence over the hover highlight.
        const bool down = option->state & (State_Sunken | State_On);
        const bool hover = option->state & State_MouseOver;
        const bool enabled = option->state & State_Enabled;
        // An option that is not a button option gives a null pointer here and is drawn as an
        // ordinary, non-default button.
        const bool isDefault = button && (button->features & QStyleOptionButton::DefaultButton);
        // Moves the outline to pixel centres so that a one-pixel antialiased line stays sharp. A
        // button of 100 by 30 at the origin gets a path from 0.5 to 99.5 across and 0.5 to 29.5
        // down.
        QRectF r = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        QColor top = option->palette.color(QPalette::Light), bottom = option->palette.color(QPalette::Button);
        if (down)
            std::swap(top, bottom);
        else if (hover && enabled)
            top = QColor(0xff, 0xff, 0xff);
        g.setColorAt(0, top);
        g.setColorAt(1, bottom);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(r, 3, 3);
        painter->fillPath(path, g);
        painter->setPen(QPen(enabled ? (isDefault ? dunkel() : option->palette.color(QPalette::Dark))
                                     : option->palette.color(QPalette::Mid),
                             isDefault ? 2 : 1));
        painter->drawPath(path);
        painter->restore();
        return;
    }
    case PE_FrameFocusRect:
        painter->save();
        // Qt's drawRect with a one-pixel pen covers one pixel more than the given width and
        // height, hence the -1: a 100 pixel wide rectangle is passed as 99 and covers columns 0 to
        // 99.
        painter->setPen(QPen(akzent(), 1, Qt::DotLine));
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

// A case that has painted its element returns; one that breaks, or an element not listed, reaches
// the base style's call at the end. A new case must therefore return, or the base style paints
// over it.
void AmethystKamriStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const
{
    switch (element) {
    case CE_MenuBarEmptyArea:
        // The same colour as behind the items, so that the bar reads as one continuous strip.
        painter->fillRect(option->rect, dunkel());
        return;
    case CE_MenuBarItem: {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (!item)
            break;
        painter->fillRect(option->rect, dunkel());
        // A disabled item under the mouse or keyboard selection keeps the plain dark background.
        const bool aktiv = (option->state & State_Selected) && (option->state & State_Enabled);
        if (aktiv)
            painter->fillRect(option->rect.adjusted(1, 1, -1, -1), akzent());
        painter->save();
        painter->setPen(hell());
        // The ampersand in the item text is never drawn. With the underline hint on, "&Datei"
        // shows its D underlined; with the hint 0, TextHideMnemonic drops the underline as well.
        const int flags = Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextDontClip | Qt::TextSingleLine
            | (styleHint(SH_UnderlineShortcut, option, widget) ? 0 : Qt::TextHideMnemonic);
        painter->drawText(option->rect, flags, item->text);
        painter->restore();
        return;
    }
    case CE_HeaderSection: {
        painter->save();
        QLinearGradient g(option->rect.topLeft(), option->rect.bottomLeft());
        g.setColorAt(0, akzent());
        g.setColorAt(1, dunkel());
        painter->fillRect(option->rect, g);
        painter->setPen(QColor(0x9d, 0x7c, 0xbe));
        // The right edge of a QRect is its last column inside, so this separator stays within its
        // own section and is not overpainted by the next one.
        painter->drawLine(option->rect.topRight(), option->rect.bottomRight());
        painter->restore();
        return;
    }
    case CE_HeaderLabel: {
        const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
        if (!header)
            break;
        // The option is const and belongs to the caller, so the light text colour goes into a
        // copy. The base style draws the label in ButtonText, which would otherwise be the
        // near-black of the palette on the dark gradient.
        QStyleOptionHeader copy(*header);
        copy.palette.setColor(QPalette::ButtonText, hell());
        QFont bold = painter->font();
        bold.setBold(true);
        painter->save();
        painter->setFont(bold);
        QProxyStyle::drawControl(element, &copy, painter, widget);
        painter->restore();
        return;
    }
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

bool SetzeStilAmethystKamri()
{
    // The layouts are measured in Segoe UI; the metric-compatible sans of the system keeps their
    // texts inside the widths they were made for.
    QFont::insertSubstitution(QStringLiteral("Segoe UI"), QStringLiteral("Liberation Sans"));
    // The font substitution above stays in force even when setting the style fails and false is
    // returned.
    try {
        auto* style = new AmethystKamriStyle;
        // The application takes ownership of the style here; the pointer is used once more below
        // but must not be deleted.
        QApplication::setStyle(style);
        QApplication::setPalette(style->standardPalette());
        return true;
    } catch (...) {
        KorvatApplication::showCurrentException();
        return false;
    }
}
