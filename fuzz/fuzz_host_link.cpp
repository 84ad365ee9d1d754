// libFuzzer target: arbitrary bytes as what a host window sends over the plug-in link, cut
// into frames as they arrive. Every frame length comes from the peer; cutting must never
// crash, loop without progress or allocate more than the bytes received.
// Seeds: fuzz/seeds/host_link/ (a message and an answer as the link encodes them).
#include "platform/HostLink.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray pending(reinterpret_cast<const char *>(data), qsizetype(size));
    bool broken = false;
    while (!broken) {
        const qsizetype before = pending.size();
        const std::optional<THostFrame> frame = kiv::TakeHostFrame(pending, broken);
        if (!frame)
            break;
        // A frame taken consumes bytes; otherwise the link would spin on the same input.
        if (pending.size() >= before)
            __builtin_trap();
    }
    return 0;
}
