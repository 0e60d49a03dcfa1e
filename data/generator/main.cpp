// Writes the servo parameter database "VexInfo.mdb" and the project template "Quindalore.qdw"
// from the text sources in data/. Run by the build; refuses (exit status 1, nothing written) when a
// source breaks a rule, naming each problem as "file:line: text".
//
// Usage: quindalore-dbgen <data folder> <output folder>

#include "Content.h"

#include "platform/ErrorReporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

namespace {
void printLine(const QString& text) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

/// Writes through a temporary file so that a failed run never leaves a half-made database behind.
void writeAtomically(const QString& path, const std::function<void(const QString&)>& write) {
    const QString temporary = path + QStringLiteral(".part");
    QFile::remove(temporary);
    write(temporary);
    QFile::remove(path);
    if (!QFile::rename(temporary, path)) {
        throw RuntimeError(75, QStringLiteral("generator"),
                           QStringLiteral("cannot move %1 into place").arg(path));
    }
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        printLine(QStringLiteral("usage: quindalore-dbgen <data folder> <output folder>"));
        return 2;
    }
    const QDir out(args.at(2));
    const QString vexInfo = out.filePath(QStringLiteral("VexInfo.mdb"));
    const QString projectTemplate = out.filePath(QStringLiteral("Quindalore.qdw"));

    QStringList errors;
    const Sources sources = loadSources(args.at(1), errors);
    if (errors.isEmpty()) {
        validate(sources, errors);
    }
    if (!errors.isEmpty()) {
        for (const QString& e : errors) {
            printLine(e);
        }
        printLine(
            QStringLiteral(
                "%1 problem(s) in the database sources; VexInfo.mdb and Quindalore.qdw were not written.")
                .arg(errors.size()));
        QFile::remove(vexInfo);
        QFile::remove(projectTemplate);
        return 1;
    }
    try {
        QDir().mkpath(out.path());
        writeAtomically(vexInfo, [&](const QString& path) { writeVexInfo(sources, path); });
        writeAtomically(projectTemplate, [&](const QString& path) { writeTemplate(sources, path); });
    } catch (const RuntimeError& e) {
        printLine(QStringLiteral("writing the databases failed: %1").arg(e.description()));
        QFile::remove(vexInfo);
        QFile::remove(projectTemplate);
        return 1;
    }
    return 0;
}
