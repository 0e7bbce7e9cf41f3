#pragma once
#include <QDialog>
#include <QShowEvent>

// A dialog that loads its data (FormActivate) once, when it is first shown. Qt also activates a
// dialog when the scorer comes back from another program; loading again then would throw away
// what was typed, so later activations change nothing.
class TAktivierungsDialog : public QDialog {
public:
    using QDialog::QDialog;

protected:
    virtual void FormActivate() = 0;

    void showEvent(QShowEvent* event) override
    {
        QDialog::showEvent(event);
        if (!m_aktiviert) {
            m_aktiviert = true;
            FormActivate();
        }
    }

private:
    bool m_aktiviert = false;
};
