#include "cli/recordwriter.h"

#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>

#include <array>
#include <charconv>
#include <cstdlib>

namespace veltrasat {

namespace {

using Kind = RecordCell::Kind;

void Append(QByteArray &out, std::string_view text)
{
    out.append(text.data(), qsizetype(text.size()));
}

template <typename Number> void AppendNumber(QByteArray &out, Number value)
{
    // to_chars: shortest form, never the locale's.
    std::array<char, 32> digits;
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    out.append(digits.data(), end - digits.data());
}

// scaled / 10^decimals with exactly `decimals` decimals: 313, 2 is "3.13".
void AppendFixed(QByteArray &out, qint64 scaled, int decimals)
{
    std::array<char, 32> digits;
    char *end =
        std::to_chars(digits.data(), digits.data() + digits.size(), scaled < 0 ? -scaled : scaled)
            .ptr;
    qsizetype count = end - digits.data();
    if (scaled < 0)
        out.append('-');
    if (count <= decimals) { // leading zeros: 5, 2 is "0.05"
        out.append('0');
        out.append('.');
        out.append(QByteArray(decimals - count, '0'));
        out.append(digits.data(), count);
        return;
    }
    out.append(digits.data(), count - decimals);
    if (decimals > 0) {
        out.append('.');
        out.append(digits.data() + count - decimals, decimals);
    }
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
    const RecordCells cells = CellsOf(record);
    if (m_format == RecordFormat::Csv)
        AppendCsv(cells, out);
    else
        AppendJson(cells, out);
}

void RecordEncoder::AppendCsv(const RecordCells &cells, QByteArray &out)
{
    bool first = true;
    for (const RecordCell &cell : cells) {
        if (!first)
            out.append(',');
        first = false;
        switch (cell.kind) {
        case Kind::Empty:
            break;
        case Kind::Bool:
            Append(out, cell.integer != 0 ? "true" : "false");
            break;
        case Kind::Integer:
            AppendNumber(out, cell.integer);
            break;
        case Kind::Fixed:
            AppendFixed(out, cell.integer, cell.decimals);
            break;
        case Kind::Real:
            AppendNumber(out, cell.real);
            break;
        case Kind::Text:
            AppendCsvText(cell.text, out);
            break;
        }
    }
    out.append("\r\n");
}

// A field that holds a comma, a quotation mark or a line end is quoted, its
// quotation marks doubled.
void RecordEncoder::AppendCsvText(QStringView text, QByteArray &out)
{
    const qsizetype start = out.size();
    out.resize(start + m_utf8.requiredSpace(text.size()));
    char *const end = m_utf8.appendToBuffer(out.data() + start, text);
    out.resize(end - out.constData());
    const QByteArrayView bytes = QByteArrayView(out).sliced(start);
    const bool quote = std::any_of(bytes.begin(), bytes.end(), [](char c) {
        return c == ',' || c == '"' || c == '\r' || c == '\n';
    });
    if (!quote)
        return;
    QByteArray quoted = bytes.toByteArray();
    quoted.replace('"', "\"\"");
    out.truncate(start);
    out.append('"');
    out.append(quoted);
    out.append('"');
}

void RecordEncoder::AppendJson(const RecordCells &cells, QByteArray &out) const
{
    QJsonObject object;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::string_view name = RecordColumns[i];
        object.insert(QLatin1StringView(name.data(), qsizetype(name.size())),
                      JsonValueOf(cells[i]));
    }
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
