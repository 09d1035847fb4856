#pragma once
// Reads a spreadsheet's CSV export: UTF-8 (with or without a byte-order mark) or Windows
// code page 949, RFC 4180 quoting, each record with the line of the file it starts on.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

enum class CsvEncoding { Detect, Utf8, Cp949 };

struct CsvRecord
{
    qint64 line = 0; // 1-based line of the file where the record starts
    QStringList fields;
};

struct CsvProblem
{
    qint64 line = 0; // 0: the file as a whole
    QString reason;
};

struct CsvDocument
{
    CsvEncoding encoding = CsvEncoding::Utf8; // what the file was read as
    QList<CsvRecord> records;                 // the header first; empty records left out
    QList<CsvProblem> problems;               // not empty: the file could not be read
};

// Detect: valid UTF-8 is UTF-8, anything else must be code page 949.
CsvDocument readCsv(const QByteArray& bytes, CsvEncoding encoding = CsvEncoding::Detect);

QString csvEncodingName(CsvEncoding encoding);

} // namespace velmora
