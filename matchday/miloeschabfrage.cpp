/*
 * Builds the modal yes/no box and reduces its outcome to a bool. FrageJaNein creates the box,
 * fills in caption and question and calls exec; the two buttons, Esc and the window frame each end
 * it through done with a result code, and mrYes alone counts as yes. The question has to be set
 * before exec, because the first show measures it to place the label.
 */
#include "matchday/miloeschabfrage.h"
#include "common/dialogseam.h"
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>

TFormLoeschAbfrage::TFormLoeschAbfrage(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormLoeschAbfrage"));
    const boxface::Parts face = boxface::build(this, QStringLiteral(" "), QSize(698, 237),
                                               QStringLiteral("LLoeschAbfrage"), QSize(577, 49),
                                               QStyle::SP_MessageBoxQuestion);
    Panel1 = face.panel;
    Image1 = face.image;
    LLoeschAbfrage = face.label;

    BitBtnJa = new QPushButton(QStringLiteral("&Ja"), this);
    BitBtnJa->setObjectName(QStringLiteral("BitBtnJa"));
    BitBtnJa->setGeometry(216, 192, 120, 25);
    BitBtnJa->setIcon(style()->standardIcon(QStyle::SP_DialogYesButton));
    BitBtnJa->setDefault(true);
    connect(BitBtnJa, &QPushButton::clicked, this, [this] { done(mrYes); });

    BitBtnNein = new QPushButton(QStringLiteral("&Nein"), this);
    BitBtnNein->setObjectName(QStringLiteral("BitBtnNein"));
    BitBtnNein->setGeometry(366, 192, 120, 27);
    BitBtnNein->setIcon(style()->standardIcon(QStyle::SP_DialogNoButton));
    connect(BitBtnNein, &QPushButton::clicked, this, [this] { done(mrNo); });

    setTabOrder(BitBtnJa, BitBtnNein);
}

// The switch is inclusive: a measured width of 528 gives 62, while 527 gives 67.
int TFormLoeschAbfrage::labelTopForWidth(int width) { return width >= 528 ? 62 : 67; }

int TFormLoeschAbfrage::measuredTextWidth() const { return boxface::measuredWidth(LLoeschAbfrage); }

void TFormLoeschAbfrage::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can get several show events. Placing and focusing once keeps a later one from
    // pulling the focus away from the button the user has moved to.
    if (m_activated)
        return;
    m_activated = true;
    LLoeschAbfrage->move(LLoeschAbfrage->x(), labelTopForWidth(measuredTextWidth()));
    // The safe answer has the focus; a focused button takes Enter from the default button.
    BitBtnNein->setFocus(Qt::OtherFocusReason);
}

void TFormLoeschAbfrage::keyPressEvent(QKeyEvent* event)
{
    // Esc belongs to the cancel button "Nein" and gives its result.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        // Left to QDialog, Esc would call reject and end with mrCancel; the click gives mrNo, as
        // the button does.
        BitBtnNein->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Closing the window by its frame is a cancel, which answers no as well.
void TFormLoeschAbfrage::reject() { done(mrCancel); }

int TFormLoeschAbfrage::exec()
{
    // In this branch the dialog is never shown, so showEvent does not place the label, and the
    // caption and question are recorded as they stand now.
    if (dialogseam::enabled()) {
        dialogseam::record({QStringLiteral("frage"), windowTitle(), LLoeschAbfrage->text(), false, false});
        return dialogseam::nextAnswer() ? mrYes : mrNo;
    }
    return QDialog::exec();
}

bool FrageJaNein(QWidget* owner, const QString& caption, const QString& question)
{
    // The owner may be destroyed while the box is open and takes its child with it. The guarded
    // pointer is then null, which the test before deleteLater relies on.
    QPointer<TFormLoeschAbfrage> box = new TFormLoeschAbfrage(owner ? owner : QApplication::activeWindow());
    if (!caption.isEmpty())
        box->setWindowTitle(caption);
    box->LLoeschAbfrage->setText(question);
    const int result = box->exec();
    if (box)
        box->deleteLater();
    // mrNo and mrCancel both come out as false.
    return result == mrYes;
}
