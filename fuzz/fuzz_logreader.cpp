// Feeds arbitrary bytes to the whole log reader, which reads on the calling
// thread and scans on a worker: it must keep and count exactly the entries
// that the item parser finds on one thread, decoded each by itself. Slower
// per input than the parser target, since every input starts a thread.

#include "fuzz/logfuzzchecks.h"

#include <QBuffer>
#include <QStringDecoder>

using namespace veltrasat;
using namespace veltrasat::fuzz;

namespace {

// As many entries as the window keeps.
constexpr qsizetype Keep = 1000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView input(data, qsizetype(size));
    const Items entries = EntriesAmong(
        Parse(input, LogItemParser::Items::All, CutsOf(data, size).split, qsizetype(size)));

    QByteArray bytes = input.toByteArray();
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    const LogReadResult result = ReadLogEntries(device, Keep);
    Check(result.errorString.isEmpty() && !result.cancelled, "read failed");
    Check(result.entryCount == entries.size(), "entry count differs");
    QStringDecoder decoder(QStringDecoder::System, QStringConverter::Flag::Stateless);
    Check(result.entries.size() == std::min(entries.size(), Keep), "kept entries differ");
    for (qsizetype i = 0; i < result.entries.size(); ++i) {
        const QString text = decoder.decode(entries[i].first);
        Check(result.entries[i] == text, "entry text differs");
        Check(!entries[i].second || text.size() > 12, "overlong entry could have a shape");
    }
    return 0;
}
