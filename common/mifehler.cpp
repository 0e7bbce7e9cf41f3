#include "common/mifehler.h"
#include "common/dialogseam.h"
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>

namespace {
QFont pixelFont(int pixels, bool bold)
{
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

QPixmap boxIcon(const QWidget* box, int standardPixmap)
{
    const QSize size(48, 48);
    QPixmap p = box->style()->standardIcon(QStyle::StandardPixmap(standardPixmap)).pixmap(size);
    if (p.deviceIndependentSize().toSize() != size)
        p = p.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return p;
}
}

namespace boxface {

Parts build(QDialog* box, const QString& caption, QSize clientSize, const QString& labelName, QSize labelSize,
            int standardPixmap)
{
    box->setWindowTitle(caption);
    box->setFixedSize(clientSize);
    box->setFont(pixelFont(13, false));

    Parts parts;
    parts.panel = new QFrame(box);
    parts.panel->setObjectName(QStringLiteral("Panel1"));
    parts.panel->setGeometry(24, 16, 649, 163);
    parts.panel->setFrameShape(QFrame::Panel);
    parts.panel->setFrameShadow(QFrame::Sunken);

    parts.image = new QLabel(parts.panel);
    parts.image->setObjectName(QStringLiteral("Image1"));
    parts.image->setGeometry(24, 56, 49, 49);
    parts.image->setPixmap(boxIcon(box, standardPixmap));

    parts.label = new QLabel(parts.panel);
    parts.label->setObjectName(labelName);
    parts.label->setGeometry(QRect(QPoint(72, 67), labelSize));
    parts.label->setTextFormat(Qt::PlainText);
    parts.label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    parts.label->setWordWrap(true);
    parts.label->setFont(pixelFont(15, true));
    parts.label->setText(TFormFehler::defaultText());
    return parts;
}

int measuredWidth(const QLabel* label)
{
    return QFontMetrics(QFont(QStringLiteral("Segoe UI"), 11), label).horizontalAdvance(label->text());
}

}

QString TFormFehler::defaultCaption() { return QStringLiteral("Fehler-Meldung"); }

QString TFormFehler::defaultText()
{
    return QStringLiteral("Diese Funktion ist mit diesen Daten   N I C H T   erlaubt");
}

TFormFehler::TFormFehler(QWidget* owner, bool tavluxBuild)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_tavlux(tavluxBuild)
{
    setObjectName(QStringLiteral("FormFehler"));
    const boxface::Parts face = boxface::build(this, defaultCaption(), QSize(698, 234), QStringLiteral("LFehler"),
                                               QSize(569, m_tavlux ? 20 : 52), QStyle::SP_MessageBoxWarning);
    Panel1 = face.panel;
    Image1 = face.image;
    LFehler = face.label;

    BitBtnAbbrechen = new QPushButton(this);
    BitBtnAbbrechen->setObjectName(QStringLiteral("BitBtnAbbrechen"));
    BitBtnAbbrechen->setGeometry(290, 192, 120, 27);
    connect(BitBtnAbbrechen, &QPushButton::clicked, this,
            [this] { done(m_kind == bkOK ? mrOk : mrCancel); });

    setRed(false);
    setButtonKind(bkCancel);
}

void TFormFehler::setButtonKind(ButtonKind kind)
{
    m_kind = kind;
    if (kind == bkOK) {
        BitBtnAbbrechen->setText(QStringLiteral("OK"));
        BitBtnAbbrechen->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
        BitBtnAbbrechen->setDefault(true);
    } else {
        BitBtnAbbrechen->setText(QStringLiteral("Abbrechen"));
        BitBtnAbbrechen->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
        BitBtnAbbrechen->setDefault(false);
    }
}

void TFormFehler::setRed(bool red)
{
    m_red = red;
    QPalette p = LFehler->palette();
    p.setColor(QPalette::WindowText, red ? Qt::red : Qt::black);
    LFehler->setPalette(p);
}

int TFormFehler::labelTopForWidth(int width) { return width > 548 ? 60 : 67; }

int TFormFehler::measuredTextWidth() const { return boxface::measuredWidth(LFehler); }

void TFormFehler::activate()
{
    if (!m_tavlux)
        LFehler->move(LFehler->x(), labelTopForWidth(measuredTextWidth()));
    update();
    BitBtnAbbrechen->setFocus(Qt::OtherFocusReason);
}

void TFormFehler::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_activated) {
        m_activated = true;
        activate();
    }
}

void TFormFehler::keyPressEvent(QKeyEvent* event)
{
    // Esc belongs to the cancel button; the OK button is no cancel button, so Esc does nothing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_kind == bkOK) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormFehler::reject() { done(mrCancel); }

int TFormFehler::exec()
{
    if (dialogseam::enabled()) {
        dialogseam::record({QStringLiteral("meldung"), windowTitle(), LFehler->text(), m_kind == bkOK, m_red});
        return m_kind == bkOK ? mrOk : mrCancel;
    }
    return QDialog::exec();
}

void ZeigeMeldung(QWidget* owner, const QString& caption, const QString& text, bool okButton, bool red)
{
    // On the heap and released afterwards: the owner may go away while the box is up.
    QPointer<TFormFehler> box = new TFormFehler(owner ? owner : QApplication::activeWindow());
    if (!caption.isEmpty())
        box->setWindowTitle(caption);
    if (!text.isEmpty())
        box->LFehler->setText(text);
    if (okButton)
        box->setButtonKind(TFormFehler::bkOK);
    if (red)
        box->setRed(true);
    box->exec();
    if (box)
        box->deleteLater();
}

void ZeigeInfo(QWidget* owner, const QString& text)
{
    if (dialogseam::enabled()) {
        dialogseam::record({QStringLiteral("info"), QGuiApplication::applicationDisplayName(), text, true, false});
        return;
    }
    QMessageBox::information(owner, QGuiApplication::applicationDisplayName(), text);
}
