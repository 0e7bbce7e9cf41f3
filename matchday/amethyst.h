#pragma once
#include <QPalette>
#include <QProxyStyle>

// The look of KorvatSpiel, "Amethyst Kamri": light lavender surfaces with near-black text, so
// that captions stay readable in a bright hall, and deep amethyst for the menu bar, the grid
// headers, the selection and the focus. Built on Fusion, which every Qt installation carries.
class AmethystKamriStyle : public QProxyStyle {
    Q_OBJECT
public:
    AmethystKamriStyle();

    static QString styleName() { return QStringLiteral("Amethyst Kamri"); }
    static QPalette palette();

    // The colours the drawing below uses besides the palette.
    static QColor dunkel();    // menu bar and header background
    static QColor akzent();    // selection, focus frame, default button border
    static QColor hell();      // light text on the dark surfaces

    QPalette standardPalette() const override;
    void polish(QPalette& palette) override;
    void polish(QWidget* widget) override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
};

// Sets the style on the application. Should it fail, the failure is shown and the program goes
// on in the default look. Returns whether the style is in use.
bool SetzeStilAmethystKamri();
