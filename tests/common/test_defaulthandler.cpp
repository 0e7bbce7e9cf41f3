// The application's default exception handler: an exception escaping an event handler is shown
// in the standard error box and the program goes on with the next event.
#include "common/defaulthandler.h"
#include "common/dialogseam.h"
#include "db/error.h"
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <stdexcept>

namespace {
// Does not derive from std::exception, so it offers no message and leads to the general text
// "Unbekannter Fehler."
struct NotAnException {
    int code;
};
}

// Runs the handler against the dialog seam, which records boxes instead of showing them. init()
// and cleanup() surround every test function and data row, so recorded boxes do not carry over.
class TestDefaultHandler : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        dialogseam::clear();
        dialogseam::enable();
    }
    void cleanup()
    {
        dialogseam::enable(false);
        dialogseam::clear();
    }

    void exceptionText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("text");
        QTest::newRow("letter gets a full stop") << "Verbindung verloren" << "Verbindung verloren.";
        QTest::newRow("full stop kept") << "Fertig." << "Fertig.";
        QTest::newRow("exclamation kept") << "Fehler!!!" << "Fehler!!!";
        QTest::newRow("umlaut gets a full stop") << "Schlüssel ungültig: Größe" << "Schlüssel ungültig: Größe.";
        QTest::newRow("empty stays empty") << "" << "";
    }
    void exceptionText()
    {
        QFETCH(QString, message);
        QFETCH(QString, text);
        QCOMPARE(KorvatApplication::exceptionText(message), text);
    }

    // Thrown from a button's slot, a timer and a posted event; after each the loop goes on.
    void escapingExceptionsAreShownAndTheProgramGoesOn()
    {
        QCoreApplication::setApplicationName(QStringLiteral("KorvatSpiel"));
        QPushButton button;
        QObject::connect(&button, &QPushButton::clicked, [] { throw db::Error(QStringLiteral("lock conflict on no wait transaction")); });
        button.show();
        // The click is delivered synchronously, so its box is recorded before the timers below are
        // even started and comes first in the list.
        QTest::mouseClick(&button, Qt::LeftButton);

        QTimer::singleShot(0, [] { throw std::runtime_error("Ungültige Versionsnummer: 1.2.3"); });
        QTimer::singleShot(0, [] { throw NotAnException{3}; });
        bool laterEventRan = false;
        // Due after the two timers that throw; that it runs shows the event loop survived both
        // exceptions.
        QTimer::singleShot(5, [&] { laterEventRan = true; });
        QTRY_VERIFY(laterEventRan);

        const QList<dialogseam::Shown> shown = dialogseam::takeShown();
        QCOMPARE(shown.size(), 3);
        for (const auto& s : shown) {
            QCOMPARE(s.kind, QStringLiteral("fehler"));
            QCOMPARE(s.caption, QStringLiteral("KorvatSpiel"));
        }
        QCOMPARE(shown[0].text, QStringLiteral("lock conflict on no wait transaction."));
        // The text ends in a digit and still gets its full stop.
        QCOMPARE(shown[1].text, QStringLiteral("Ungültige Versionsnummer: 1.2.3."));
        QCOMPARE(shown[2].text, QStringLiteral("Unbekannter Fehler."));
    }

    // Without the seam the real box comes up over the program; closing it lets the program go on.
    void realBox()
    {
        // Undoes what init() switched on, so that a real QMessageBox appears.
        dialogseam::enable(false);
        QCoreApplication::setApplicationName(QStringLiteral("Tavlux"));
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        auto* poll = new QTimer(this);
        poll->setInterval(10);
        // The box blocks in an event loop of its own, so it has to be read and closed by a timer
        // that fires inside that loop. Until the box is up, the timer just tries again every 10
        // ms.
        connect(poll, &QTimer::timeout, this, [&, poll] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Stopped first so that Return is sent once; the properties are read before the key
            // press closes the box.
            poll->stop();
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            QTest::keyClick(box, Qt::Key_Return);
        });
        poll->start();
        QTimer::singleShot(0, [] { throw db::Error(QStringLiteral("Datenbank nicht erreichbar")); });
        bool after = false;
        QTimer::singleShot(20, [&] { after = true; });
        QTRY_VERIFY(after);
        // The 20 ms timer can also fire inside the box's own loop, so "after" alone does not prove
        // the box was seen. Hence the wait for the title here and for the box's disappearance at
        // the end.
        QTRY_COMPARE(title, QStringLiteral("Tavlux"));
        QCOMPARE(text, QStringLiteral("Datenbank nicht erreichbar."));
        QCOMPARE(icon, QMessageBox::Critical);
        QTRY_VERIFY(!QApplication::activeModalWidget());
    }
};

int main(int argc, char** argv)
{
    // The handler under test belongs to KorvatApplication, so the main function is written out;
    // QTEST_MAIN would create a plain QApplication.
    KorvatApplication app(argc, argv);
    TestDefaultHandler t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_defaulthandler.moc"
