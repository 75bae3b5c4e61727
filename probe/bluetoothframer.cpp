#include "probe/bluetoothframer.h"

void BluetoothFramer::takeReplies(Result& result)
{
    int from = 0;
    for (;;) {
        const int open = m_buffer.indexOf(kReplyStart, from);
        if (open < 0)
            return;
        const int close = m_buffer.indexOf(kReplyEnd, open + 1);
        if (close < 0)
            return;
        const int length = close - open - 1;
        if (length > kMaxReply) {
            // Not a reply: its bytes stay for the split, which drops them as an oversize fragment.
            from = close + 1;
            continue;
        }
        result.replies.append(m_buffer.mid(open + 1, length));
        m_buffer.remove(open, length + 2);
        from = open;
    }
}
