#pragma once

#include "SourceTable.h"

#include <QMap>
#include <QString>
#include <QStringList>

/// The two source folders: data/vexinfo (one file per table of "VexInfo.mdb") and data/template
/// (one file per table of "Quindalore.qdw", plus mechanical_system.tsv from which the generator
/// derives the template's tblParameters).
struct Sources {
    QMap<QString, SourceTable> vexinfo;
    QMap<QString, SourceTable> templ;
};

/// Reads every *.tsv of the two folders below `dataDir`.
Sources loadSources(const QString& dataDir, QStringList& errors);

/// Checks the content rules (ids unique and well formed, choice sets numbered 1, 2, 3 without gaps,
/// four rule rows per hex-digit set, defaults inside limits and lists, the parameters and alarms
/// the program relies on present, a template with 128/32/16 rows and a valid mechanical system).
void validate(const Sources& sources, QStringList& errors);

/// Writes the servo parameter database; throws RuntimeError.
void writeVexInfo(const Sources& sources, const QString& path);
/// Writes the project template; throws RuntimeError.
void writeTemplate(const Sources& sources, const QString& path);
