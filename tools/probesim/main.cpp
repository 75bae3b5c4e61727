// probesim: the simulated probe as a program, for running Pelorian without hardware.
// Prints "READY <terminal>" once registered ("READY" alone for the original probe, which has no
// terminal); reads control lines on standard input:
// "unplug", "plug", "fault <name> on|off" (names: shortparam split oversize lowrate err silence),
// "quit". Interrupted or terminated, it also unplugs before it ends, so no stale probe stays listed.

#include "tools/probesim/probesimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// A self-pipe: the handler writes one byte into [1], and a QSocketNotifier on [0] turns it into an
// ordinary quit on the event loop. The simulator is then destroyed normally and unplugs outside
// the handler.
int g_signalPipe[2] = {-1, -1};

// Only write() is safe here; the event loop reads the pipe and quits.
void onSignal(int)
{
    const char byte = 1;
    // Runs only when pipe() succeeded, since the handlers are installed inside that branch.
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

// Maps a control-line fault name to its flag inside the simulator's Faults, so the caller sets it
// in place; returns nullptr for an unknown name.
bool* faultNamed(ProbeSimulator::Faults& f, const QString& name)
{
    if (name == QLatin1String("shortparam")) return &f.shortParam;
    if (name == QLatin1String("split")) return &f.splitReplies;
    if (name == QLatin1String("oversize")) return &f.oversizeReplies;
    if (name == QLatin1String("lowrate")) return &f.lowDataRate;
    if (name == QLatin1String("err")) return &f.errorToAll;
    if (name == QLatin1String("silence")) return &f.silence;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated Doppler probe on a pseudo-terminal"));
    parser.addHelpOption();
    const QCommandLineOption mode(QStringLiteral("mode"), QStringLiteral("usb, bt or orig (the original probe: a USB audio codec alone)"), QStringLiteral("mode"), QStringLiteral("usb"));
    const QCommandLineOption dir(QStringLiteral("platform-dir"), QStringLiteral("Stand-in platform folder"), QStringLiteral("dir"));
    const QCommandLineOption heart(QStringLiteral("heart-rate"), QStringLiteral("Beats per minute"), QStringLiteral("bpm"), QStringLiteral("140"));
    const QCommandLineOption systolic(QStringLiteral("systolic"), QStringLiteral("Systolic shift, Hz"), QStringLiteral("hz"), QStringLiteral("1200"));
    const QCommandLineOption diastolic(QStringLiteral("diastolic"), QStringLiteral("Diastolic shift, Hz"), QStringLiteral("hz"), QStringLiteral("480"));
    parser.addOptions({mode, dir, heart, systolic, diastolic});
    parser.process(app);
    if (parser.isSet(dir))
        qputenv("PELORIAN_PLATFORM_DIR", QFile::encodeName(parser.value(dir)));

    ProbeSimulator::Options options;
    const QString modeName = parser.value(mode);
    if (modeName == QLatin1String("usb")) {
        options.mode = ProbeSimulator::Mode::USB;
    } else if (modeName == QLatin1String("bt")) {
        options.mode = ProbeSimulator::Mode::BT;
    } else if (modeName == QLatin1String("orig")) {
        options.mode = ProbeSimulator::Mode::ORIG;
    } else {
        std::fprintf(stderr, "probesim: mode is usb, bt or orig\n");
        return 2;
    }
    options.signal.heartRateBpm = parser.value(heart).toDouble();
    options.signal.systolicHz = parser.value(systolic).toDouble();
    options.signal.diastolicHz = parser.value(diastolic).toDouble();
    // Each comparison is negated rather than inverted, so a NaN, which fails every comparison, is
    // refused too.
    if (!(options.signal.heartRateBpm > 0) || !(options.signal.systolicHz > options.signal.diastolicHz)
        || !(options.signal.diastolicHz >= 0)) {
        std::fprintf(stderr, "probesim: need heart rate > 0 and systolic > diastolic >= 0\n");
        return 2;
    }
    ProbeSimulator simulator(options);
    const auto ready = [&simulator] {
        // trimmed drops the trailing space when devicePath is empty, as in the mode that opens no
        // terminal, leaving "READY" alone.
        std::printf("%s\n", qPrintable(QStringLiteral("READY %1").arg(simulator.devicePath()).trimmed()));
    };
    if (!simulator.plug()) {
        std::fprintf(stderr, "probesim: cannot plug in: no pseudo-terminal, audio socket or usable stand-in folder\n");
        return 1;
    }
    ready();
    // Flushed at once, since stdout to a pipe is fully buffered and a parent waiting for READY
    // would otherwise not see it.
    std::fflush(stdout);

    // If pipe() fails, no handlers are installed, and the signals keep their default action.
    std::unique_ptr<QSocketNotifier> signalled;
    if (::pipe(g_signalPipe) == 0) {
        signalled = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
        QObject::connect(signalled.get(), &QSocketNotifier::activated, &app, &QCoreApplication::quit);
        for (int s : {SIGINT, SIGTERM, SIGHUP})
            std::signal(s, onSignal);
    }

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QTextStream in(stdin);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        const QString line = in.readLine();
        // A null line means end of input; the notifier is switched off so it stops firing on the
        // finished stream.
        if (line.isNull()) {
            input.setEnabled(false);
            return;
        }
        // Runs of spaces count as one separator, and blank lines are ignored.
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            return;
        if (words[0] == QLatin1String("quit")) {
            app.quit();
        } else if (words[0] == QLatin1String("unplug")) {
            simulator.unplug();
        } else if (words[0] == QLatin1String("plug")) {
            if (simulator.plug())
                ready();
            else
                std::fprintf(stderr, "probesim: cannot plug in\n");
        } else if (words[0] == QLatin1String("fault") && words.size() == 3) {
            if (bool* f = faultNamed(simulator.faults(), words[1]))
                *f = words[2] == QLatin1String("on");
            else
                std::fprintf(stderr, "probesim: unknown fault %s\n", qPrintable(words[1]));
        } else {
            std::fprintf(stderr, "probesim: unknown command %s\n", qPrintable(line));
        }
        // Flushes the READY line a plug may have printed.
        std::fflush(stdout);
    });
    // exec returns on quit, whether from the command or a signal; simulator then goes out of scope
    // and its destructor unplugs.
    return app.exec();
}
