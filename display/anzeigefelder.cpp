/*
 * Implements the scoreboard's text, picture and bar fields on plain Qt widgets. A label turns
 * layout font heights into Qt pixel sizes and, with automatic sizing on, refits itself after each
 * change of text or font. A picture field either stretches its image or shows it at its own size,
 * and the bar is painted by Qt from its palette.
 */
#include "display/anzeigefelder.h"
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>

namespace {
constexpr int kPixelProZoll = 96;
}

// Adds half the divisor, with the sign of the product, before the truncating division: 11 * 96 /
// 72 gives (1056 + 36) / 72 = 15. The 64-bit product cannot overflow; c must be positive.
int TLabel::mulDiv(int a, int b, int c)
{
    const qint64 p = qint64(a) * b;
    const qint64 halb = c / 2;
    return int((p >= 0 ? p + halb : p - halb) / c);
}

TLabel::TLabel(const QString& name, QWidget* parent) : QLabel(parent)
{
    setObjectName(name);
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setContentsMargins(0, 0, 0, 0);
    setMargin(0);
    setIndent(0);
    setFontHeight(m_fontHeight);
}

// Every setter leaves an unchanged value alone: the scoreboard applies its layout rows again at
// every game read, and needless font, palette and text changes would cost repaints.
void TLabel::setCaption(const QString& text)
{
    if (text == this->text())
        return;
    setText(text);
    anpassen();
}

void TLabel::setAutoSize(bool on)
{
    if (on == m_autoSize)
        return;
    m_autoSize = on;
    anpassen();
}

void TLabel::setHorizontalAlignment(Qt::Alignment horizontal)
{
    const Qt::Alignment neu = (horizontal & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
    if (neu != alignment())
        setAlignment(neu);
}

void TLabel::setFontHeight(int height)
{
    // Zero would be no height at all; it counts as the usual cell of 20 pixels.
    if (height == 0)
        height = 20;
    // The flag lets the constructor's call through, which passes the height the member already
    // holds and would otherwise set no font.
    if (height == m_fontHeight && m_fontGesetzt)
        return;
    m_fontGesetzt = true;
    m_fontHeight = height;
    QFont f = font();
    if (height < 0) {
        f.setPixelSize(-height);
    } else {
        // A cell height is ascent plus descent, which Qt cannot set directly. Measuring the font
        // at 1000 pixels gives the ratio: with a cell of 1250 there, a height of 20 becomes 16
        // pixels.
        QFont probe = f;
        probe.setPixelSize(1000);
        const QFontMetricsF fm(probe);
        const qreal zelle = fm.ascent() + fm.descent();
        f.setPixelSize(std::max(1, qRound(height * 1000.0 / (zelle > 0 ? zelle : 1000.0))));
    }
    setFont(f);
    anpassen();
}

int TLabel::fontSize() const { return -mulDiv(m_fontHeight, 72, kPixelProZoll); }

// The negative sign asks for character height: 15 points become -20. Zero points end up as the
// cell of 20 pixels.
void TLabel::setFontSize(int points) { setFontHeight(-mulDiv(points, kPixelProZoll, 72)); }

void TLabel::setFontColor(const QColor& color)
{
    // A colour merely inherited from the parent is still set, so that it becomes the label's own.
    if (color == fontColor() && testAttribute(Qt::WA_SetPalette))
        return;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

QColor TLabel::fontColor() const { return palette().color(QPalette::WindowText); }

void TLabel::anpassen()
{
    if (!m_autoSize)
        return;
    const QFontMetrics fm(font());
    // An empty text still measures as one blank, so the field keeps the height of a line.
    const QString t = text().isEmpty() ? QStringLiteral(" ") : text();
    resize(std::max(1, fm.horizontalAdvance(t)), fm.height());
}

TImage::TImage(const QString& name, QWidget* parent, bool stretch) : QWidget(parent), m_stretch(stretch)
{
    setObjectName(name);
}

void TImage::setPicture(const QImage& image)
{
    m_bild = image;
    // An empty image leaves the field at its last size.
    if (m_autoSize && !m_bild.isNull())
        resize(m_bild.size());
    update();
}

void TImage::clearPicture()
{
    m_bild = QImage();
    update();
}

void TImage::setAutoSize(bool on)
{
    m_autoSize = on;
    if (m_autoSize && !m_bild.isNull())
        resize(m_bild.size());
}

void TImage::setBounds(int left, int top, int width, int height)
{
    // While a picture sets the size, only the position is taken from the caller.
    if (m_autoSize && !m_bild.isNull())
        setGeometry(left, top, m_bild.width(), m_bild.height());
    else
        setGeometry(left, top, std::max(0, width), std::max(0, height));
}

void TImage::paintEvent(QPaintEvent*)
{
    if (m_bild.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_stretch)
        p.drawImage(rect(), m_bild);
    else
        p.drawImage(QPoint(0, 0), m_bild);
}

TDraw3D::TDraw3D(const QString& name, QWidget* parent) : QWidget(parent)
{
    setObjectName(name);
    // Qt fills the rectangle with the palette's Window colour, so setColor needs no paint code.
    setAutoFillBackground(true);
}

void TDraw3D::setColor(const QColor& color)
{
    if (color == this->color() && testAttribute(Qt::WA_SetPalette))
        return;
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
}

QColor TDraw3D::color() const { return palette().color(QPalette::Window); }
