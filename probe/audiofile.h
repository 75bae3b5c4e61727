#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

typedef struct sf_private_tag SNDFILE;

/// One sound file read batch by batch through libsndfile, and the writer of the recording
/// format: two-channel 16-bit PCM WAV, channel 1 the forward channel, with six INFO strings.
/// Used by one thread at a time: the GUI thread, or the audio output thread for the file
/// being played (under the audio manager's queue mutex).
class AudioFile
{
public:
    explicit AudioFile(const std::string& path);
    ~AudioFile();
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;

    /// Opens the file for reading; only two-channel files are accepted, because the
    /// per-batch processing works on exactly one I and one Q array.
    bool open();

    /// The next `frames` frames, one array per channel, each `frames` long (zeros past the
    /// end). No channel arrays when the file is not open or the read failed; a failed or
    /// short read ends the file, so a caller reading to the end always stops.
    std::vector<std::vector<int16_t>> read(unsigned frames, bool* endOfFile);
    /// As read, into out, reusing its storage (no allocation once out has the shape); false
    /// where read answers no channel arrays.
    bool readInto(unsigned frames, std::vector<std::vector<int16_t>>& out, bool* endOfFile);

    /// Fraction read, 0 to 1 (1 for an empty or ended file).
    float getProgress() const;
    std::string getFilePath() const;
    int getSampleRate() const;

    /// Writes a recording, replacing a file of that name only once the new one is complete;
    /// answers false, leaving no partial file and any earlier file as it was, when the file
    /// cannot be created, the two channels differ in length, or not every sample reached the disk.
    /// `pending`: the complete file is left at pendingPath(path) for completePendingWrite.
    static bool writeWav(const std::string& path, const std::vector<std::vector<int16_t>>& channels,
                         int sampleRate, const std::string& album, const std::string& artist,
                         const std::string& date, bool pending = false);

    /// Where a recording is written until the row that names it is committed: `path` with
    /// ".part" added. A file there is always complete (writeWav renames onto it).
    static std::string pendingPath(const std::string& path);
    /// Gives the pending recording of `path` its own name, replacing a file of that name.
    static bool completePendingWrite(const std::string& path);

    struct SettledWrites {
        int completed = 0;
        int removed = 0;
    };
    /// What a new start does in the recordings `folder` with what an ended program left: a
    /// pending recording ("<name>.wav.part") is completed when `stored` says a row names
    /// "<name>.wav", removed when it says none does, and kept for a later start when it cannot
    /// tell (nullopt); partial writes ("*.wav.part.part") are removed. Other files stay.
    static SettledWrites
    settlePendingWrites(const std::string& folder,
                        const std::function<std::optional<bool>(const std::string& name)>& stored);

private:
    std::string path;
    SNDFILE* handle = nullptr;
    int64_t frames = 0;
    uint8_t channels = 0;
    int sampleRate = 0;
    int64_t position = 0;
    bool ended = false;
    std::vector<int16_t> interleaved;
};
