// The audio owner: counted initialisations, refresh refused while a stream runs, and stream
// handles that a refresh closed.

#include "platform/audio/audiobackend.h"
#include "platform/audio/virtualaudiodevice.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// An input that calls back from its own thread until stopped.
class TickingInput : public VirtualAudioDevice {
public:
    // What the back end sees of this device; maxInputChannels limits the channel count an open may
    // ask for.
    AudioDeviceInfo info() const override
    {
        AudioDeviceInfo i;
        i.name = QStringLiteral("Ticking input");
        i.maxInputChannels = 2;
        return i;
    }
    // Each start makes a new Run whose thread calls back at once; destroying the returned run
    // stops it.
    std::unique_ptr<VirtualAudioRun> start(const VirtualStreamConfig& config) override
    {
        return std::make_unique<Run>(config);
    }
    // Shared by all runs and bumped from their threads by countCall, hence atomic. The tests only
    // check that it grew.
    static std::atomic<int> calls;

private:
    struct Run : VirtualAudioRun {
        explicit Run(const VirtualStreamConfig& c) : config(c)
        {
            // The thread captures this, so the Run must stay in place while the thread runs. The
            // destructor stops and joins the thread first.
            thread = std::thread([this] {
                // One zeroed buffer sized for two channels, reused for every callback.
                std::vector<std::int16_t> in(2 * config.framesPerBuffer);
                while (!stop) {
                    // Input only: the output buffer and time info are null and the flags are 0,
                    // with the stream's userData passed through.
                    config.callback(in.data(), nullptr, config.framesPerBuffer, nullptr, 0, config.userData);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
        }
        ~Run() override
        {
            // stop must be set before join, or the loop never ends and join blocks.
            stop = true;
            thread.join();
        }
        bool isActive() const override { return true; }
        VirtualStreamConfig config;
        std::atomic<bool> stop{false};
        std::thread thread;
    };
};
std::atomic<int> TickingInput::calls{0};

// Ignores every argument and counts the call. Returning kAudioContinue keeps the stream calling.
int countCall(const void*, void*, unsigned long, const AudioStreamTimeInfo*, unsigned long, void*)
{
    ++TickingInput::calls;
    return kAudioContinue;
}

}  // namespace

class TestAudioSystem : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void countsInitialisations();
    void refreshRefusedWhileAStreamRuns();
    void refreshedHandlesAreRefused();
    void hostApiName();
    void portAudioBackEnd();

private:
    // Registered in initTestCase and the only device the tests count, so its index is 0.
    std::shared_ptr<TickingInput> m_input = std::make_shared<TickingInput>();
};

void TestAudioSystem::initTestCase()
{
    // Set before the first AudioSystem call and never unset, so every test sees a platform folder
    // that does not exist.
    qputenv("PELORIAN_PLATFORM_DIR", "/nonexistent/pelorian-platform");
    AudioSystem::addVirtualDevice(m_input);
}

void TestAudioSystem::countsInitialisations()
{
    // Initialisations are counted. Two initialise calls need two terminate calls, devices stay
    // reachable until the last one, and an extra terminate is refused without taking the count
    // below 0.
    QCOMPARE(AudioSystem::initialisationCount(), 0);
    QCOMPARE(AudioSystem::initialise(), kAudioNoError);
    QCOMPARE(AudioSystem::initialise(), kAudioNoError);
    QCOMPARE(AudioSystem::backend().deviceCount(), 1);
    QCOMPARE(AudioSystem::terminate(), kAudioNoError);
    QCOMPARE(AudioSystem::backend().deviceCount(), 1);  // one user left
    QCOMPARE(AudioSystem::terminate(), kAudioNoError);
    QCOMPARE(AudioSystem::backend().deviceCount(), kAudioNotInitialized);
    QCOMPARE(AudioSystem::terminate(), kAudioNotInitialized);
    QCOMPARE(AudioSystem::initialisationCount(), 0);
}

void TestAudioSystem::refreshRefusedWhileAStreamRuns()
{
    QCOMPARE(AudioSystem::initialise(), kAudioNoError);
    AudioBackend& audio = AudioSystem::backend();
    AudioStreamParameters in;
    in.device = 0;
    in.channelCount = 2;
    AudioStreamHandle stream = kNoAudioStream;
    QCOMPARE(audio.openStream(&stream, &in, nullptr, 32000, 256, kAudioClipOff, &countCall, nullptr), kAudioNoError);
    QCOMPARE(audio.startStream(stream), kAudioNoError);
    // Waits until the ticking thread has delivered a callback, so the refresh below meets a stream
    // that is really running.
    QTRY_VERIFY(TickingInput::calls > 0);
    const auto generation = AudioSystem::generation();
    // The refused refresh changes nothing: the generation is the same and the stream is still
    // active.
    QCOMPARE(AudioSystem::refreshDevices(), kAudioRefreshRefused);
    QCOMPARE(AudioSystem::generation(), generation);
    QCOMPARE(audio.isStreamActive(stream), 1);
    QCOMPARE(audio.abortStream(stream), kAudioNoError);
    QCOMPARE(audio.isStreamActive(stream), 0);
    QCOMPARE(audio.closeStream(stream), kAudioNoError);
    QCOMPARE(AudioSystem::terminate(), kAudioNoError);
}

void TestAudioSystem::refreshedHandlesAreRefused()
{
    QCOMPARE(AudioSystem::initialise(), kAudioNoError);
    AudioBackend& audio = AudioSystem::backend();
    AudioStreamParameters in;
    in.device = 0;
    in.channelCount = 2;
    AudioStreamHandle old = kNoAudioStream;
    QCOMPARE(audio.openStream(&old, &in, nullptr, 32000, 256, kAudioClipOff, &countCall, nullptr), kAudioNoError);
    const auto generation = AudioSystem::generation();
    // A stream that is opened but not started does not block a refresh. The refresh raises the
    // generation and leaves the initialisation count at 1.
    QCOMPARE(AudioSystem::refreshDevices(), kAudioNoError);
    QVERIFY(AudioSystem::generation() > generation);
    QCOMPARE(AudioSystem::initialisationCount(), 1);
    // Handles from before the refresh are refused for every call, even close, and a new open
    // returns a different handle.
    QCOMPARE(audio.startStream(old), kAudioBadStreamPtr);
    QCOMPARE(audio.closeStream(old), kAudioBadStreamPtr);
    AudioStreamHandle fresh = kNoAudioStream;
    QCOMPARE(audio.openStream(&fresh, &in, nullptr, 32000, 256, kAudioClipOff, &countCall, nullptr), kAudioNoError);
    QVERIFY(fresh != old);
    in.channelCount = 3;
    AudioStreamHandle bad = kNoAudioStream;
    // Three channels exceed the two that the device reports.
    QCOMPARE(audio.openStream(&bad, &in, nullptr, 32000, 256, kAudioClipOff, &countCall, nullptr),
             kAudioInvalidChannelCount);
    QCOMPARE(AudioSystem::terminate(), kAudioNoError);
}

void TestAudioSystem::hostApiName()
{
    // The free function and the virtual device report the same host API name.
    QCOMPARE(audioHostApiName(), QStringLiteral("ALSA"));
    QCOMPARE(AudioSystem::initialise(), kAudioNoError);
    QCOMPARE(AudioSystem::backend().deviceInfo(0)->hostApiName, QStringLiteral("ALSA"));
    QCOMPARE(AudioSystem::terminate(), kAudioNoError);
}

void TestAudioSystem::portAudioBackEnd()
{
    qputenv("PELORIAN_AUDIO_BACKEND", "portaudio");
    // Cleared while the variable is set, so the next backend() call returns one whose version text
    // names PortAudio.
    AudioSystem::setBackendForTesting(nullptr);
    AudioBackend& audio = AudioSystem::backend();
    QVERIFY(audio.versionText().contains(QStringLiteral("PortAudio")));
    QCOMPARE(audio.errorText(kAudioBadStreamPtr), QStringLiteral("Invalid stream pointer"));
    if (AudioSystem::initialise() == kAudioNoError) {  // a machine without any sound system may refuse
        QVERIFY(audio.deviceCount() >= 0);
        // A handle that no open returned is refused.
        QCOMPARE(audio.startStream(12345), kAudioBadStreamPtr);
        QCOMPARE(AudioSystem::terminate(), kAudioNoError);
    }
    // Unset and cleared again, so the PortAudio choice does not carry past this test.
    qunsetenv("PELORIAN_AUDIO_BACKEND");
    AudioSystem::setBackendForTesting(nullptr);
}

QTEST_MAIN(TestAudioSystem)
#include "tst_audiosystem.moc"
