// Starts the private database server of a program folder when none answers on its port, and
// says what it did. Used by the setup; the programs start it themselves.
#include "common/installation.h"
#include "platform/dbserver.h"
#include <QCoreApplication>
#include <cstdio>
#include <stdexcept>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QCoreApplication::applicationDirPath();
    const Installation inst = Installation::load(folder);
    try {
        pid_t pid = inst.ensureServer();
        if (pid)
            std::printf("Datenbankserver gestartet (Port %d, Prozess %d).\n", inst.port, int(pid));
        else
            std::printf("Datenbankserver läuft bereits (Port %d).\n", inst.port);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
