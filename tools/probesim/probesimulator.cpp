/*
 * Runs a simulated probe. plug opens a pseudo-terminal for commands in USB and BT modes, and a
 * Unix audio socket in USB and ORIG modes, then saves the device list; unplug withdraws the list
 * and closes each channel. Terminal bytes gather until 15 ms of quiet, then each command is
 * answered by replyTo and sent by sendReply. A 5 ms timer compares m_framesDue with an elapsed
 * clock so late ticks catch up. BT interleaves 8-bit frames and framed replies on the terminal,
 * while the socket modes stream 16-bit I/Q pairs to one client.
 */
#include "tools/probesim/probesimulator.h"

#include "platform/registry/registry.h"
#include "platform/registry/standindevices.h"

#include <QFile>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kAudioTickMs = 5;
constexpr int kCommandGapMs = 15;    // a command ends when the line falls quiet
constexpr double kBluetoothRate = 16000.0;
constexpr double kUsbRate = 32000.0;
constexpr int kFrameBytes = 32;      // 1 ms of two-channel 8-bit audio at 16 kHz

const QString kServiceKey = QStringLiteral("{00001101-0000-1000-8000-00805f9b34fb}_VID&0001005d_PID&223b");

// Writes to the terminal or the audio socket; false when the other side is gone or full.
// MSG_NOSIGNAL: a reader that went away must not end the simulator with SIGPIPE.
bool writeAll(int fd, const char* data, size_t size, bool socket)
{
    // Loops over partial writes and retries after EINTR. Any other error ends the write and drops
    // the remaining bytes, including EAGAIN on the nonblocking master.
    while (size > 0) {
        const ssize_t n = socket ? ::send(fd, data, size, MSG_NOSIGNAL) : ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

ProbeSimulator::ProbeSimulator(const Options& options, QObject* parent)
    : QObject(parent), m_options(options), m_signal([&options] {
          DopplerSignal::Settings s = options.signal;
          s.sampleRateHz = options.mode == Mode::BT ? kBluetoothRate : kUsbRate;
          return s;
      }())
{
    // Both timers are created idle; plug or a connecting audio client starts them.
    m_commandGap = new QTimer(this);
    m_commandGap->setSingleShot(true);
    connect(m_commandGap, &QTimer::timeout, this, &ProbeSimulator::handleCommandGap);
    m_audioTimer = new QTimer(this);
    m_audioTimer->setTimerType(Qt::PreciseTimer);
    connect(m_audioTimer, &QTimer::timeout, this, &ProbeSimulator::handleAudioTick);
}

ProbeSimulator::~ProbeSimulator()
{
    unplug();
    // Only BT writes the registry file, so only BT removes it, after unplug has rewritten it
    // without the port.
    if (m_options.mode == Mode::BT)
        QFile::remove(Registry::filePath());
}

QString ProbeSimulator::audioSocketPath()
{
    return standInPlatformFile(QStringLiteral("probesim-audio.sock"), true);
}

bool ProbeSimulator::plug()
{
    // A second plug does nothing and reports success.
    if (isPlugged())
        return true;
    // Made here, owner only, before anything is registered in it.
    if (standInPlatformFile(QStringLiteral("devices.ini"), true).isEmpty())
        return false;
    // ORIG opens no terminal.
    if (m_options.mode != Mode::ORIG && !openTerminal())
        return false;
    // Set before the audio server is tried, so the failure path can call unplug to close the
    // terminal it just opened.
    m_plugged = true;
    // Replies still queued or half-sent from an earlier session are dropped, so they do not lead
    // the new stream.
    m_pendingReplies.clear();
    m_replyRest.clear();
    if (m_options.mode != Mode::BT && !openAudioServer()) {
        unplug();
        return false;
    }
    // With the clock restarted and m_framesDue at 0, the first tick owes only frames for time
    // since now.
    m_clock.start();
    m_framesDue = 0;
    // BT streams on the terminal at once; the socket modes start the timer only when a client
    // connects.
    if (m_options.mode == Mode::BT)
        m_audioTimer->start(kAudioTickMs);
    // The devices are registered last, once every channel they name is open.
    registerDevices();
    return true;
}

void ProbeSimulator::unplug()
{
    if (!isPlugged())
        return;
    // Withdrawn first, so nothing still lists the device while its channels close.
    withdrawDevices();
    m_audioTimer->stop();
    closeAudio();
    closeTerminal();
    m_plugged = false;
}

bool ProbeSimulator::openTerminal()
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The slave can be opened by name only after both grantpt and unlockpt succeed.
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        if (master >= 0)
            ::close(master);
        return false;
    }
    m_devicePath = QString::fromLocal8Bit(::ptsname(master));
    // Raw from the start: echo or line editing would send our own replies back to us.
    m_slaveKeeper = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // m_slaveKeeper stays open until closeTerminal. If it cannot be opened, plugging still goes
    // on, with the terminal left unconfigured.
    if (m_slaveKeeper >= 0) {
        termios t;
        ::tcgetattr(m_slaveKeeper, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(m_slaveKeeper, TCSANOW, &t);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    m_master = master;
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ProbeSimulator::handleMasterReadable);
    // Bytes left from an earlier terminal are discarded.
    m_commandBytes.clear();
    return true;
}

void ProbeSimulator::closeTerminal()
{
    if (m_master < 0)
        return;
    // The notifier goes before its descriptor closes, so it never watches a closed fd.
    delete m_notifier;
    m_notifier = nullptr;
    if (m_slaveKeeper >= 0)
        ::close(m_slaveKeeper);
    m_slaveKeeper = -1;
    ::close(m_master);
    m_master = -1;
}

// --- Registration ----------------------------------------------------------------------------

void ProbeSimulator::registerDevices()
{
    // A default StandInDevices lists nothing, and each mode adds only its own entries.
    StandInDevices devices;
    if (m_options.mode == Mode::USB) {
        devices.usbDevices.append({0x04D8, 0xE615});
        devices.serialPorts.append({m_devicePath, QStringLiteral("Pelorian USB Serial"), QStringLiteral("NOLU"),
                                    m_options.serialNumber, m_devicePath, 0x04D8, 0xE615});
        devices.audioInputName = QStringLiteral("Line In (Pelorian Probe)");
        devices.audioSocketPath = audioSocketPath();
        devices.audioSampleRate = kUsbRate;
    } else if (m_options.mode == Mode::ORIG) {
        devices.usbDevices.append({0x08BB, 0x29C2});
        devices.audioInputName = QStringLiteral("USB Audio CODEC");
        devices.audioSocketPath = audioSocketPath();
        devices.audioSampleRate = kUsbRate;
        devices.audioDuplex = true;
    } else {
        // BT lists the port with zero USB ids, and the registry text written next names it.
        devices.serialPorts.append({m_devicePath, QStringLiteral("Standard Serial over Bluetooth link"),
                                    QString(), QString(), m_devicePath, 0, 0});
        writeRegistry(true);
    }
    devices.save();
}

void ProbeSimulator::withdrawDevices()
{
    // Saving an empty list replaces what plug wrote.
    StandInDevices().save();
    if (m_options.mode == Mode::BT)
        writeRegistry(false);
}

// Builds registry-export text for the Bluetooth device and its port name. withPort adds the
// SERIALCOMM entry mapping the terminal path to the COM name; unplug writes the text without it.
void ProbeSimulator::writeRegistry(bool withPort)
{
    const QString root = QStringLiteral("[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\BTHENUM\\");
    const QString address = m_options.bluetoothAddress;
    QString text;
    QTextStream out(&text);
    out << "Windows Registry Editor Version 5.00\n\n";
    out << root << "Dev_" << address << "]\n\n";
    out << root << "Dev_" << address << "\\8&1a2b3c4d&0&BluetoothDevice_" << address << "]\n";
    out << Registry::quoted(QStringLiteral("FriendlyName")) << '=' << Registry::quoted(m_options.bluetoothName) << '\n';
    out << Registry::quoted(QStringLiteral("HardwareID")) << '='
        << Registry::quoted(QStringLiteral("BTHENUM\\Dev_") + address) << "\n\n";
    out << root << kServiceKey << "\\8&2a6a0f1d&0&" << address << "_C00000000\\Device Parameters]\n";
    out << Registry::quoted(QStringLiteral("PortName")) << '='
        << Registry::quoted(QStringLiteral("COM%1").arg(m_options.comPort)) << "\n\n";
    if (withPort) {
        out << "[HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM]\n";
        out << Registry::quoted(m_devicePath) << '=' << Registry::quoted(QStringLiteral("COM%1").arg(m_options.comPort))
            << '\n';
    }
    out.flush();
    const QString path = Registry::filePath();
    if (path.isEmpty())
        return;
    // QSaveFile writes a temporary file and replaces the target on commit, so a reader sees either
    // the old text or the new.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text.toUtf8());
        file.commit();
    }
}

// --- Commands and replies --------------------------------------------------------------------

void ProbeSimulator::handleMasterReadable()
{
    char buffer[4096];
    for (;;) {
        // The master is nonblocking, so the loop drains every waiting byte and stops when read
        // returns 0 or fails with EAGAIN.
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        m_commandBytes.append(buffer, static_cast<int>(n));
    }
    // Each burst restarts the single-shot gap, so a command sent in pieces arrives whole. For
    // example, bytes at 0 and 10 ms are handled at 25 ms.
    m_commandGap->start(kCommandGapMs);
}

void ProbeSimulator::handleCommandGap()
{
    QByteArray bytes;
    // Swapped out first, so bytes arriving while replies go out start the next command.
    bytes.swap(m_commandBytes);
    QList<QByteArray> commands;
    // BT commands are separated by carriage returns and carry a six-byte "RECDM " prefix, and
    // lines without it are dropped. In the other modes the whole quiet burst is one command.
    if (m_options.mode == Mode::BT) {
        for (const QByteArray& line : bytes.split('\r'))
            if (line.startsWith("RECDM "))
                commands.append(line.mid(6));
    } else {
        commands.append(bytes);
    }
    for (QByteArray command : commands) {
        const QString text = QString::fromLatin1(command).trimmed();
        if (text.isEmpty())
            continue;
        // Recorded and announced before the reply is built, so listeners see every command, even
        // one answered ERR.
        m_commands.append(text);
        emit commandReceived(text);
        const QByteArray reply = replyTo(text);
        if (!reply.isEmpty())
            sendReply(reply);
    }
}

// Holds 31 numeric fields, zero unless set, then five text fields, after "param:". Field 14
// follows the ff level, and field 27 is the carrier times 400: after "fc 20", m_txFreqMHz is 5 and
// the field reads 2000.
QByteArray ProbeSimulator::statusRecord() const
{
    QStringList values;
    for (int k = 0; k < 31; ++k)
        values << QStringLiteral("0");
    values[0] = QStringLiteral("1");
    values[1] = QStringLiteral("4");
    values[7] = QStringLiteral("105");
    values[10] = QStringLiteral("512");
    values[12] = QStringLiteral("3500");
    values[13] = QStringLiteral("4000");
    values[14] = QString::number(m_txLevelAdc);
    values[16] = QStringLiteral("2048");
    values[18] = QStringLiteral("1");
    values[19] = QStringLiteral("2");
    values[20] = QStringLiteral("3");
    values[21] = QStringLiteral("4");
    values[27] = QString::number(std::lround(m_txFreqMHz * 400.0));
    values[28] = QStringLiteral("1");
    values[29] = m_options.mode == Mode::BT ? QStringLiteral("1") : QStringLiteral("0");
    values[30] = m_options.mode == Mode::BT ? QStringLiteral("1") : QStringLiteral("0");
    values << QStringLiteral("30.0") << QStringLiteral("12.5") << m_options.bluetoothAddress
           << QStringLiteral("s3cr3tPass") << m_options.serialNumber;
    // shortParam keeps only the first 20 fields, dropping the later numbers and all text fields.
    if (m_faults.shortParam)
        values = values.mid(0, 20);
    return "param:" + values.join(QLatin1Char(',')).toLatin1();
}

QByteArray ProbeSimulator::replyTo(const QString& command)
{
    // errorToAll overrides every verb, known or not.
    if (m_faults.errorToAll)
        return "ERR";
    // The verb is the text before the first space; arg is everything after it, empty when there is
    // none.
    const QString verb = command.section(QLatin1Char(' '), 0, 0);
    const QString arg = command.section(QLatin1Char(' '), 1);
    if (verb == QLatin1String("r"))
        return statusRecord();
    if (verb == QLatin1String("pa"))
        return QStringLiteral("a 3500 4000 %1 7 2048").arg(m_txLevelAdc).toLatin1();
    if (verb == QLatin1String("pt"))
        return arg == QLatin1String("11") ? "Transceiver ON" : "Transceiver OFF";
    if (verb == QLatin1String("fe"))
        return arg == QLatin1String("11") ? "Clock ON" : "Clock OFF";
    if (verb == QLatin1String("fc")) {
        // The argument is divided by 4 and echoed with six decimals, so "fc 20" replies "fc
        // 5.000000".
        m_txFreqMHz = arg.toDouble() / 4.0;
        return "fc " + QByteArray::number(m_txFreqMHz, 'f', 6);
    }
    if (verb == QLatin1String("fr"))
        return "fr " + QByteArray::number(arg.toDouble(), 'f', 6);
    if (verb == QLatin1String("ff")) {
        // The transducer answers best at 5 MHz.
        const double f = arg.toDouble();
        // A Gaussian peaking at 3000 for 5: ff 5 gives 3000, and ff 6 gives 3000·e^-1, which
        // truncates to 1103. This level feeds the "pa" reply and status field 14.
        m_txLevelAdc = static_cast<int>(3000.0 * std::exp(-(f - 5.0) * (f - 5.0)));
        return "OK";
    }
    if (verb == QLatin1String("u"))
        return "Date/time set";
    if (verb == QLatin1String("bn"))
        return "e 2 1 1";
    if (verb == QLatin1String("bRESET"))
        return "Reboot!";
    // Any verb beginning with bSET answers AOK.
    if (verb == QLatin1String("bj") || verb == QLatin1String("bp") || verb.startsWith(QLatin1String("bSET")))
        return "AOK";
    if (verb == QLatin1String("xx"))
        return "Power Down.";
    // These verbs answer OK and change nothing; any other verb answers ERR.
    static const QStringList known = {"pb", "ps", "fa", "fs", "pl", "pd", "pm", "xt", "fh",
                                      "d",  "la", "sa", "xz", "bo", "bCLOSE"};
    return known.contains(verb) ? QByteArray("OK") : QByteArray("ERR");
}

void ProbeSimulator::sendReply(const QByteArray& reply)
{
    QByteArray body = reply;
    // oversizeReplies replaces the body with filler, 700 bytes on BT and 5000 otherwise; the
    // filler gets no line ending in the socket modes.
    if (m_faults.oversizeReplies)
        body = QByteArray(m_options.mode == Mode::BT ? 700 : 5000, 'X');
    if (m_options.mode == Mode::BT) {
        // BT replies are framed by 0xFC and 0xFD and queued, to go out between audio frames on a
        // later tick.
        m_pendingReplies.append('\xFC').append(body).append('\xFD');
        return;
    }
    const QByteArray line = body + (m_faults.oversizeReplies ? QByteArray() : QByteArray("\r\n"));
    if (!m_faults.splitReplies) {
        writeMaster(line);
        return;
    }
    // splitReplies sends the first half now and the rest 50 ms later; a 7-byte line goes as 3
    // bytes, then 4.
    const int half = line.size() / 2;
    writeMaster(line.left(half));
    QTimer::singleShot(50, this, [this, rest = line.mid(half)] { writeMaster(rest); });
}

void ProbeSimulator::writeMaster(const QByteArray& bytes)
{
    // Bytes are dropped once the terminal is closed, and a failed write is ignored.
    if (m_master >= 0)
        writeAll(m_master, bytes.constData(), static_cast<size_t>(bytes.size()), false);
}

// --- Audio -----------------------------------------------------------------------------------

std::uint8_t ProbeSimulator::audioByte(std::int16_t sample) const
{
    // Maps a 16-bit sample to a byte centred on 121, one step per 273 counts, clamped to 1..241,
    // which stays below 0xFC, 0xFD and 0xFF. For example, 12000 gives lround(43.96) + 121 = 165.
    const long b = std::lround(sample / 273.0) + 121;
    return static_cast<std::uint8_t>(std::clamp(b, 1L, 241L));
}

void ProbeSimulator::handleAudioTick()
{
    // Frames owed since the clock started. BT counts one 16-pair frame per ms, and the socket
    // modes count 32 pairs per ms at 32 kHz: after 20 ms, BT owes 20 and USB owes 640.
    const quint64 due = static_cast<quint64>(m_clock.elapsed()) * (m_options.mode == Mode::BT ? 1 : 32);
    if (m_options.mode == Mode::BT) {
        // The second half of a split reply leads the next chunk, before any frame.
        QByteArray chunk;
        chunk.swap(m_replyRest);
        // Decided once per tick: with a split pending, no frame carries replies. Half of them
        // follow this tick's frames, and the rest lead the next chunk.
        const bool splitNow = m_faults.splitReplies && !m_pendingReplies.isEmpty();
        while (m_framesDue < due) {
            ++m_framesDue;
            // lowDataRate still counts every frame but sends only every fourth. The signal
            // advances only for the frames that are sent.
            const bool send = !m_faults.lowDataRate || m_framesDue % 4 == 0;
            if (!send)
                continue;
            for (int k = 0; k < kFrameBytes / 2; ++k) {
                std::int16_t i = 0, q = 0;
                m_signal.next(i, q);
                if (m_faults.silence)
                    i = q = 0;
                chunk.append(static_cast<char>(audioByte(i)));
                chunk.append(static_cast<char>(audioByte(q)));
            }
            // 0xFF closes each frame after its 32 sample bytes.
            chunk.append('\xFF');
            ++m_framesSent;
            // Whole replies follow the first frame of the tick; if no frame is due, they wait for
            // a later tick.
            if (!m_pendingReplies.isEmpty() && !splitNow) {
                chunk.append(m_pendingReplies);
                m_pendingReplies.clear();
            }
        }
        if (splitNow) {
            const int half = m_pendingReplies.size() / 2;
            chunk.append(m_pendingReplies.left(half));
            m_replyRest = m_pendingReplies.mid(half);
            m_pendingReplies.clear();
        }
        writeMaster(chunk);
        return;
    }
    // With no client, nothing is generated; the clock and count restart when one connects.
    if (m_audioClient < 0)
        return;
    // The pairs owed since the last tick.
    const quint64 frames = due - m_framesDue;
    m_audioScratch.resize(frames * 2);
    for (quint64 f = 0; f < frames; ++f) {
        m_signal.next(m_audioScratch[2 * f], m_audioScratch[2 * f + 1]);
        if (m_faults.silence)
            m_audioScratch[2 * f] = m_audioScratch[2 * f + 1] = 0;
    }
    m_framesDue = due;
    m_framesSent += frames;
    // Sends interleaved I,Q int16 pairs. On a failed send the client is closed, and the timer
    // keeps running until another client connects.
    if (!writeAll(m_audioClient, reinterpret_cast<const char*>(m_audioScratch.data()),
                  m_audioScratch.size() * sizeof(std::int16_t), true)) {
        ::close(m_audioClient);
        m_audioClient = -1;
    }
}

bool ProbeSimulator::openAudioServer()
{
    const QByteArray path = QFile::encodeName(audioSocketPath());
    if (path.isEmpty())
        return false;
    ::unlink(path.constData());
    // Any old socket file at the path was unlinked above, so bind does not fail with the address
    // in use.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must keep a terminating zero, which address{} supplies, so a path that fills it is
    // refused.
    if (static_cast<size_t>(path.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    m_audioServer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_audioServer < 0)
        return false;
    if (::bind(m_audioServer, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
        || ::listen(m_audioServer, 4) != 0) {
        ::close(m_audioServer);
        m_audioServer = -1;
        return false;
    }
    // The listening socket turns readable when a client is waiting to be accepted.
    m_audioNotifier = new QSocketNotifier(m_audioServer, QSocketNotifier::Read, this);
    connect(m_audioNotifier, &QSocketNotifier::activated, this, &ProbeSimulator::handleAudioClient);
    return true;
}

void ProbeSimulator::handleAudioClient()
{
    const int client = ::accept4(m_audioServer, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return;
    // One stream at a time, as one codec serves one input stream.
    if (m_audioClient >= 0)
        ::close(m_audioClient);
    // Each new client restarts the clock and count, so it receives samples from its connection on,
    // not a burst for the time before. The signal itself carries on from where it was.
    m_audioClient = client;
    m_clock.restart();
    m_framesDue = 0;
    m_audioTimer->start(kAudioTickMs);
}

void ProbeSimulator::closeAudio()
{
    // The notifier is removed before the server closes.
    delete m_audioNotifier;
    m_audioNotifier = nullptr;
    if (m_audioClient >= 0)
        ::close(m_audioClient);
    m_audioClient = -1;
    // The socket file is unlinked only when a server was open.
    if (m_audioServer >= 0) {
        ::close(m_audioServer);
        ::unlink(QFile::encodeName(audioSocketPath()).constData());
    }
    m_audioServer = -1;
}
