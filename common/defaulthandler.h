#pragma once
#include <QApplication>
#include <QString>
#include <exception>

// The application class of both programs. An exception that escapes an event handler is shown in
// the standard error box (the application name as title, the message as text) and the program
// goes on with the next event. While the dialog test seam is on, the box is recorded as kind
// "fehler" instead.
class KorvatApplication : public QApplication {
    Q_OBJECT
public:
    KorvatApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the standard error box for the exception being handled (call inside a catch block).
    static void showCurrentException();
    // The box's text: the message, with a full stop added unless it ends in a character at or below '.'.
    static QString exceptionText(const QString& message);
    static void showError(const QString& message);

    // A command found the database not answering (cause: the database layer's words, e.g. "keine
    // Antwort seit einer Sekunde"): said beside the window that keeps the keyboard, without taking
    // it, that Was (when given) did not happen and that the command can be given again once the
    // database answers. Said once while the notice is up; noAnswerOver closes it. The default
    // handler says so for a statement that was not answered.
    static void showNoAnswer(const QString& cause, const QString& was = {});
    // The words of that notice, and of a box that says the same as the answer to a command.
    static QString noAnswerText(const QString& cause, const QString& was = {});
    static void noAnswerOver();
};
