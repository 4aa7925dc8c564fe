#pragma once

// The baseline the log benchmarks measure against: the file read in plain
// chunks, as fast as the device gives them, with nothing done to the bytes.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>

namespace veltrasat::bench {

inline constexpr qint64 PlainChunkBytes = 1024 * 1024;

inline void OpenForReading(QFile &file)
{
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot open the benchmark file %s", qPrintable(file.fileName()));
}

// Reads the file in plain chunks, handing each to `onChunk`.
template <typename OnChunk> qint64 ReadChunks(const QString &path, OnChunk onChunk)
{
    QFile file(path);
    OpenForReading(file);
    QByteArray buffer(PlainChunkBytes, Qt::Uninitialized);
    qint64 total = 0;
    for (qint64 count; (count = file.read(buffer.data(), buffer.size())) > 0;) {
        onChunk(buffer.constData(), count);
        total += count;
    }
    benchmark::DoNotOptimize(buffer.data());
    return total;
}

inline qint64 PlainRead(const QString &path)
{
    return ReadChunks(path, [](const char *, qint64) {});
}

} // namespace veltrasat::bench
