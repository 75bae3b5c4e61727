/*
 * Implements a virtual input device whose name, duplex setting, rate and socket path come from
 * StandInDevices::load(), which is reread on every call. start connects a Unix-domain stream
 * socket and hands the descriptor to a SocketRun. The SocketRun thread reads whole blocks of
 * interleaved 16-bit stereo, converts them to float when the stream is Float32, and calls the
 * stream callback once per block. The run ends when the peer closes, a read or poll fails, stop_
 * is set, or the callback answers anything but continue. Destroying a SocketRun sets stop_, joins
 * the thread and then closes the socket.
 */
#include "platform/audio/internal/simulatedprobeinput.h"

#include "platform/registry/standindevices.h"

#include <QFile>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

class SocketRun final : public VirtualAudioRun {
public:
    // One block is framesPerBuffer two-channel 16-bit frames; for example, 256 frames make a
    // 1024-byte read. floats_ stays empty unless the format is Float32, and run() uses that
    // emptiness to decide whether to convert.
    SocketRun(int fd, const VirtualStreamConfig& config)
        : fd_(fd), config_(config),
          bytes_(config.framesPerBuffer * 2 * sizeof(qint16)),
          raw_(config.framesPerBuffer * 2),
          floats_(config.sampleFormat == AudioSampleFormat::Float32 ? config.framesPerBuffer * 2 : 0),
          output_(config.outputChannels * config.framesPerBuffer * sizeof(float))
    {
        // The thread is started in the body, after every member it reads has been initialised.
        thread_ = std::thread([this] { run(); });
    }

    ~SocketRun() override
    {
        stop_ = true;
        // readBlock checks stop_ before each poll, and each poll waits at most 50 ms, so the join
        // waits for at most one poll timeout plus a callback still in progress.
        thread_.join();
        ::close(fd_);
    }

    bool isActive() const override { return active_; }

private:
    // Fills raw_ completely; false when the simulator went away or the run is stopped.
    bool readBlock()
    {
        auto* dest = reinterpret_cast<char*>(raw_.data());
        size_t got = 0;
        while (got < bytes_) {
            if (stop_)
                return false;
            pollfd p{fd_, POLLIN, 0};
            // The 50 ms timeout lets stop_ be rechecked even when the simulator sends nothing.
            const int ready = ::poll(&p, 1, 50);
            if (ready < 0)
                return false;
            if (ready == 0)
                continue;
            const ssize_t n = ::read(fd_, dest + got, bytes_ - got);
            // Zero means the peer closed the socket; a negative value is a read error. Either one
            // ends the run.
            if (n <= 0)
                return false;
            got += static_cast<size_t>(n);
        }
        return true;
    }

    void run()
    {
        while (readBlock()) {
            const void* input = raw_.data();
            if (!floats_.empty()) {
                // Scales each sample by 1/32768. For example, -32768 becomes -1.0 and 16384
                // becomes 0.5.
                for (size_t i = 0; i < raw_.size(); ++i)
                    floats_[i] = raw_[i] / 32768.0f;
                input = floats_.data();
            }
            // The output buffer is cleared for every block; whatever the callback writes into it
            // is thrown away.
            std::fill(output_.begin(), output_.end(), 0);
            const AudioStreamTimeInfo time;
            // A stream with no output channels has an empty output_, so the callback gets nullptr
            // for output. It also gets status flags of 0 and a default-constructed time info.
            const int answer = config_.callback(input, output_.empty() ? nullptr : output_.data(),
                                                config_.framesPerBuffer, &time, 0, config_.userData);
            if (answer != kAudioContinue)
                break;
        }
        // Set however the loop ended, so isActive reports a run that ended by itself.
        active_ = false;
    }

    const int fd_;
    const VirtualStreamConfig config_;
    const size_t bytes_;
    std::vector<qint16> raw_;
    std::vector<float> floats_;
    std::vector<char> output_;  // the output of a duplex stream goes nowhere
    std::atomic<bool> stop_{false};
    std::atomic<bool> active_{true};
    std::thread thread_;
};

}  // namespace

AudioDeviceInfo SimulatedProbeInput::info() const
{
    AudioDeviceInfo info;
    const StandInDevices devices = StandInDevices::load();
    info.name = devices.audioInputName;
    info.maxInputChannels = 2;
    // Output channels and output latency are offered only when the settings say the device is
    // duplex.
    info.maxOutputChannels = devices.audioDuplex ? 2 : 0;
    info.defaultLowInputLatency = 0.01;
    info.defaultLowOutputLatency = devices.audioDuplex ? 0.01 : 0.0;
    // A sample rate that is missing or not positive falls back to 32000 Hz.
    info.defaultSampleRate = devices.audioSampleRate > 0 ? devices.audioSampleRate : 32000.0;
    return info;
}

bool SimulatedProbeInput::present() const
{
    return !StandInDevices::load().audioInputName.isEmpty();
}

std::unique_ptr<VirtualAudioRun> SimulatedProbeInput::start(const VirtualStreamConfig& config)
{
    // Only two-channel input is accepted, because the socket carries interleaved stereo. A
    // zero-frame buffer would make every block empty.
    if (config.inputChannels != 2 || config.framesPerBuffer == 0)
        return nullptr;
    const QByteArray path = QFile::encodeName(StandInDevices::load().audioSocketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must be strictly shorter than sun_path, so that a zero byte from the {}
    // initialisation stays after it as the terminator.
    if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof(address.sun_path))
        return nullptr;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    // A failed connect, for example when the simulator is not listening, closes the new descriptor
    // before returning nullptr.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return nullptr;
    }
    // From here on the SocketRun owns fd and closes it in its destructor.
    return std::make_unique<SocketRun>(fd, config);
}
