#pragma once
#include "common/mifehler.h"
#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;

// The yes/no box of the matchday program. The keyboard focus starts on "Nein", so Enter or
// Space on an untouched box answers no; only "Ja" (result mrYes) answers yes.
class TFormLoeschAbfrage : public QDialog {
    Q_OBJECT
public:
    explicit TFormLoeschAbfrage(QWidget* owner = nullptr);

    QFrame* Panel1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* LLoeschAbfrage = nullptr;
    QPushButton* BitBtnJa = nullptr;
    QPushButton* BitBtnNein = nullptr;

    // Top of the question for the width its caption measures in Segoe UI 11 pt.
    static int labelTopForWidth(int width);
    int measuredTextWidth() const;

    // Shows the box modally; while the test seam is on, records it and answers the queued answer.
    int exec() override;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_activated = false;
};

// Asks one question over owner (the active window when none is given); true only for "Ja".
bool FrageJaNein(QWidget* owner, const QString& caption, const QString& question);
