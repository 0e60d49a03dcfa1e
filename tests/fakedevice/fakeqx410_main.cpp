// fakeqx410: serves a fake QX410 indexer on a pseudo-terminal until interrupted, so the program
// can be tried online without hardware. Prints the pty path to map as the program's serial port.

#include "fakedevice/FakeQx410Host.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <csignal>
#include <cstdio>

// Turns command-line options into settings on a host and its engines, then parks the main thread
// while the host's own thread does the serving. Everything is parsed and checked before the host
// exists, and the engines are set up before it starts. No Qt event loop runs here; the main thread
// waits for SIGINT or SIGTERM instead. The exit code is 2 for a rejected option value, 1 when the
// host cannot start and 0 after a stop signal.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("fakeqx410"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A fake QX410 indexer on a pseudo-terminal."));
    parser.addHelpOption();
    const QCommandLineOption axis(QStringLiteral("axis"), QStringLiteral("Axis address 0-F (default 0)."),
                                  QStringLiteral("digit"), QStringLiteral("0"));
    const QCommandLineOption baud(QStringLiteral("baud"), QStringLiteral("9600, 19200 (default) or 38400."),
                                  QStringLiteral("rate"), QStringLiteral("19200"));
    const QCommandLineOption noEcho(QStringLiteral("no-echo"), QStringLiteral("Do not echo command lines."));
    const QCommandLineOption valueOnly(QStringLiteral("value-only"),
                                       QStringLiteral("Replies do not repeat the command."));
    const QCommandLineOption crlf(QStringLiteral("crlf"), QStringLiteral("End reply lines with CR LF."));
    const QCommandLineOption more(QStringLiteral("module"), QStringLiteral("Another QX410 at this axis."),
                                  QStringLiteral("digit"));
    const QCommandLineOption others(QStringLiteral("others"),
                                    QStringLiteral("Other addresses answer at once as another module."));
    const QCommandLineOption paced(QStringLiteral("paced"),
                                   QStringLiteral("Take as long as a serial line at the set rate would."));
    // The value name is only help text; the loop after parsing checks the form. A trailing * is
    // passed on to the engine as part of the command.
    const QCommandLineOption slow(
        QStringLiteral("slow"),
        QStringLiteral("Answer a command only after this long, as a module busy restarting (RES=8000); a "
                       "command ending in * is every command that begins so (PRM*=300: every parameter "
                       "read and write)."),
        QStringLiteral("command=ms"));
    const QCommandLineOption late(
        QStringLiteral("late"),
        QStringLiteral("Answer a command only after this long while answering the next commands at once: "
                       "the held answer leaves at its time or just before the next answer (VER=5200; 0: "
                       "only before the next answer). A command ending in * as for --slow."),
        QStringLiteral("command=ms"));
    const QCommandLineOption alarm(
        QStringLiteral("alarm"),
        QStringLiteral("The current alarm's panel display (A.10), until Reset Alarm."),
        QStringLiteral("display"));
    parser.addOptions({axis, baud, noEcho, valueOnly, crlf, more, others, paced, slow, late, alarm});
    // Exits the process itself on --help or an unknown option, so the code below sees only options
    // declared above.
    parser.process(app);

    bool ok = false;
    // Base 16, so A gives 10, while 10 gives 16 and is refused by the range check.
    const int axisNo = parser.value(axis).toInt(&ok, 16);
    // Needs no ok flag: text that is not a number gives 0, which is none of the three rates.
    const int rate = parser.value(baud).toInt();
    if (!ok || axisNo < 0 || axisNo > 15 || (rate != 9600 && rate != 19200 && rate != 38400)) {
        std::fprintf(stderr, "fakeqx410: bad --axis or --baud\n");
        return 2;
    }

    QList<QPair<QString, int>> slowCommands;
    QList<QPair<QString, int>> lateCommands;
    // The pairs hold pointers so that the append below fills the two lists declared above and not
    // copies.
    for (const auto& [option, commands] :
         {std::pair{&slow, &slowCommands}, std::pair{&late, &lateCommands}}) {
        for (const QString& item : parser.values(*option)) {
            // Splits at the first equals sign: RES=8000 gives RES and 8000, but PRM800=1=300 is
            // refused because 1=300 is not a number.
            const qsizetype eq = item.indexOf(QLatin1Char('='));
            const int ms = eq > 0 ? item.mid(eq + 1).toInt(&ok) : -1;
            if (eq <= 0 || !ok || ms < 0) {
                std::fprintf(stderr, "fakeqx410: bad --%s %s (want COMMAND=ms)\n",
                             qPrintable(option->names().first()), qPrintable(item));
                return 2;
            }
            // Upper case lets res=8000 match RES. A time of 0 is let through, since --late gives
            // it a meaning.
            commands->append({item.left(eq).toUpper(), ms});
        }
    }

    FakeQx410Host host;
    // Shared by the first module and those added by --module, so all of them get the same rate,
    // echo and reply shape.
    auto configure = [&](FakeQx410Engine& engine, int address) {
        engine.setAxis(address);
        engine.setBaud(rate);
        engine.setEcho(!parser.isSet(noEcho));
        if (parser.isSet(valueOnly))
            engine.setReplyShape(FakeQx410Engine::ReplyShape::ValueOnly);
    };
    configure(host.engine(), axisNo);
    if (parser.isSet(alarm))
        host.engine().setAlarm(parser.value(alarm));
    // Delays, like the alarm, go to the first module's engine only.
    for (const auto& [command, ms] : slowCommands)
        host.engine().injectFault(command, FakeQx410Engine::Fault{FakeQx410Engine::Fault::Busy, {}, ms});
    for (const auto& [command, ms] : lateCommands)
        host.engine().injectFault(command, FakeQx410Engine::Fault{FakeQx410Engine::Fault::Late, {}, ms});
    // The option may be repeated: --module 1 --module A adds modules at addresses 1 and 10.
    for (const QString& digit : parser.values(more))
        configure(host.addModule(digit.toInt(nullptr, 16)), digit.toInt(nullptr, 16));
    host.setOtherAddressesAnswer(parser.isSet(others));
    if (parser.isSet(crlf))
        host.setLineEnding("\r\n");
    host.setWirePacing(parser.isSet(paced));
    // Blocked before the serving thread starts, so that only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // A new thread inherits its creator's signal mask, so this must come before start(). A signal
    // arriving from here on stays pending until sigwait takes it.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    if (!host.start()) {
        std::fprintf(stderr, "fakeqx410: %s\n", qPrintable(host.errorString()));
        return 1;
    }
    std::printf("%s\n", qPrintable(host.ptyPath()));
    // Output to a pipe is buffered in full, so without the flush a script reading the path would
    // wait while main blocks below.
    std::fflush(stdout);

    int received = 0;
    // Returning normally after the signal lets the host's destructor run, which the signals'
    // default action would skip.
    sigwait(&stopSignals, &received);
    return 0;
}
