#include "cli/recordwriter.h"

#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

// The cell loop compiled into one function, without a call per cell.
#if defined(__GNUC__) || defined(__clang__)
#define VELTRASAT_FLATTEN [[gnu::flatten]]
#else
#define VELTRASAT_FLATTEN
#endif

namespace veltrasat {

namespace {

using Kind = RecordCell::Kind;

void Append(QByteArray &out, std::string_view text)
{
    out.append(text.data(), qsizetype(text.size()));
}

// Room for any cell but a text: a 64-bit integer, a fixed or the shortest
// double, with sign, mark and exponent.
constexpr qsizetype NumberRoom = 32;

template <typename Number> char *WriteNumber(char *p, Number value)
{
    // to_chars: the shortest form, never the locale's.
    return std::to_chars(p, p + NumberRoom, value).ptr;
}

// scaled / 10^decimals with exactly `decimals` decimals: 313, 2 is "3.13".
char *WriteFixed(char *p, qint64 scaled, int decimals)
{
    if (scaled < 0)
        *p++ = '-';
    std::array<char, NumberRoom> digits;
    const char *const end =
        std::to_chars(digits.data(), digits.data() + digits.size(), scaled < 0 ? -scaled : scaled)
            .ptr;
    const qsizetype count = end - digits.data();
    const qsizetype whole = count - decimals; // digits in front of the mark
    if (whole > 0)
        p = std::copy(digits.data(), digits.data() + whole, p);
    else
        *p++ = '0';
    if (decimals > 0) {
        *p++ = '.';
        for (qsizetype zeros = -std::min<qsizetype>(whole, 0); zeros > 0; --zeros)
            *p++ = '0'; // 5, 2 is "0.05"
        p = std::copy(end - std::min<qsizetype>(count, decimals), end, p);
    }
    return p;
}

constexpr qint64 PowerOfTen(int exponent)
{
    qint64 power = 1;
    while (exponent-- > 0)
        power *= 10;
    return power;
}

QJsonValue JsonValueOf(const RecordCell &cell)
{
    switch (cell.kind) {
    case Kind::Empty:
        break;
    case Kind::Bool:
        return cell.integer != 0;
    case Kind::Integer:
        return cell.integer;
    case Kind::Fixed:
        return double(cell.integer) / double(PowerOfTen(cell.decimals));
    case Kind::Real:
        return cell.real;
    case Kind::Text:
        return cell.text.toString();
    }
    return QJsonValue::Null;
}

} // namespace

void RecordEncoder::AppendHeader(QByteArray &out) const
{
    if (m_format != RecordFormat::Csv)
        return;
    for (std::size_t i = 0; i < RecordColumns.size(); ++i) {
        if (i > 0)
            out.append(',');
        Append(out, RecordColumns[i]);
    }
    out.append("\r\n");
}

void RecordEncoder::AppendRecord(const DecodedRecord &record, QByteArray &out)
{
    if (m_format == RecordFormat::Csv)
        AppendCsv(record, out);
    else
        AppendJson(record, out);
}

VELTRASAT_FLATTEN void RecordEncoder::AppendCsv(const DecodedRecord &record, QByteArray &out)
{
    // Written straight into room made once: every cell but the texts fits in
    // NumberRoom, a text in twice its UTF-8 bytes and its quotation marks.
    const auto textRoom = [this](QStringView text) {
        return 2 * m_utf8.requiredSpace(text.size()) + 2;
    };
    // The file's field is the same in all its records: made once.
    static_assert(RecordColumns[0] == "file");
    if (record.file != m_file) {
        m_file = record.file.toString();
        m_fileField.resize(textRoom(m_file));
        m_fileField.resize(WriteCsvText(m_fileField.data(), m_file) - m_fileField.constData());
    }
    const qsizetype start = out.size();
    out.resize(start + qsizetype(RecordColumns.size()) * (NumberRoom + 1) + m_fileField.size() +
               textRoom(record.text) + 2);
    char *p = out.data() + start;
    std::size_t column = 0;
    ForEachCell(record, [&](const RecordCell &cell) {
        if (column++ == 0) {
            p = std::copy(m_fileField.cbegin(), m_fileField.cend(), p);
            return;
        }
        *p++ = ',';
        switch (cell.kind) {
        case Kind::Empty:
            break;
        case Kind::Bool:
            p = cell.integer != 0 ? std::copy_n("true", 4, p) : std::copy_n("false", 5, p);
            break;
        case Kind::Integer:
            p = WriteNumber(p, cell.integer);
            break;
        case Kind::Fixed:
            p = WriteFixed(p, cell.integer, cell.decimals);
            break;
        case Kind::Real:
            p = WriteNumber(p, cell.real);
            break;
        case Kind::Text:
            p = WriteCsvText(p, cell.text);
            break;
        }
    });
    *p++ = '\r';
    *p++ = '\n';
    out.resize(p - out.constData());
}

// UTF-8. A field that holds a comma, a quotation mark or a line end is
// quoted, its quotation marks doubled.
char *RecordEncoder::WriteCsvText(char *p, QStringView text)
{
    bool plain = true; // ASCII, nothing to quote: copied as it is
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80 || u == ',' || u == '"' || u == '\r' || u == '\n') {
            plain = false;
            break;
        }
    }
    if (plain)
        return std::transform(text.begin(), text.end(), p,
                              [](QChar c) { return char(c.unicode()); });

    char *const begin = p;
    char *end = m_utf8.appendToBuffer(begin, text);
    const auto special = [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; };
    if (std::none_of(begin, end, special))
        return end;
    // Moved back to make room for the marks, then copied forward doubling them.
    const qsizetype length = end - begin;
    char *const source = begin + length + 2;
    std::memmove(source, begin, size_t(length));
    p = begin;
    *p++ = '"';
    for (const char *c = source; c != source + length; ++c) {
        if (*c == '"')
            *p++ = '"';
        *p++ = *c;
    }
    *p++ = '"';
    return p;
}

void RecordEncoder::AppendJson(const DecodedRecord &record, QByteArray &out)
{
    // Every record has every key. The object with them all is made once, and
    // each record fills a copy of it by position (a QJsonObject keeps its keys
    // sorted), rather than inserting 36 keys. A copy, not the same object
    // again: replaced strings would pile up inside it.
    if (m_jsonKeys.isEmpty()) {
        for (const std::string_view name : RecordColumns)
            m_jsonKeys.insert(QLatin1StringView(name.data(), qsizetype(name.size())), QJsonValue());
        const QStringList sorted = m_jsonKeys.keys();
        for (std::size_t i = 0; i < RecordColumns.size(); ++i) {
            const std::string_view name = RecordColumns[i];
            m_jsonPositions[i] =
                sorted.indexOf(QLatin1StringView(name.data(), qsizetype(name.size())));
        }
    }
    QJsonObject object = m_jsonKeys;
    const QJsonObject::iterator first = object.begin();
    std::size_t column = 0;
    ForEachCell(record, [&](const RecordCell &cell) {
        (first + m_jsonPositions[column++]).value() = JsonValueOf(cell);
    });
    out.append(QJsonDocument(object).toJson(QJsonDocument::Compact));
    out.append('\n');
}

RecordWriter::RecordWriter(QIODevice &device, RecordFormat format)
    : m_device(device), m_encoder(format)
{
    m_buffer.reserve(FlushBytes + 4096);
    m_encoder.AppendHeader(m_buffer);
}

void RecordWriter::Write(const DecodedRecord &record)
{
    if (m_failed)
        return;
    m_encoder.AppendRecord(record, m_buffer);
    if (m_buffer.size() >= FlushBytes)
        Flush();
}

bool RecordWriter::Flush()
{
    if (m_failed)
        return false;
    if (!m_buffer.isEmpty() && m_device.write(m_buffer) != m_buffer.size()) {
        m_errorString = m_device.errorString();
        m_failed = true;
    }
    m_buffer.resize(0); // keeps its memory
    return !m_failed;
}

QString RecordWriter::ErrorString() const
{
    return m_errorString;
}

LogStreamResult WriteLogRecords(QIODevice &log, QStringView file, RecordWriter &writer)
{
    return StreamLogEntries(
        log,
        [&](qint64 number, QStringView entry) {
            writer.Write(DecodeLogEntry(file, number, entry));
        },
        [&writer](qint64) { return !writer.Failed(); });
}

} // namespace veltrasat
