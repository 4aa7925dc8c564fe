#pragma once

#include "cli/record.h"
#include "logfile/logreader.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringConverter>
#include <QStringView>

#include <array>
#include <atomic>

QT_BEGIN_NAMESPACE
class QIODevice;
QT_END_NAMESPACE

namespace veltrasat {

enum class RecordFormat {
    Csv,       // RFC 4180: a header row, CRLF line ends, fields quoted where needed
    JsonLines, // one compact JSON object a line
};

// Turns records into the UTF-8 bytes of one format, appended to a buffer.
// Numbers always have a full stop as their decimal mark; an empty cell is an
// empty CSV field or a JSON null.
class RecordEncoder
{
public:
    explicit RecordEncoder(RecordFormat format) : m_format(format) {}

    // What comes before the first record: the CSV header row; nothing for
    // JSON Lines.
    void AppendHeader(QByteArray &out) const;
    void AppendRecord(const DecodedRecord &record, QByteArray &out);

private:
    void AppendCsv(const DecodedRecord &record, QByteArray &out);
    char *WriteCsvText(char *p, QStringView text);
    void AppendJson(const DecodedRecord &record, QByteArray &out);

    RecordFormat m_format;
    QStringEncoder m_utf8{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
    QString m_file;                                                // of the last CSV record
    QByteArray m_fileField;                                        // ... as its CSV field
    QJsonObject m_jsonKeys;                                        // every key, no value
    std::array<qsizetype, RecordColumns.size()> m_jsonPositions{}; // of each column's key
};

// Writes records to a device, through a buffer of fixed size; the header is
// written first. After a failed write nothing more is written.
class RecordWriter
{
public:
    RecordWriter(QIODevice &device, RecordFormat format);

    void Write(const DecodedRecord &record);
    // Writes what is buffered. False once any write has failed.
    bool Flush();
    bool Failed() const { return m_failed; }
    QString ErrorString() const; // of the failed write

private:
    static constexpr qsizetype FlushBytes = 64 * 1024;

    QIODevice &m_device;
    RecordEncoder m_encoder;
    QByteArray m_buffer;
    std::atomic<bool> m_failed = false; // also read by the thread that reads a log
    QString m_errorString;
};

// Decodes every entry of the log read from `log` (named `file` in the
// records) and writes its record. Stops reading when the writer fails.
LogStreamResult WriteLogRecords(QIODevice &log, QStringView file, RecordWriter &writer);

} // namespace veltrasat
