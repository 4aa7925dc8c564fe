/*
 * Turns the arguments into a CommandLine without printing or exiting: faults, help and version
 * come back as an exit code with text, anything else as at most one file name.
 */
#include "app/commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace veltrasat {

CommandLine ParseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate(
        "CommandLine", "Decodes the CW telemetry beacon of Veltrasat."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(
        u"FILE"_s,
        QCoreApplication::translate("CommandLine",
                                    "A log to load at start, as if chosen with File, Open, or "
                                    "a recording to decode, as if chosen with File, Open "
                                    "Recording…."),
        u"[FILE]"_s);

    CommandLine result;
    const auto fail = [&](const QString &fault) {
        result.exitCode = 1;
        result.output = fault + u'\n' + parser.helpText();
        return result;
    };
    // parse() only reports a fault, where process() would end the program itself. An unknown
    // option gives code 1 even beside --help.
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    // addHelpOption() also declares --help-all but returns only the --help option, so the other is
    // looked up by name.
    if (parser.isSet(help) || parser.isSet(u"help-all"_s)) {
        result.exitCode = 0;
        result.output = parser.helpText();
        return result;
    }
    if (parser.isSet(version)) {
        result.exitCode = 0;
        result.output = QCoreApplication::applicationName() + u' ' +
                        QCoreApplication::applicationVersion() + u'\n';
        return result;
    }
    const QStringList positional = parser.positionalArguments();
    // The program's name is not counted: `veltrasat a b` leaves two and fails, `veltrasat` alone
    // leaves none.
    if (positional.size() > 1)
        return fail(QCoreApplication::translate("CommandLine", "Name at most one log."));
    if (!positional.isEmpty())
        result.file = positional.first();
    return result;
}

} // namespace veltrasat
