/*
 * Tests a virtual output device that plays nothing and is registered in the audio system before
 * initialisation. The test finds the device by name and opens two-channel Float32 streams on it. A
 * shared Counter records what the audio callback sees. The callback runs on the stream's own
 * thread, so the fields that the test reads while the stream runs are atomics. Tests run in
 * declaration order between initialise and terminate.
 */
#include "platform/audio/audiobackend.h"
#include "platform/audio/silentoutput.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

#include <atomic>

namespace {

struct Counter
{
    std::atomic<int> calls{0};
    // -1 never equals a call number, because the count starts at 1, so by default the callback
    // never completes the stream.
    std::atomic<int> completeAfter{-1};
    std::atomic<bool> silentBuffer{true};
    // This field is not atomic; the tests read it only after the stream has been closed.
    unsigned long frames = 0;
};

int countingCallback(const void* input, void* output, unsigned long frames,
                     const AudioStreamTimeInfo*, unsigned long, void* user)
{
    auto* counter = static_cast<Counter*>(user);
    const float* out = static_cast<const float*>(output);
    // Output is interleaved stereo, so one buffer holds 2 * frames floats; any non-zero sample, or
    // any input buffer at all, clears the flag.
    for (unsigned long k = 0; k < 2 * frames; ++k)
        if (out[k] != 0.0f || input)
            counter->silentBuffer = false;
    counter->frames = frames;
    const int n = ++counter->calls;
    // The call whose number equals completeAfter returns kAudioComplete, so with completeAfter = 3
    // the third call is the last one.
    return n == counter->completeAfter ? kAudioComplete : kAudioContinue;
}

} // namespace

class TestSilentOutput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void isListedAsATwoChannelOutput();
    void pacesCallbacksAtTheStreamRate_data();
    void pacesCallbacksAtTheStreamRate();
    void endsWhenTheCallbackCompletes();
    void refusesInputStreams();

private:
    int findDevice() const;
};

void TestSilentOutput::initTestCase()
{
    SilentOutput::install();
    QCOMPARE(AudioSystem::initialise(), kAudioNoError);
}

void TestSilentOutput::cleanupTestCase()
{
    AudioSystem::terminate();
}

// Searches linearly by name and returns kAudioNoDevice when the silent device is missing.
int TestSilentOutput::findDevice() const
{
    AudioBackend& pa = AudioSystem::backend();
    for (int i = 0; i < pa.deviceCount(); ++i)
        if (pa.deviceInfo(i)->name == SilentOutput::deviceName())
            return i;
    return kAudioNoDevice;
}

void TestSilentOutput::isListedAsATwoChannelOutput()
{
    const int index = findDevice();
    QVERIFY(index != kAudioNoDevice);
    const AudioDeviceInfo info = *AudioSystem::backend().deviceInfo(index);
    QCOMPARE(info.maxOutputChannels, 2);
    QCOMPARE(info.maxInputChannels, 0);
    QCOMPARE(info.hostApiName, audioHostApiName());
    // No speaker word: the automatic speaker choice must never take it.
    for (const char* word : {"speaker", "headset", "headphones"})
        QVERIFY(!info.name.contains(word, Qt::CaseInsensitive));
}

void TestSilentOutput::pacesCallbacksAtTheStreamRate_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("frames");
    QTest::newRow("usb_32kHz_256") << 32000.0 << 256;
    QTest::newRow("bluetooth_16kHz_128") << 16000.0 << 128;
}

void TestSilentOutput::pacesCallbacksAtTheStreamRate()
{
    QFETCH(double, rate);
    QFETCH(int, frames);
    AudioBackend& pa = AudioSystem::backend();
    AudioStreamParameters out;
    out.device = findDevice();
    out.channelCount = 2;
    out.sampleFormat = AudioSampleFormat::Float32;
    Counter counter;
    AudioStreamHandle stream = kNoAudioStream;
    QCOMPARE(pa.openStream(&stream, nullptr, &out, rate, frames, kAudioClipOff, &countingCallback,
                           &counter),
             kAudioNoError);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(pa.startStream(stream), kAudioNoError);
    // The stream runs about 400 ms; the elapsed time is measured up to stopStream, so the rate
    // check uses the real time and not the nominal sleep.
    QThread::msleep(400);
    QCOMPARE(pa.stopStream(stream), kAudioNoError);
    const double seconds = clock.nsecsElapsed() / 1e9;
    QCOMPARE(pa.closeStream(stream), kAudioNoError);
    const int afterStop = counter.calls;
    QThread::msleep(30);
    // A count that is unchanged 30 ms after close shows that stopping really ends the callbacks.
    QCOMPARE(counter.calls.load(), afterStop); // no call once stopped

    // 125 batches a second at either rate; generous bounds for a loaded machine.
    const double expected = seconds * rate / frames;
    // Example: 0.4 s at 32000 Hz and 256 frames gives 0.4 * 32000 / 256 = 50 expected calls, so 30
    // to 53 calls pass.
    QVERIFY2(afterStop >= 0.6 * expected && afterStop <= expected + 3,
             qPrintable(QString("%1 calls, %2 expected").arg(afterStop).arg(expected)));
    QCOMPARE(counter.frames, (unsigned long)(frames));
    QVERIFY(counter.silentBuffer);
}

void TestSilentOutput::endsWhenTheCallbackCompletes()
{
    AudioBackend& pa = AudioSystem::backend();
    AudioStreamParameters out;
    out.device = findDevice();
    out.channelCount = 2;
    out.sampleFormat = AudioSampleFormat::Float32;
    Counter counter;
    counter.completeAfter = 3;
    AudioStreamHandle stream = kNoAudioStream;
    QCOMPARE(pa.openStream(&stream, nullptr, &out, 32000.0, 256, kAudioClipOff, &countingCallback,
                           &counter),
             kAudioNoError);
    QCOMPARE(pa.startStream(stream), kAudioNoError);
    // Polls for up to 1000 ms until the stream reports itself inactive once the callback has
    // returned kAudioComplete.
    QTRY_COMPARE_WITH_TIMEOUT(pa.isStreamActive(stream), 0, 1000);
    QThread::msleep(30);
    // After a further 30 ms the count is still 3, so no call follows the completing one.
    QCOMPARE(counter.calls.load(), 3);
    pa.stopStream(stream);
    QCOMPARE(pa.closeStream(stream), kAudioNoError);
}

void TestSilentOutput::refusesInputStreams()
{
    SilentOutput device;
    VirtualStreamConfig config;
    config.inputChannels = 2;
    config.outputChannels = 2;
    config.sampleRate = 32000.0;
    config.framesPerBuffer = 256;
    config.callback = &countingCallback;
    // The start is refused when input channels are requested, even with a valid callback.
    QVERIFY(!device.start(config));
    config.inputChannels = 0;
    config.callback = nullptr;
    // With no input but a null callback, the start is also refused.
    QVERIFY(!device.start(config));
}

QTEST_GUILESS_MAIN(TestSilentOutput)
#include "tst_silentoutput.moc"
