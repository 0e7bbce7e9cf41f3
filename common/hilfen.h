#pragma once
#include <QApplication>
#include <QString>

// Leading and trailing characters up to and including the blank removed (control characters
// too), as the stored and exchanged texts are trimmed everywhere.
QString Getrimmt(const QString& text);

// The busy cursor of a long operation, set back at every end: explicitly (before a message box)
// or at the latest when the scope is left, also by an exception.
class WarteCursor {
public:
    WarteCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WarteCursor() { ende(); }
    WarteCursor(const WarteCursor&) = delete;
    WarteCursor& operator=(const WarteCursor&) = delete;

    void ende()
    {
        if (m_aktiv)
            QApplication::restoreOverrideCursor();
        m_aktiv = false;
    }

private:
    bool m_aktiv = true;
};
