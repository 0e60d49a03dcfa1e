/*
 * Writes a small database for the alarm tests, so that a test can choose awkward rows such as
 * repeated ids, names without a display and missing codes. A test passes a path and two row lists;
 * write creates and fills the name table, then the display table. The two are linked only by the
 * alarm_name_id values, and nothing here checks that an id in one occurs in the other.
 */
#pragma once

#include "platform/Database.h"

#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

/// A servo parameter database holding only the two alarm tables, written row by row in the order
/// given (the order the alarm table keeps). A null QVariant stores no value.
struct AlarmFixture {
    struct NameRow {
        QVariant name;
        QVariant id;
    };
    // `id` refers to NameRow::id. The code is stored as a signed integer, so -1 is a possible
    // value.
    struct DisplayRow {
        QVariant id;
        QVariant display;
        QVariant code;
    };

    static void write(const QString& path, const std::vector<NameRow>& names,
                      const std::vector<DisplayRow>& displays, bool withDisplayTable = true) {
        Database db = Database::create(path);
        db.createTable(QStringLiteral("alarmname"), {{QStringLiteral("alarm_name"), FieldType::Text},
                                                     {QStringLiteral("alarm_name_id"), FieldType::Integer}});
        Recordset names_rs = db.OpenRecordset(QStringLiteral("alarmname"));
        for (const NameRow& row : names) {
            names_rs.AddNew();
            names_rs.setField(QStringLiteral("alarm_name"), row.name);
            names_rs.setField(QStringLiteral("alarm_name_id"), row.id);
            names_rs.Update();
        }
        names_rs.Close();
        // Leaves a database from which the names can be read but not the displays, for testing a
        // read that fails halfway; `displays` is then ignored.
        if (!withDisplayTable)
            return;
        db.createTable(QStringLiteral("RKTME_QX410_DispAl"),
                       {{QStringLiteral("alarm_name_id"), FieldType::Integer},
                        {QStringLiteral("alarm_display"), FieldType::Text},
                        {QStringLiteral("alarm_code"), FieldType::Integer}});
        Recordset displays_rs = db.OpenRecordset(QStringLiteral("RKTME_QX410_DispAl"));
        for (const DisplayRow& row : displays) {
            displays_rs.AddNew();
            displays_rs.setField(QStringLiteral("alarm_name_id"), row.id);
            displays_rs.setField(QStringLiteral("alarm_display"), row.display);
            displays_rs.setField(QStringLiteral("alarm_code"), row.code);
            displays_rs.Update();
        }
        displays_rs.Close();
    }
};
