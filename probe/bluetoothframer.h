#pragma once
// Splits the Bluetooth data-mode byte stream into command replies (between 0xFC and 0xFD) and
// two-channel 8-bit audio frames (separated by 0xFF), keeping unfinished fragments for the next read.
// Bounded: a reply of at most 598 bytes, an unfinished reply tail of at most 600 bytes, kept
// fragments of at most 32 bytes, at most 2000 buffered bytes after each read. GUI thread.

#include <QByteArray>
#include <QList>

#include <cstdint>

class BluetoothFramer {
public:
    static constexpr char kReplyStart = '\xFC';
    static constexpr char kReplyEnd = '\xFD';
    static constexpr char kFrameSeparator = '\xFF';
    static constexpr int kMaxReply = 598;
    static constexpr int kMaxReplyTail = 600;
    static constexpr int kMaxFragment = 32;
    static constexpr int kMaxBuffered = 2000;

    /// What one read produced besides the frames.
    struct Result {
        QList<QByteArray> replies;  // in arrival order, without markers
        int clearedBytes = 0;       // > 0: the buffer was cleared at that length
    };

    /// The 16-bit sample of one audio byte: (b - 121) * 273, clamped to the 16-bit range.
    static std::int16_t sampleOf(unsigned char byte)
    {
        const int v = (static_cast<int>(byte) - 121) * 273;
        return static_cast<std::int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
    }

    /// Appends chunk and takes out replies and frames of frameBytes bytes each; onFrame(bytes, n)
    /// is called once per whole frame, in order.
    template <typename OnFrame>
    Result feed(const QByteArray& chunk, int frameBytes, OnFrame&& onFrame);

    const QByteArray& buffered() const { return m_buffer; }

private:
    void takeReplies(Result& result);

    QByteArray m_buffer;
    QByteArray m_rebuilt;  // reused between reads
};

template <typename OnFrame>
BluetoothFramer::Result BluetoothFramer::feed(const QByteArray& chunk, int frameBytes,
                                              OnFrame&& onFrame)
{
    Result result;
    m_buffer.append(chunk);
    takeReplies(result);

    // An unfinished reply waits whole for its end marker; it does not go through the split.
    QByteArray tail;
    const int open = m_buffer.lastIndexOf(kReplyStart);
    if (open >= 0 && m_buffer.indexOf(kReplyEnd, open) < 0
        && m_buffer.size() - open <= kMaxReplyTail) {
        tail = m_buffer.mid(open);
        m_buffer.truncate(open);
    }

    m_rebuilt.clear();
    const char* data = m_buffer.constData();
    const int size = m_buffer.size();
    int start = 0;
    while (start <= size) {
        int end = m_buffer.indexOf(kFrameSeparator, start);
        if (end < 0)
            end = size;
        const int length = end - start;
        if (length == frameBytes && length > 0) {
            onFrame(data + start, length);
        } else if (length >= 1 && length <= kMaxFragment) {
            if (!m_rebuilt.isEmpty())
                m_rebuilt.append(kFrameSeparator);
            m_rebuilt.append(data + start, length);
        }
        start = end + 1;
    }
    m_buffer.swap(m_rebuilt);
    if (m_buffer.size() > kMaxBuffered) {
        result.clearedBytes = m_buffer.size();
        m_buffer.clear();
    }
    m_buffer.append(tail);
    return result;
}
