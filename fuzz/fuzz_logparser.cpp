// Feeds arbitrary bytes to the log item parser, on one thread: the items must
// not depend on how the bytes are cut into chunks, and the entries-only mode
// must give exactly the entries among all items. The vector delimiter scan
// must find what the portable one finds, and the AVX2 skip over non-entries
// what the 16-byte one finds. The fast target: run it for volume.

#include "fuzz/logfuzzchecks.h"

using namespace veltrasat;
using namespace veltrasat::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView input(data, qsizetype(size));
    const qsizetype whole = input.size();
    const Cuts cuts = CutsOf(data, size);

    CheckDelimiterFinder(input);
    CheckSkipNonEntries(input);
    const Items all = Parse(input, LogItemParser::Items::All, whole, 1);
    Check(Parse(input, LogItemParser::Items::All, cuts.split, whole) == all, "two chunks differ");
    Check(Parse(input, LogItemParser::Items::All, 0, cuts.small) == all, "small chunks differ");

    const Items entries = EntriesAmong(all);
    constexpr auto EntriesOnly = LogItemParser::Items::EntriesOnly;
    Check(Parse(input, EntriesOnly, whole, 1) == entries, "entries only differs");
    Check(Parse(input, EntriesOnly, cuts.split, whole) == entries,
          "entries only, two chunks differ");
    Check(Parse(input, EntriesOnly, 0, cuts.small) == entries, "entries only, small chunks differ");
    return 0;
}
