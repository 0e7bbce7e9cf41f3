#pragma once
#include <QImage>
#include <QLabel>
#include <QWidget>

// The controls the scoreboard lays out from its layout rows. Every geometry is in pixels of the
// 1920 x 1080 canvas; nothing is scaled.

// A text field. Texts are plain (never markup). With automatic sizing on, the field takes the
// size of its text in its font whenever text, font or sizing change. The font height follows the
// layouts' convention: negative = character height (em) in pixels, positive = height of the
// whole character cell in pixels; the size in points counts 96 pixels to the inch.
class TLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLabel(const QString& name, QWidget* parent);

    void setCaption(const QString& text);
    QString caption() const { return text(); }

    void setAutoSize(bool on);
    bool autoSize() const { return m_autoSize; }

    void setHorizontalAlignment(Qt::Alignment horizontal);   // Qt::AlignLeft, AlignHCenter or AlignRight
    Qt::Alignment horizontalAlignment() const { return alignment() & Qt::AlignHorizontal_Mask; }

    void setFontHeight(int height);
    int fontHeight() const { return m_fontHeight; }
    void setFontSize(int points);
    int fontSize() const;

    void setFontColor(const QColor& color);
    QColor fontColor() const;

    static int mulDiv(int a, int b, int c);   // a * b / c rounded half away from zero

    // With automatic sizing on: takes the size of the text in the font now.
    void anpassen();

private:
    bool m_autoSize = false;
    bool m_fontGesetzt = false;
    int m_fontHeight = -20;
};

// A picture field. Stretched, the picture fills the field; sized by the picture (AutoSize), the
// field takes the picture's own size whenever it holds one.
class TImage : public QWidget {
    Q_OBJECT
public:
    TImage(const QString& name, QWidget* parent, bool stretch = true);

    void setPicture(const QImage& image);
    void clearPicture();
    bool hasPicture() const { return !m_bild.isNull(); }
    const QImage& picture() const { return m_bild; }

    void setAutoSize(bool on);
    bool autoSize() const { return m_autoSize; }
    void setBounds(int left, int top, int width, int height);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_bild;
    bool m_stretch;
    bool m_autoSize = false;
};

// The coloured bar: a plain filled rectangle.
class TDraw3D : public QWidget {
    Q_OBJECT
public:
    TDraw3D(const QString& name, QWidget* parent);
    void setColor(const QColor& color);
    QColor color() const;
    void setAutoSize(bool on) { m_autoSize = on; }
    bool autoSize() const { return m_autoSize; }

private:
    bool m_autoSize = false;
};
