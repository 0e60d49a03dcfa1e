/*
 * Checks the fake QX410 module's engine by itself, with no pty, thread or serial code: a command
 * line goes in as text, and the reply lines and engine state that result are compared. Each test
 * builds its own engine, but the commands inside a test share it, so their order matters. Settings
 * pass from working memory to stored memory and come back through a restart, which several tests
 * use to tell the two apart. Scripted faults are checked through the response's fields, since
 * delays, late answers and unplugging are handed back as data for the host to act on.
 */
#include "fakedevice/FakeQx410Engine.h"

#include <gtest/gtest.h>

using Fault = FakeQx410Engine::Fault;

namespace {
// Keeps only the reply lines; a test that needs the delay, the late answer or the unplug flag
// calls handleLine() itself.
QStringList answer(FakeQx410Engine& e, const char* line) {
    return e.handleLine(QString::fromLatin1(line)).lines;
}

TEST(FakeQx410Engine, AnswersAsQx410OnRktmByDefault) {
    FakeQx410Engine e(0);
    // The rows run in order on one engine. An unknown word gives E40A, while a known word with a
    // bad number gives E41A; the second 0ERR reads E40A because 0HELLO was the last error before
    // it. The bounds lie between 127 and 128 for POST, and JSPDT16 is already out of range.
    const std::pair<const char*, const char*> cases[] = {
        {"0TYPE", "0TYPE=00000600"},
        {"0SVTYPE", "0SVTYPE=00000002"},
        {"0MTTYPE", "0MTTYPE=00000102"},
        {"0MTSIZE", "0MTSIZE=20"},
        {"0PGTYPE", "0PGTYPE=00000011"},
        {"0VER", "0VER=00000003"},
        {"0YSPEC", "0YSPEC=0"},
        {"0SVYSPEC", "0SVYSPEC=0"},
        {"0ALM", "0ALM INPOS"},
        {"0ERR", "0ERR 0000"},
        {"0PRM801", "0PRM801=0001"},
        {"0PRM10B", "0PRM10B=0000"},
        {"0PRM10B=12", "0OK"},
        {"0POST127=5", "0OK"},
        {"0POST128=5", "0E41A"},
        {"0ZONEPT31", "0ZONEPT31=0"},
        {"0JSPDT16", "0E41A"},
        {"0PRMXYZ", "0E41A"},
        {"0HELLO", "0E40A"},
        {"0ERR", "0ERR E40A"},
        {"0ALM9", "0ALM9=A.--"},
        // Leading zeros of a parameter number may be left out; a home offset becomes Pn81D.
        {"0PRM0", "0PRM0=0000"},
        {"0PRM1B=3", "0OK"},
        {"0PRM01B", "0PRM01B=3"},
        {"0PRM1234", "0E41A"},
        {"0ZSET-1250", "0OK"},
        {"0PRM81D", "0PRM81D=-1250"},
    };
    for (const auto& [line, reply] : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(answer(e, line), (QStringList{QString::fromLatin1(line), QString::fromLatin1(reply)}));
    }
    // "0TYPE=" takes six characters, so position 10 skips the value's first four digits: 00000600
    // gives 0600.
    EXPECT_EQ(answer(e, "0TYPE").at(1).mid(10, 4), "0600");
    EXPECT_FALSE(e.identity("SVVER").isEmpty());
    EXPECT_FALSE(e.identity("PGVER").isEmpty());
}

TEST(FakeQx410Engine, ReplyShapeWithoutEcho) {
    FakeQx410Engine e(2);
    e.setEcho(false);
    EXPECT_EQ(answer(e, "2PRM800"), QStringList{"2PRM800=0000"});
    // ValueOnly drops the command word but keeps the axis digit and the separator; the bare
    // acknowledgement 2OK has no word to lose.
    e.setReplyShape(FakeQx410Engine::ReplyShape::ValueOnly);
    EXPECT_EQ(answer(e, "2PRM800"), QStringList{"2=0000"});
    EXPECT_EQ(answer(e, "2ALM"), QStringList{"2 INPOS"});
    EXPECT_EQ(answer(e, "2SVON"), QStringList{"2OK"});
}

TEST(FakeQx410Engine, EchoForms) {
    using Form = FakeQx410Engine::EchoForm;
    const struct {
        Form form;
        const char* echo;
    } cases[] = {
        {Form::Whole, "1PRM800"},
        {Form::WithoutAddress, "PRM800"},
        {Form::OtherAddress, "#PRM800"},
        {Form::TrailingBlanks, "1PRM800  "},
    };
    FakeQx410Engine e(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.echo);
        // The '#' shows up only in the OtherAddress form. Whatever the echo looks like, the reply
        // after it keeps the real address.
        e.setEchoForm(c.form, QLatin1Char('#'));
        EXPECT_EQ(answer(e, "1PRM800"), (QStringList{QString::fromLatin1(c.echo), "1PRM800=0001"}));
    }
}

TEST(FakeQx410Engine, RestartTakesStoredSettingsAndKeepsStoredMemory) {
    FakeQx410Engine e(1);
    answer(e, "1PRM801=2");    // 38400 after restart
    // The second character of PRM000 is the axis digit, so 0300 means axis 3.
    answer(e, "1PRM000=0300"); // axis 3
    answer(e, "1PRM800=0002"); // RS485 without echo
    answer(e, "1PRM10B=77");
    answer(e, "1POST4=100");
    answer(e, "1PGMSTORE");
    // Comes after PGMSTORE, so it changes working memory only and the restart brings back 100. The
    // PRM writes need no store command to survive.
    answer(e, "1POST4=200");    // not stored
    answer(e, "1JSPDT3=9");     // not stored
    EXPECT_EQ(e.baud(), 19200); // nothing changes before the restart
    // The restart is still acknowledged under the old address 1; axis 3 applies afterwards.
    EXPECT_EQ(answer(e, "1RES"), (QStringList{"1RES", "1OK"}));
    EXPECT_EQ(e.restarts(), 1);
    EXPECT_EQ(e.baud(), 38400);
    EXPECT_EQ(e.axis(), 3);
    EXPECT_FALSE(e.echo());
    EXPECT_EQ(e.parameter("10B"), "77");
    EXPECT_EQ(e.indexField(4, 1), "100");
    EXPECT_EQ(e.jogSpeed(3), FakeQx410Engine::factoryJogSpeed());
}

// A fresh module holds its factory rows, and a table's reset brings them back in working and stored
// memory alike, the other tables untouched.
TEST(FakeQx410Engine, TheTableResetsBringBackTheFactoryRows) {
    FakeQx410Engine e(0);
    const QStringList step = {"0POST9=-",      "0SPDT9=60",   "0RDSTT9=-", "0RSPDT9=60",
                              "0POUTT9=:::::", "0EVENTT9=T0", "0LOOPT9=1", "0NEXTT9=END"};
    // Takes the line after the echo. value(1) yields an empty string when no reply came, so a
    // missing answer fails the comparison instead of indexing past the end.
    const auto readStep = [&](int row) {
        QStringList replies;
        for (const char* word : {"POST", "SPDT", "RDSTT", "RSPDT", "POUTT", "EVENTT", "LOOPT", "NEXTT"})
            replies << e.handleLine(QStringLiteral("0%1%2").arg(QLatin1String(word)).arg(row)).lines.value(1);
        return replies;
    };
    EXPECT_EQ(readStep(9), step);
    EXPECT_EQ(answer(e, "0JSPDT15"),
              (QStringList{"0JSPDT15", "0JSPDT15=" + FakeQx410Engine::factoryJogSpeed()}));
    EXPECT_EQ(answer(e, "0ZONENT31"), (QStringList{"0ZONENT31", "0ZONENT31=0"}));

    const struct {
        const char* write;
        const char* store;
        const char* reset;
    } tables[] = {{"0POST9=I+500", "0PGMSTORE", "0PGMINIT"},
                  {"0JSPDT3=9", "0JSPDSTORE", "0JSPDINIT"},
                  {"0ZONEPT2=40", "0ZONESTORE", "0ZONEINIT"}};
    // All three tables are changed and stored before any is reset, so that each reset can be seen
    // to leave the others alone.
    for (const auto& t : tables) {
        answer(e, t.write);
        answer(e, t.store);
    }
    // One table after the other, each through a restart: the tables reset before stay reset.
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(tables[k].reset);
        answer(e, tables[k].reset);
        answer(e, "0RES");
        EXPECT_EQ(e.storedIndexField(9, 1), "-");
        EXPECT_EQ(readStep(9), step);
        // Pass 0 resets only the step table, so the jog speed is still 9 and the zone limit 40;
        // pass 1 brings back the jog speed, pass 2 the zone limit.
        EXPECT_EQ(e.storedJogSpeed(3), k >= 1 ? FakeQx410Engine::factoryJogSpeed() : QStringLiteral("9"));
        EXPECT_EQ(e.jogSpeed(3), e.storedJogSpeed(3));
        EXPECT_EQ(e.storedZoneLimit(2, 2), k >= 2 ? "0" : "40");
        EXPECT_EQ(e.zoneLimit(2, 2), e.storedZoneLimit(2, 2));
    }
}

TEST(FakeQx410Engine, ParameterInitRestoresFactoryValuesButKeepsTheAddress) {
    FakeQx410Engine e(5);
    // Makes the factory value differ from the usual 0000, so the check shows that PRMINIT goes
    // back to this module's own factory value.
    e.setFactoryParameter("10B", "0004");
    answer(e, "5PRM10B=0099");
    answer(e, "5PRM801=0");
    answer(e, "5PRMINIT");
    EXPECT_EQ(e.parameter("10B"), "0004");
    EXPECT_EQ(e.parameter("801"), "0001");
    EXPECT_EQ(e.parameter("000").mid(1, 1), "5");
    answer(e, "5RES");
    EXPECT_EQ(e.axis(), 5);
    EXPECT_EQ(e.baud(), 19200);
}

TEST(FakeQx410Engine, ScriptedFaults) {
    FakeQx410Engine e(0);
    // The trailing * matches any PRM8 parameter, and the last argument limits the fault to one
    // use.
    e.injectFault("PRM8*", Fault{Fault::DeviceError, "E40A", 0}, 1);
    EXPECT_EQ(answer(e, "0PRM801"), (QStringList{"0PRM801", "0E40A"}));
    EXPECT_EQ(answer(e, "0PRM801"), (QStringList{"0PRM801", "0PRM801=0001"})); // used up
    e.injectFault("SVON", Fault{Fault::WrongEcho, {}, 0});
    EXPECT_EQ(answer(e, "0SVON"), (QStringList{"0#", "0OK"}));
    e.injectFault("SVOFF", Fault{Fault::NoAnswer, {}, 0});
    EXPECT_EQ(answer(e, "0SVOFF"), QStringList{"0SVOFF"});
    e.injectFault("SKIP", Fault{Fault::Busy, {}, 250});
    EXPECT_EQ(e.handleLine("0SKIP").delayBeforeLast, 250);
    // Carried out, then the answer goes astray: the table is reset all the same.
    answer(e, "0JSPDT3=500");
    // Puts 500 in stored memory too; otherwise the stored row would hold the factory speed already
    // and prove nothing about the reset.
    answer(e, "0JSPDSTORE");
    e.injectFault("JSPDINIT", Fault{Fault::NoAnswer, {}, 0, true}, 1);
    EXPECT_EQ(answer(e, "0JSPDINIT"), QStringList{"0JSPDINIT"});
    EXPECT_EQ(e.storedJogSpeed(3), FakeQx410Engine::factoryJogSpeed());
    answer(e, "0ZONENT2=40");
    e.injectFault("ZONEINIT", Fault{Fault::Unplug, {}, 0, true}, 1);
    const FakeQx410Engine::Response lost = e.handleLine("0ZONEINIT");
    EXPECT_EQ(lost.lines, QStringList{"0ZONEINIT"});
    EXPECT_TRUE(lost.unplugAfter);
    // Field 1 is the ZONENT limit written above; field 2 is the ZONEPT one.
    EXPECT_EQ(e.zoneLimit(2, 1), "0");
    // Late: the echo at once, the answer held back (carried out all the same) for the host to send.
    e.clearFaults();
    // The 300 is the hold time in milliseconds and the 2 the number of commands the answer may
    // wait for; both come back as lateMs and lateBy.
    e.injectFault("SVON", Fault{Fault::Late, {}, 300, false, 2}, 1);
    const FakeQx410Engine::Response late = e.handleLine("0SVON");
    EXPECT_EQ(late.lines, QStringList{"0SVON"});
    EXPECT_EQ(late.late, QStringList{"0OK"});
    EXPECT_EQ(late.lateMs, 300);
    EXPECT_EQ(late.lateBy, 2);
    EXPECT_TRUE(e.servoOn());
    e.clearFaults();
    // One more command is answered, then even the echo is missing, unlike NoAnswer, which still
    // echoes.
    e.setSilenceAfter(1);
    EXPECT_EQ(answer(e, "0VER").size(), 2);
    EXPECT_TRUE(answer(e, "0VER").isEmpty());
    e.clearFaults();
    // With 0 the very next command unplugs: its echo is returned, but no reply.
    e.setUnplugAfter(0);
    const FakeQx410Engine::Response r = e.handleLine("0VER");
    EXPECT_TRUE(r.unplugAfter);
    EXPECT_EQ(r.lines, QStringList{"0VER"});
    e.setWrongModule(true);
    e.setWrongAmplifier(true);
    EXPECT_EQ(answer(e, "0TYPE").at(1).right(4), "0500");
    EXPECT_EQ(answer(e, "0SVTYPE").at(1).right(2), "01");
}
} // namespace
