/*
 * Runs the database generator as a separate process on a throwaway copy of its tab-separated
 * sources and checks its exit code, its messages and the files it leaves. A case builds a
 * SourceCopy, may break one file in it with replace, then calls run and asks wrote which outputs
 * exist. Unchanged sources must give exit code 0 and both databases; a broken one must give 1, a
 * message and neither database.
 */
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

/// A copy of the shipped sources that a case may break, and an output folder.
struct SourceCopy {
    QTemporaryDir dir;
    QString sources() const { return dir.filePath(QStringLiteral("data")); }
    QString output() const { return dir.filePath(QStringLiteral("out")); }
    bool wrote(const char* name) const {
        return QFileInfo::exists(QDir(output()).filePath(QString::fromLatin1(name)));
    }

    // The two source folders keep their names under the copy, because the generator is given only
    // their common parent. The output folder starts empty, so a file found there later comes from
    // the run.
    SourceCopy() {
        for (const char* folder : {"vexinfo", "template"}) {
            const QDir from(QDir(TestEnvironment::sourceDir()).filePath(QStringLiteral("data/") + folder));
            const QDir to(QDir(sources()).filePath(QString::fromLatin1(folder)));
            QDir().mkpath(to.path());
            for (const QString& f : from.entryList({QStringLiteral("*.tsv")}, QDir::Files)) {
                QFile::copy(from.filePath(f), to.filePath(f));
            }
        }
        QDir().mkpath(output());
    }

    /// Replaces the first occurrence of `from`; false when the file does not hold it.
    bool replace(const char* file, const QString& from, const QString& to) {
        QFile f(QDir(sources()).filePath(QString::fromLatin1(file)));
        if (!f.open(QIODevice::ReadOnly)) {
            return false;
        }
        QString text = QString::fromUtf8(f.readAll());
        f.close();
        const qsizetype at = text.indexOf(from);
        // The order of the two tests matters: when the text is absent, the file is not reopened,
        // and so is not truncated. Truncate is needed because the new text may be shorter than the
        // old.
        if (at < 0 || !f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return false;
        }
        f.write(text.replace(at, from.size(), to).toUtf8());
        return true;
    }

    // Gives the generator's exit code, or -1 when it did not start, crashed or took over 60
    // seconds, so that none of these passes for the 0 or 1 a case expects. On a timeout `messages`
    // stays as it was.
    int run(QString& messages) const {
        QProcess p;
        p.start(QDir(TestEnvironment::programDir()).filePath(QStringLiteral("../data/quindalore-dbgen")),
                {sources(), output()});
        if (!p.waitForFinished(60000)) {
            return -1;
        }
        messages = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
};

TEST(Generator, ShippedSourcesGiveBothDatabases) {
    SourceCopy copy;
    QString messages;
    EXPECT_EQ(copy.run(messages), 0) << messages.toStdString();
    EXPECT_TRUE(copy.wrote("VexInfo.mdb"));
    EXPECT_TRUE(copy.wrote("Quindalore.qdw"));
}

// Each row makes a single replacement. In the second, the default grows from 2000 to 20000 while
// the limit before it stays 2000; in the fourth, G is no hexadecimal digit. The message must hold
// both the expected words and the file's path as given in the row.
TEST(Generator, RefusesABrokenSourceNamingItAndWritesNothing) {
    const struct {
        const char* file;
        const char* from;
        const char* to;
        const char* expected; ///< part of the message
    } cases[] = {
        // choice set 3 skipped: every later list would shift
        {"vexinfo/dec_data.tsv", "\t3\tNo Answer", "\t4\tNo Answer", "choice set 4 follows set 2"},
        {"vexinfo/parameter_master.tsv", "Notch Filter Frequency\tTorque Related Constants\t50\t2000\t2000",
         "Notch Filter Frequency\tTorque Related Constants\t50\t2000\t20000", "Pn409: default \"20000\""},
        {"vexinfo/parameter_master.tsv", "Axis Type\t\t0\t3\t0", "Axis Type\t\t0\t3\t7", "Pn81A: default 7"},
        {"vexinfo/parameter_master.tsv", "Pn203\t", "Pn20G\t", "\"Pn20G\" is not a parameter id"},
        {"vexinfo/nibble_data.tsv", "8\t1\t*", "", "every hex-digit set has four"},
        {"vexinfo/RKTME_QX410_DispAl.tsv", "18\tA.EF", "99\tA.EF", "does not name a row of alarmname"},
        {"template/tblMisc.tsv", "homing offset", "homing ofset", "\"homing offset\" must appear once"},
        {"vexinfo/nibble_data.tsv", "8\t2\t*", "8\tx\t*", "use_bit \"x\" is not a whole number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        SourceCopy copy;
        // A fresh copy per row keeps the breaks from adding up. A text that no longer occurs in
        // the source stops the test here, before an unbroken run could be taken for a missed
        // error.
        ASSERT_TRUE(copy.replace(c.file, QString::fromLatin1(c.from), QString::fromLatin1(c.to)));
        QString messages;
        EXPECT_EQ(copy.run(messages), 1);
        EXPECT_TRUE(messages.contains(QString::fromLatin1(c.expected))) << messages.toStdString();
        EXPECT_TRUE(messages.contains(QString::fromLatin1(c.file))) << messages.toStdString();
        EXPECT_FALSE(copy.wrote("VexInfo.mdb"));
        EXPECT_FALSE(copy.wrote("Quindalore.qdw"));
    }
}

} // namespace
