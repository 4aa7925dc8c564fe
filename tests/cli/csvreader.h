#pragma once

// A small RFC 4180 reader for the tests: records end with CRLF, fields
// may be quoted, quotation marks inside doubled.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace veltrasat::test {

// The records of `csv` (UTF-8), or nullopt when it breaks the format: a bare
// CR or LF, a quotation mark inside an unquoted field, text after a closing
// mark, an unclosed quote, or a last record without its CRLF.
inline std::optional<QList<QStringList>> ParseCsv(const QByteArray &csv)
{
    const QString text = QString::fromUtf8(csv);
    QList<QStringList> records;
    QStringList record;
    QString field;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        if (text[i] == u'"') {
            ++i;
            for (;;) {
                if (i >= n)
                    return std::nullopt; // unclosed
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
        } else {
            while (i < n && text[i] != u',' && text[i] != u'\r' && text[i] != u'\n') {
                if (text[i] == u'"')
                    return std::nullopt;
                field += text[i++];
            }
        }
        if (i >= n)
            return std::nullopt; // no CRLF after the last record
        if (text[i] == u',') {
            record.append(std::exchange(field, QString()));
            ++i;
            continue;
        }
        if (text[i] != u'\r' || i + 1 >= n || text[i + 1] != u'\n')
            return std::nullopt;
        record.append(std::exchange(field, QString()));
        records.append(std::exchange(record, QStringList()));
        i += 2;
    }
    return records;
}

} // namespace veltrasat::test
