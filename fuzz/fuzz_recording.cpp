// Feeds arbitrary bytes through libsndfile's virtual I/O into the beacon
// decoder: whatever the bytes claim to be, the result is an error or parts,
// never a crash, and the decoding stops after a few blocks.

#include "cw/recording.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    int blocks = 0;
    const veltrasat::RecordingResult result =
        veltrasat::DecodeRecording(buffer, [&blocks](double share) {
            if (share < 0 || share > 1)
                std::abort();
            return ++blocks < 40;
        });
    if (!result.error.isEmpty() && !result.parts.empty())
        std::abort();
    return 0;
}
