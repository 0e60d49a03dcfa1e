// Mutation runs over the two grammars that take text from outside: the device's echo and reply
// lines, and the cells of an index step (typed, read from a project file or uploaded). Each run is
// seeded and bounded, so a failure repeats with the seed it prints; besides surviving every input,
// each function must keep the promises its callers build on.

#include "device/SerialCodec.h"
#include "indextable/IndexStepText.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace {

/// Characters the grammars give meaning to, plus line endings, NUL, a non-Latin letter and a
/// lone surrogate, which a damaged line or file can carry.
const QString kAlphabet = QStringLiteral("0123456789ABCDEFabcdefITNSLDPUOKRM=+-.: \t\r\n") + QChar(0) +
                          QChar(0x00E9) + QChar(0x4E2D) + QChar(0xD800);

QString mutate(QString text, QRandomGenerator& rng, const QStringList& corpus) {
    const int edits = 1 + rng.bounded(4);
    for (int i = 0; i < edits; ++i) {
        const int pos = text.isEmpty() ? 0 : rng.bounded(int(text.size()) + 1);
        const QChar c = kAlphabet.at(rng.bounded(int(kAlphabet.size())));
        switch (rng.bounded(7)) {
        case 0:
            text.insert(pos, c);
            break;
        case 1:
            if (!text.isEmpty())
                text.remove(qMin<qsizetype>(pos, text.size() - 1), 1 + rng.bounded(3));
            break;
        case 2:
            if (!text.isEmpty())
                text[qMin<qsizetype>(pos, text.size() - 1)] = c;
            break;
        case 3: // a run of digits: long numbers probe every overflow
            text.insert(pos, QString(1 + rng.bounded(24), QLatin1Char('0' + rng.bounded(10))));
            break;
        case 4: // splice with another seed
            text = text.left(pos) + corpus.at(rng.bounded(int(corpus.size()))).mid(rng.bounded(4));
            break;
        case 5:
            text = text.left(pos);
            break;
        default:
            text.insert(pos, text.mid(pos, rng.bounded(6)));
            break;
        }
    }
    return text;
}

/// Runs `check` over the seeds and then over mutations of them, for at most `budgetMs` or
/// `maxRuns` inputs, whichever ends first; stops at the first failure and names its input.
void fuzz(const QStringList& seeds, const std::function<void(const QString&)>& check, int maxRuns = 200000,
          int budgetMs = 1500) {
    const quint32 seed = qEnvironmentVariableIsSet("QUINDALORE_FUZZ_SEED")
                             ? quint32(qEnvironmentVariableIntValue("QUINDALORE_FUZZ_SEED"))
                             : 20261213u;
    QRandomGenerator rng(seed);
    QStringList corpus = seeds;
    QElapsedTimer clock;
    clock.start();
    for (int run = 0; run < maxRuns && clock.elapsed() < budgetMs; ++run) {
        const QString input = run < seeds.size()
                                  ? seeds.at(run)
                                  : mutate(corpus.at(rng.bounded(int(corpus.size()))), rng, corpus);
        SCOPED_TRACE(testing::Message()
                     << "seed " << seed << ", run " << run << ", input \"" << input.toStdString() << '"');
        check(input);
        if (::testing::Test::HasFailure())
            return;
        if (corpus.size() < 4000 && rng.bounded(8) == 0)
            corpus << input;
    }
}

bool isKnownResult(ResultCode r) {
    return r == 0 || r == Result::NoResponse || r == Result::ValueNotFound || r == Result::Unsuccessful ||
           (r >= 1 && r <= 0xFFFF);
}

TEST(Fuzz, ReplyJudging) {
    const QStringList seeds = {
        "0PRM800=0012", "0PRM800=",   "0E05",         "0E40A",     "0ALM A.10", "0C00F ERR=5",
        "00000 ERR",    "0OK",        "0 OK ",        "0NG",       "0A.E1",     "EE40A",
        "0MON=-123",    "0PGM1=I+12", "0PRM81B=0E12", "0ABSPGRES", "",          "0ERR",
    };
    fuzz(seeds, [](const QString& reply) {
        for (const QString& delimiter : {QStringLiteral("="), QStringLiteral(" ")}) {
            QString value = QStringLiteral("\x01untouched");
            const ResultCode r = SerialCodec::judgeReadReply(reply, delimiter, value);
            ASSERT_TRUE(isKnownResult(r)) << r;
            if (r == 0) {
                ASSERT_TRUE(reply.contains(delimiter));
                ASSERT_TRUE(reply.endsWith(value)) << "the value is the reply's tail";
            } else {
                ASSERT_EQ(value, QStringLiteral("\x01untouched")) << "a failed read hands out no value";
            }
            if (reply.isEmpty()) {
                ASSERT_EQ(r, Result::NoResponse);
            }
        }
        const ResultCode w = SerialCodec::judgeWriteReply(reply);
        ASSERT_TRUE(isKnownResult(w)) << w;
        if (w == 0) {
            ASSERT_EQ(reply.mid(1).trimmed(), QStringLiteral("OK"));
        }

        const ResultCode code = SerialCodec::deviceCode(reply.mid(1, 4));
        ASSERT_TRUE(code == Result::Unsuccessful || (code >= 1 && code <= 0xFFFF)) << code;

        if (!reply.isEmpty()) {
            ASSERT_TRUE(SerialCodec::isEchoOf(reply, reply, u"= ")) << "a line is the echo of itself";
        }
        (void)SerialCodec::convertBinaryString(reply);
        qint32 monitor = 0;
        if (SerialCodec::decimalValue(reply, monitor) && !reply.trimmed().isEmpty()) {
            ASSERT_EQ(QString::number(monitor).toLongLong(), reply.trimmed().toLongLong());
        }
    });
}

TEST(Fuzz, StepTextGrammar) {
    using namespace IndexStep;
    const QStringList seeds = {
        "I+12.500", "A-3.000", "+INFINITE", "-INFINITE", "-",     "STOP",   "NNNNN",   "AN:ZN",  "IT100",
        "SEL3T0",   "T500",    ":",         "DT99999",   "NT7",   "IT0010", "SEL6T12", "007",    "99999",
        "100000",   "END",     "127",       "0",         "label", "+5",     "  12 ",   "SEL9T1", "",
    };
    fuzz(seeds, [](const QString& text) {
        // An Event cell the checks accept reads back as the same choice and timer.
        if (isEventText(text)) {
            ASSERT_EQ(eventText(eventChoiceOf(text), eventTimerOf(text)), text);
        }
        QString cell;
        if (eventFromDevice(text, cell) && text.contains(QLatin1Char('T'))) {
            const QString timer = eventTimerOf(cell);
            ASSERT_EQ(cell.left(cell.indexOf(QLatin1Char('T'))), text.left(text.indexOf(QLatin1Char('T'))));
            ASSERT_TRUE(timer == QStringLiteral("0") || !timer.startsWith(QLatin1Char('0')))
                << timer.toStdString();
            // The number shown is the number the module sent, never a cut-off one.
            ASSERT_TRUE(eventTimerOf(text).endsWith(timer)) << cell.toStdString();
        }

        if (isPOutText(text)) {
            ASSERT_EQ(pOutText(outputPatternOf(text)), text);
        }
        ASSERT_TRUE(isPOutText(pOutText(outputPatternOf(text))));

        if (hasDistancePrefix(text)) {
            const PositionChoice choice = positionChoiceOf(text);
            ASSERT_TRUE(choice == PositionChoice::Relative || choice == PositionChoice::Absolute);
            // A distance as the window writes it (no blanks at its ends, one sign) reads back whole.
            const QString rest = text.mid(2);
            if (rest == rest.trimmed() &&
                (text.at(1) == QLatin1Char('-') || !rest.startsWith(QLatin1Char('-')))) {
                const QString distance = positionDistanceOf(text);
                ASSERT_EQ(text.left(1) + (distance.startsWith(QLatin1Char('-')) ? distance : u'+' + distance),
                          text);
            }
        }
        (void)passesToDeviceUnchanged(text);

        QString loop;
        if (loopFromDevice(text, loop)) {
            ASSERT_TRUE(loop == QStringLiteral("0") || !loop.startsWith(QLatin1Char('0')));
            ASSERT_TRUE(text.endsWith(loop)) << "the count shown is the count the module sent";
        }
        QString next;
        if (nextFromDevice(text, next)) {
            bool found = next == endText();
            for (int step = 0; step < Steps && !found; ++step)
                found = next == uploadedLabel(step);
            ASSERT_TRUE(found) << next.toStdString();
        }
        (void)needsNewFirmware(text);
        (void)isLabelLengthValid(text);
    });
}

} // namespace
