#pragma once

// The program's command line: `veltrasat [LOG]`, `--help`, `--version`.

#include <QString>
#include <QStringList>

#include <optional>

namespace veltrasat {

struct CommandLine
{
    // The log or recording to open at start; empty for none.
    QString file;
    // Set when the program is to end at once with this code, after writing
    // `output`: the help or version text (code 0, to the standard output) or
    // what is wrong with the arguments (code 1, to the standard error).
    std::optional<int> exitCode;
    QString output;
};

// Reads `arguments` (the program's name first). The application's name and
// version must be set: --help and --version show them.
CommandLine ParseCommandLine(const QStringList &arguments);

} // namespace veltrasat
