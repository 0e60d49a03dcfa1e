/*
 * Checks that the project template holds a consistent new project and agrees with the parameter
 * database beside it. The template cases work on a fresh copy, and the last one also compares its
 * parameters with parameter_master and dec_data. Some parameters depend on others: the mechanical
 * record in Pn829 to Pn830 carries a checksum, fixes the gear ratio in Pn202 and Pn203, and gives
 * the units in which positions, speeds and accelerations are stored. A change to that record in
 * the template therefore has to be carried through to those rows as well.
 */
#include "mechanical/qx410_utils.h"
#include "platform/Database.h"
#include "project/ProjectFile.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

QString programFile(const char* name) {
    return QDir(TestEnvironment::programDir()).filePath(QString::fromLatin1(name));
}

/// A new project as the program makes it: a copy of the template.
class TemplateTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString project;
    // Cases open this copy, so the shipped template is not touched, and the copy goes with the
    // temporary folder.
    void SetUp() override {
        project = dir.filePath(QStringLiteral("New.qdx"));
        ASSERT_TRUE(QFile::copy(programFile("Quindalore.qdw"), project));
    }
    /// tblParameters as pn -> {value, ControllerValue, Dirty}; fails on a repeated pn.
    QMap<QString, QStringList> parameters() {
        QMap<QString, QStringList> out;
        Database db = Database::open(project);
        Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
            const QString pn = rs.text(QStringLiteral("pn"));
            // An ASSERT cannot be used here, since it needs a function returning void; a repeated
            // pn is reported and its later row then replaces the earlier one.
            EXPECT_FALSE(out.contains(pn)) << pn.toStdString();
            out[pn] = {rs.text(QStringLiteral("value")), rs.text(QStringLiteral("ControllerValue")),
                       rs.text(QStringLiteral("Dirty"))};
        }
        return out;
    }
};

// A new project passes the check every open makes before its children read.
TEST_F(TemplateTest, ANewProjectIsRecognisedAsAProject) {
    EXPECT_TRUE(ProjectFile::holdsProjectTables(project));
}

TEST_F(TemplateTest, HoldsTheFixedRowsOfEveryTable) {
    Database db = Database::open(project);
    const struct {
        const char* table;
        const char* key;
        int rows;
    } tables[] = {{"tblPosition", "Index", 128}, {"tblZone", "Zone", 32}, {"tblJog", "Jog", 16}};
    for (const auto& t : tables) {
        SCOPED_TRACE(t.table);
        Recordset rs = db.OpenRecordset(QString::fromLatin1(t.table));
        EXPECT_EQ(rs.RecordCount(), t.rows);
        // ID counts from 1 and the key field from 0, so the last row of tblPosition has ID 128 and
        // Index 127. No order is asked for, so the rows must come in this order from the table
        // itself.
        int k = 1;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext(), ++k) {
            EXPECT_EQ(rs.Fields(QStringLiteral("ID")).toInt(), k);
            EXPECT_EQ(rs.Fields(QString::fromLatin1(t.key)).toInt(), k - 1);
            EXPECT_EQ(rs.text(QStringLiteral("Dirty")), QStringLiteral("0"));
        }
    }
    Recordset position = db.OpenRecordset(QStringLiteral("tblPosition"));
    position.MoveFirst();
    for (const char* field : {"Label", "Position", "Speed", "Next", "ControllerPosition", "ControllerNext"}) {
        EXPECT_TRUE(position.isNull(QString::fromLatin1(field))) << field;
    }
    // Zone 5 shows the binary pattern 00101 on its outputs.
    Recordset zone = db.OpenRecordset(QStringLiteral("tblZone"));
    zone.MoveFirst();
    // The first row is zone 0, so five moves reach zone 5. POut2 stands for 4 and POut0 for 1, and
    // 4 + 1 = 5.
    for (int i = 0; i < 5; ++i) {
        zone.MoveNext();
    }
    EXPECT_EQ(zone.text(QStringLiteral("POut2")), QStringLiteral("Active"));
    EXPECT_EQ(zone.text(QStringLiteral("POut1")), QStringLiteral("Inactive"));
    EXPECT_EQ(zone.text(QStringLiteral("POut0")), QStringLiteral("Active"));

    QStringList keys;
    Recordset misc = db.OpenRecordset(QStringLiteral("tblMisc"));
    for (misc.MoveFirst(); !misc.Eof(); misc.MoveNext()) {
        // Lower case on both sides makes the check independent of how the template capitalises its
        // property names.
        keys << misc.text(QStringLiteral("PropertyName")).toLower();
    }
    EXPECT_TRUE(keys.contains(QStringLiteral("testrunspeed")));
    EXPECT_TRUE(keys.contains(QStringLiteral("homing offset")));
}

// The record is spread over eight parameters: Pn829 and Pn82A are the halves of the checksum,
// Pn82B and Pn82C the gear numbers n1 and n2, Pn82D the resolution, Pn82E a code of four
// characters, and Pn82F and Pn830 the halves of the feed constant as an encoded float. The
// checksum is recomputed from the decoded values, so a change to one of them needs a new checksum
// too.
TEST_F(TemplateTest, MechanicalRecordDecodesAndItsChecksumVerifies) {
    const auto p = parameters();
    for (const char* pn : {"Pn829", "Pn82A", "Pn82B", "Pn82C", "Pn82D", "Pn82E", "Pn82F", "Pn830"}) {
        ASSERT_TRUE(p.contains(QString::fromLatin1(pn))) << pn;
        // The record rows keep the same text in both fields.
        EXPECT_EQ(p[pn][0], p[pn][1]) << pn;
    }
    bool ok = false;
    const float measure = qx410_utils::Dec_To_Float(p["Pn82F"][1] + p["Pn830"][1], &ok);
    ASSERT_TRUE(ok);
    EXPECT_GT(measure, 0.0f);
    const QString code = p["Pn82E"][1];
    ASSERT_EQ(code.size(), 4);
    const qint16 n1 = static_cast<qint16>(p["Pn82B"][1].toShort());
    const qint16 n2 = static_cast<qint16>(p["Pn82C"][1].toShort());
    const qint16 resolution = static_cast<qint16>(p["Pn82D"][1].toShort());
    // n1 is a factor of the divisor `a` below, so zero would leave no usable ratio.
    ASSERT_GT(n1, 0);
    ASSERT_GT(n2, 0);
    const QString checksum = qx410_utils::Mech_System_Checksum(n1, n2, resolution, measure, code);
    EXPECT_EQ(p["Pn829"][1] + p["Pn82A"][1], checksum);
    EXPECT_NE(checksum, QStringLiteral("0000000000000000"));

    // The gear ratio in the template is the one this record gives (B/A = 4 x encoder x N2 /
    // (10^resolution x feed constant x N1)), so opening the mechanical system changes nothing.
    const int encoder[] = {2048, 16384, 32768};
    // The first digit of the code picks the encoder and the second the multiplier: a code
    // beginning with 11 gives 16384 and pi.
    const double multiplier[] = {1.0, std::numbers::pi, std::numbers::pi, 1.0, 1.0};
    const int encoderDigit = code.at(0).digitValue();
    const int systemDigit = code.at(1).digitValue();
    // digitValue gives -1 for a character that is no digit, so this check also keeps both array
    // indexes in range.
    ASSERT_TRUE(encoderDigit >= 0 && encoderDigit <= 2 && systemDigit >= 0 && systemDigit <= 4);
    const double a = std::pow(10.0, resolution) * measure * multiplier[systemDigit] * n1;
    const double b = 4.0 * encoder[encoderDigit] * n2;
    // Ratios are compared because the template may hold a reduced fraction. With encoder 16384,
    // resolution 3, a feed constant of 10, multiplier 1 and n1 = n2 = 1, b is 65536 and a is
    // 10000, which 4096 / 625 expresses as well.
    EXPECT_DOUBLE_EQ(p["Pn202"][1].toDouble() / p["Pn203"][1].toDouble(), b / a);
}

// A new project keeps the line at its default rate: its first Download All must not switch the
// module to 9600 baud.
TEST_F(TemplateTest, SerialRateIsTheLinesDefault) {
    // 19200 is the text shown for the choice, 1 its index as the controller holds it, and 0 the
    // Dirty flag.
    EXPECT_EQ(parameters().value(QStringLiteral("Pn801")), (QStringList{"19200", "1", "0"}));
}

// The controller value must equal the default for the parameters compared here, while the shown
// value takes one of three forms: the text of a choice, the default divided by a unit factor, or
// the default unchanged.
TEST_F(TemplateTest, EveryParameterStartsInStepWithItsDefault) {
    const auto p = parameters();
    const double resolution = p["Pn82D"][1].toDouble();
    const double time = p["Pn82E"][1].at(2) == QLatin1Char('0') ? 60.0 : 1.0;
    const double distance = std::pow(10.0, resolution);
    // With resolution 3 and '0' as the third character of Pn82E, distance is 1000, speed 60 x 1000
    // / 1000 = 60 and acceleration 60 x 60 / 60 / 1000 = 0.06. A speed default of 600 is then
    // shown as 10.000.
    const double speed = time * distance / 1000.0;
    const double acceleration = speed * time / 60.0 / 1000.0;
    const QMap<QString, double> factors = {
        {"Pn81B", distance}, {"Pn81C", distance}, {"Pn81D", distance},     {"Pn821", distance},
        {"Pn822", distance}, {"Pn828", distance}, {"Pn81E", speed},        {"Pn825", speed},
        {"Pn826", speed},    {"Pn827", speed},    {"Pn81F", acceleration}, {"Pn820", acceleration}};

    Database vex = Database::open(programFile("VexInfo.mdb"));
    Recordset master = vex.OpenRecordset(QStringLiteral("parameter_master"));
    Recordset choices = vex.OpenRecordset(QStringLiteral("dec_data"), QStringLiteral("dec_id"));
    QMap<int, QStringList> lists;
    // Each list grows in reading order and a default is used below as an index into it, so the
    // order of this recordset matters.
    for (choices.MoveFirst(); !choices.Eof(); choices.MoveNext()) {
        lists[choices.Fields(QStringLiteral("dec_data_id")).toInt()]
            << choices.text(QStringLiteral("dec_name"));
    }
    QSet<QString> seen;
    for (master.MoveFirst(); !master.Eof(); master.MoveNext()) {
        const QString pn = master.text(QStringLiteral("user_constant"));
        // A parameter may have more than one row in parameter_master; its first row is the one
        // compared.
        if (seen.contains(pn)) {
            continue;
        }
        seen.insert(pn);
        SCOPED_TRACE(pn.toStdString());
        ASSERT_TRUE(p.contains(pn));
        const QStringList& row = p[pn];
        EXPECT_EQ(row[2], QStringLiteral("0"));
        const QString initial = master.text(QStringLiteral("initial_value"));
        const int list = master.Fields(QStringLiteral("dec_data_id")).toInt();
        // Presence and the Dirty flag have been checked by now for these parameters too. Pn821
        // goes on because it has a unit factor; one such as Pn82B, with no factor, is passed over
        // if it has no choice list either, since the template need not hold its default.
        if (pn.startsWith(QLatin1String("Pn82")) || pn == QLatin1String("Pn830") ||
            pn == QLatin1String("Pn202") || pn == QLatin1String("Pn203")) {
            if (!factors.contains(pn) && list == 0) {
                continue; // the mechanical system's own values, checked above
            }
        }
        if (list != 0) {
            EXPECT_EQ(row[1], initial);
            // Pn801 has the default 1, so its shown value is the second entry of its list, 19200.
            EXPECT_EQ(row[0], lists[list].at(initial.toInt()));
        } else if (factors.contains(pn)) {
            EXPECT_EQ(row[1], initial);
            // The product is rounded because a decimal text converted to double may miss the whole
            // number by a tiny amount.
            EXPECT_EQ(std::llround(row[0].toDouble() * factors[pn]), initial.toLongLong())
                << row[0].toStdString();
            // The shown value has as many decimals as the resolution: 3 gives "10.000", and 0
            // gives no decimal part, whose length is 0.
            EXPECT_EQ(row[0].section(QLatin1Char('.'), 1).size(), static_cast<int>(resolution));
        } else {
            EXPECT_EQ(row[0], initial);
            EXPECT_EQ(row[1], initial);
        }
    }
    // The loop shows that no master parameter is absent from the template; equal counts show that
    // the template has none beyond them.
    EXPECT_EQ(p.size(), seen.size());
    EXPECT_EQ(p["Pn000"][0], QStringLiteral("0010")); // text: leading zeros survive
}

} // namespace
