/*
 * Reads a two-channel sound file batch by batch through libsndfile, and writes recordings as
 * two-channel 16-bit PCM WAV. Reading keeps its own frame position, seeks to it before each batch
 * and splits the interleaved frames into one array per channel. A short or failed read sets the
 * ended flag, so a caller reading to the end stops. Writing goes to a ".part" file beside the
 * target, which is renamed only after every sample is written and the close succeeds. With
 * pending, the finished file waits under the pending name until completePendingWrite.
 * settlePendingWrites decides at start-up what happens to files left under such names.
 */
#include "probe/audiofile.h"

#include "platform/privatefiles/privatefiles.h"

#include <sndfile.h>

#include <cstdio>
#include <filesystem>
#include <iostream>

namespace {
constexpr int kRecordingFormat = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
// A recording is written under its name and this suffix, and renamed once complete.
constexpr const char* kPartialSuffix = ".part";
}

AudioFile::AudioFile(const std::string& path)
    : path(path)
{
}

AudioFile::~AudioFile()
{
    if (handle)
        sf_close(handle);
}

bool AudioFile::open()
{
    // Opening an open file again leaves its position and ended flag as they are and still answers
    // true.
    if (handle) {
        std::cout << "File is already open" << std::endl;
        return true;
    }
    SF_INFO info{};
    // In read mode libsndfile expects info.format to be zero except for raw files, hence the
    // zero-initialised struct. With a null handle, sf_strerror reports the error of the last
    // failed open.
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        std::cerr << "Failed to open file '" << path << "'\nReason: " << sf_strerror(nullptr)
                  << std::endl;
        return false;
    }
    if (info.channels != 2) {
        std::cerr << "Failed to open file '" << path << "'\nReason: " << info.channels
                  << " channels; a recording holds exactly 2 (I and Q)" << std::endl;
        sf_close(file);
        return false;
    }
    handle = file;
    frames = info.frames;
    channels = static_cast<uint8_t>(info.channels);
    sampleRate = info.samplerate;
    position = 0;
    ended = false;
    return true;
}

std::vector<std::vector<int16_t>> AudioFile::read(unsigned n, bool* endOfFile)
{
    std::vector<std::vector<int16_t>> out;
    readInto(n, out, endOfFile);
    return out;
}

bool AudioFile::readInto(unsigned n, std::vector<std::vector<int16_t>>& out, bool* endOfFile)
{
    // Asking for zero frames reads nothing, leaves the ended flag and endOfFile untouched, and
    // answers true. Before open, channels is 0, so out becomes empty and the answer is still true.
    if (n == 0 || channels == 0) {
        out.assign(channels, std::vector<int16_t>());
        return true;
    }
    if (!handle) {
        std::cerr << "Cannot read from a file that is not open" << std::endl;
        out.clear();
        return false;
    }
    // The read position is this object's own count, and each batch seeks to it first, so nothing
    // relies on where the libsndfile cursor was left between calls.
    if (sf_seek(handle, position, SEEK_SET) == -1) {
        std::cerr << "Failed to seek" << std::endl;
        out.clear();
        ended = true;
        if (endOfFile)
            *endOfFile = true;
        return false;
    }
    // Zero-filling before the read leaves zeros in frames a short read does not reach. For n = 4
    // and got = 3, the last frame of every channel is 0. assign reuses the buffer's capacity once
    // it is large enough.
    interleaved.assign(std::size_t(n) * channels, 0);
    const sf_count_t got = sf_readf_short(handle, interleaved.data(), n);
    position += got;
    // A short read before the frame count the header promised means the data ran out
    // (a truncated file or a read error); ending here keeps a read-to-end loop finite.
    if (got < sf_count_t(n) || position >= frames)
        ended = true;
    if (endOfFile)
        *endOfFile = ended;

    out.resize(channels);
    for (unsigned k = 0; k < channels; ++k)
        out[k].resize(n);
    // Frame f of channel k sits at f * channels + k. With two channels, frame 3's second-channel
    // sample is at index 7.
    for (unsigned f = 0; f < n; ++f)
        for (unsigned k = 0; k < channels; ++k)
            out[k][f] = interleaved[std::size_t(f) * channels + k];
    return true;
}

float AudioFile::getProgress() const
{
    // A 1000-frame file with 250 frames read reports 0.25. A file with no frames, or one that has
    // ended early, reports 1.
    if (ended || frames <= 0 || position >= frames)
        return 1.0f;
    return float(position) / float(frames);
}

std::string AudioFile::getFilePath() const
{
    return path;
}

int AudioFile::getSampleRate() const
{
    return sampleRate;
}

bool AudioFile::writeWav(const std::string& path,
                         const std::vector<std::vector<int16_t>>& channelData, int sampleRate,
                         const std::string& album, const std::string& artist,
                         const std::string& date, bool pending)
{
    // Frames are built by pairing samples at the same index, so both channels must be equal in
    // length.
    if (channelData.size() != 2 || channelData[0].size() != channelData[1].size()
        || sampleRate <= 0) {
        std::cerr << "Error: Not able to create file named '" << path
                  << "'\nReason: a recording needs two channels of equal length and a"
                     " positive sample rate"
                  << std::endl;
        return false;
    }
    // Written beside the target and renamed over it once complete, so a failed write never
    // destroys a recording already stored under that name.
    const std::string destination = pending ? pendingPath(path) : path;
    const std::string partial = destination + kPartialSuffix;
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 2;
    info.format = kRecordingFormat;
    // A recording names the patient: owner-only from the moment it exists.
    const bool prepared = preparePrivateFile(QString::fromStdString(partial));
    // When the private file cannot be prepared, sf_open is not attempted and the error path below
    // reports that cause instead of a libsndfile message.
    SNDFILE* file = prepared ? sf_open(partial.c_str(), SFM_WRITE, &info) : nullptr;
    if (!file) {
        std::cerr << "Error: Not able to create file named '" << path << "'\nReason: "
                  << (prepared ? sf_strerror(nullptr) : "the file cannot be created for its owner only")
                  << std::endl;
        // The open may have made the file before its header failed (a full disk).
        std::remove(partial.c_str());
        return false;
    }
    sf_set_string(file, SF_STR_TITLE, "Doppler Probe signal");
    sf_set_string(file, SF_STR_SOFTWARE, "NOLU");
    sf_set_string(file, SF_STR_ARTIST, artist.c_str());
    sf_set_string(file, SF_STR_DATE, date.c_str());
    sf_set_string(file, SF_STR_ALBUM, album.c_str());
    // The track-number string holds the path as the caller gave it, not the pending name the file
    // is renamed to.
    sf_set_string(file, SF_STR_TRACKNUMBER, path.c_str());

    const std::vector<int16_t>& first = channelData[0];
    const std::vector<int16_t>& second = channelData[1];
    std::vector<int16_t> samples;
    // Samples are interleaved frame by frame, first channel then second. sf_write_short counts
    // shorts, not frames, so the written count is compared with the size of the interleaved array.
    samples.reserve(first.size() * 2);
    for (std::size_t i = 0; i < first.size(); ++i) {
        samples.push_back(first[i]);
        samples.push_back(second[i]);
    }
    const sf_count_t written = sf_write_short(file, samples.data(), sf_count_t(samples.size()));
    std::string failure;
    if (written != sf_count_t(samples.size()))
        failure = sf_strerror(file);
    // The header sizes are written on close; a failed close leaves a broken file.
    const int closed = sf_close(file);
    // A close error is recorded only when the write itself succeeded, so the first failure is the
    // one reported.
    if (failure.empty() && closed != 0)
        failure = sf_error_number(closed);
    std::error_code renamed;
    if (failure.empty()) {
        std::filesystem::rename(partial, destination, renamed);
        if (renamed)
            failure = renamed.message();
    }
    if (!failure.empty()) {
        std::cerr << "Error: Not able to write file named '" << path << "'\nReason: " << failure
                  << std::endl;
        // On any failure the partial file is removed, while the file already at the destination is
        // untouched because the rename never happened.
        std::remove(partial.c_str());
        return false;
    }
    return true;
}

std::string AudioFile::pendingPath(const std::string& path)
{
    // For "a.wav" the pending name is "a.wav.part", and writeWav's partial file for it becomes
    // "a.wav.part.part". settlePendingWrites treats that double suffix as a write cut short.
    return path + kPartialSuffix;
}

bool AudioFile::completePendingWrite(const std::string& path)
{
    std::error_code error;
    // std::filesystem::rename replaces an existing file at the target, so any older recording of
    // that name is overwritten here.
    std::filesystem::rename(pendingPath(path), path, error);
    if (error)
        std::cerr << "Error: Not able to complete the recording '" << path
                  << "'\nReason: " << error.message() << std::endl;
    return !error;
}

AudioFile::SettledWrites AudioFile::settlePendingWrites(
    const std::string& folder,
    const std::function<std::optional<bool>(const std::string& name)>& stored)
{
    namespace fs = std::filesystem;
    const auto endsWith = [](const std::string& text, const std::string& end) {
        // The match must be strictly longer than the suffix, so a file named only ".part" is
        // skipped and the stripped target is never empty.
        return text.size() > end.size()
            && text.compare(text.size() - end.size(), end.size(), end) == 0;
    };
    const std::string suffix = kPartialSuffix;
    SettledWrites settled;
    std::error_code error;
    // An error opening or advancing the directory ends the loop quietly, leaving whatever counts
    // were reached, or zero.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code ignored;
        if (!endsWith(name, suffix) || !it->is_regular_file(ignored))
            continue;
        std::string target = name.substr(0, name.size() - suffix.size());
        // For "a.wav.part.part", the target is first "a.wav.part", so the file is marked cut
        // short, then stripped to "a.wav" and removed without asking stored. For "a.wav.part",
        // stored is asked about "a.wav".
        const bool cutShort = endsWith(target, suffix);
        while (endsWith(target, suffix))
            target.resize(target.size() - suffix.size());
        // Names such as "notes.txt.part" do not end in ".wav" once stripped and are left alone.
        if (!endsWith(target, ".wav"))
            continue;
        const std::optional<bool> rowed = cutShort ? std::optional<bool>(false) : stored(target);
        if (!rowed)
            continue;
        if (*rowed) {
            // A rename or removal that fails is not counted, and the file stays for a later start.
            fs::rename(it->path(), fs::path(folder) / target, ignored);
            if (!ignored)
                ++settled.completed;
        } else if (fs::remove(it->path(), ignored)) {
            ++settled.removed;
        }
    }
    return settled;
}
