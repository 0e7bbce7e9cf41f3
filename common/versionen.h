#pragma once
#include <QString>
#include <stdexcept>

// Program-file versions. Linux executables carry no version resource: the version of this
// system's own programs (korvatspiel and tavlux in the program folder, and the running program's
// own file) is the build's KORVAT_VERSION; every other file counts as one without version
// information and gives the empty text.

// Four numbers joined by dots (major.minor.release.build), or "" for a file without a version.
QString DateiVersion(const QString& Datei);
// The same with three numbers (major.minor.release).
QString DateiVersionKurz(const QString& Datei);
// Four numbers joined by dots, or "" when the file has no version information.
QString FileVersionToString(const QString& Dateiname);

// A value that is not four dot-separated parts: "Ungültige Versionsnummer: " + the value.
class VersionError : public std::runtime_error {
public:
    explicit VersionError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// A part that is no whole decimal number: "'<part>' ist kein gültiger Integerwert".
class ConvertError : public std::runtime_error {
public:
    explicit ConvertError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// Negative when A is the older version, 0 when equal, positive when A is newer: A's number minus
// B's at the first of the four positions where they differ. An empty value counts as "1.0.0.0".
// Throws VersionError or ConvertError.
int CompareFileVersion(const QString& A, const QString& B);
