#pragma once
#include "common/mifehler.h"
#include <QDialog>
#include <QShowEvent>

// A dialog that loads its data (FormActivate) once, when it is first shown. Qt also activates a
// dialog when the scorer comes back from another program; loading again then would throw away
// what was typed, so later activations change nothing.
//
// A load that fails (the database does not answer) goes on to the default exception handler and
// leaves the dialog "not loaded": its fields show nothing that came from the database, so a save
// handler asks DatenGeladen first and saves nothing over the stored data then.
class TAktivierungsDialog : public QDialog {
public:
    using QDialog::QDialog;

protected:
    virtual void FormActivate() = 0;
    // What loads the dialog again after a failed load; FormActivate unless a dialog knows better.
    virtual void Nachladen() { FormActivate(); }

    // Runs a load step and notes whether it ran to its end.
    template <typename F>
    void Lade(F&& laden)
    {
        m_geladen = false;
        laden();
        m_geladen = true;
    }
    bool Geladen() const { return m_geladen; }

    // For the save handlers: true while the dialog shows loaded data. After a failed load it loads
    // again instead (a failure again reaches the default exception handler) and, once that
    // worked, says so in a message box captioned "<thema>   ---   Meldung"; the save does not
    // happen then, the scorer sees the stored data and confirms again.
    bool DatenGeladen(const QString& thema)
    {
        if (m_geladen)
            return true;
        Lade([this] { Nachladen(); });
        ZeigeMeldung(this, thema + QStringLiteral("   ---   Meldung"),
                     QStringLiteral("Die gespeicherten Daten wurden neu geladen, bitte prüfen und erneut bestätigen!"));
        return false;
    }

    void showEvent(QShowEvent* event) override
    {
        QDialog::showEvent(event);
        if (!m_aktiviert) {
            m_aktiviert = true;
            Lade([this] { FormActivate(); });
        }
    }

private:
    bool m_aktiviert = false;
    bool m_geladen = false;
};
