// Writes a simulated beacon recording as a 16-bit WAV file and prints what
// was sent, one transmission a line.

#include "cwsim/beaconsim.h"
#include "cwsim/soundfile.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace veltrasat;

// Exits with 1 when the output path is missing, a range is refused or the write fails, in each
// case before a transmission is printed.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Simulated beacon recordings"_s);
    parser.addHelpOption();
    parser.addPositionalArgument(u"output"_s, u"The WAV file to write"_s);
    // The defaults are parsed like typed values, so they have to be valid text. They replace those
    // of BeaconSimOptions, and the SNR differs: 0 dB here, 10 there.
    const QCommandLineOption snr(u"snr"_s, u"SNR in 2500 Hz, dB"_s, u"dB"_s, u"0"_s);
    const QCommandLineOption wpm(u"wpm"_s, u"Speed"_s, u"wpm"_s, u"20"_s);
    const QCommandLineOption rate(u"rate"_s, u"Sample rate"_s, u"Hz"_s, u"8000"_s);
    const QCommandLineOption seed(u"seed"_s, u"Random seed"_s, u"n"_s, u"1"_s);
    const QCommandLineOption count(u"transmissions"_s, u"Transmissions"_s, u"n"_s, u"1"_s);
    const QCommandLineOption pause(
        u"pause"_s, u"Seconds from one transmission to the next, as min,max"_s, u"s"_s, u"2,6"_s);
    const QCommandLineOption drift(u"drift"_s, u"Doppler drift"_s);
    const QCommandLineOption fade(u"fade"_s, u"Fading depth"_s, u"dB"_s, u"0"_s);
    const QCommandLineOption fadePeriod(
        u"fade-period"_s, u"Seconds from one null to the next, as min,max"_s, u"s"_s, u"3,12"_s);
    const QCommandLineOption other(u"other"_s, u"Another station nearby"_s);
    const QCommandLineOption otherOffset(u"other-offset"_s,
                                         u"Hz from the beacon to the other station, as min,max"_s,
                                         u"Hz"_s, u"80,400"_s);
    const QCommandLineOption carrier(u"carrier"_s, u"A steady carrier, no beacon"_s);
    const QCommandLineOption birdie(
        u"birdie"_s, u"A steady carrier beside the beacon, dB over it"_s, u"dB"_s, u"0"_s);
    const QCommandLineOption noBeacon(u"no-beacon"_s, u"No beacon"_s);
    const QCommandLineOption seconds(u"seconds"_s, u"Length at least"_s, u"s"_s, u"0"_s);
    const QCommandLineOption gaps(
        u"gaps"_s, u"Gaps between letters and between words, in units, as letter,word"_s,
        u"units"_s, u"3,7"_s);
    parser.addOptions({snr, wpm, rate, seed, count, pause, drift, fade, fadePeriod, other,
                       otherOffset, carrier, birdie, noBeacon, seconds, gaps});
    // Ends the program itself on --help or an unknown option.
    parser.process(app);
    // showHelp ends the program with the given code, so from here on there is exactly one path.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(1);

    // Jitter, mark weight, lead, trail, chance of change and steepest drift have no option here
    // and keep their defaults.
    BeaconSimOptions options;
    options.snrDb = parser.value(snr).toDouble();
    options.wpm = parser.value(wpm).toDouble();
    options.sampleRate = parser.value(rate).toInt();
    options.seed = parser.value(seed).toULongLong();
    options.transmissions = parser.value(count).toInt();
    options.drift = parser.isSet(drift);
    options.fadeDb = parser.value(fade).toDouble();
    // The chain stops at the first range refused, which ParseRangeOption has already reported. One
    // number sets both ends, so --pause 4 pauses 4 s each time. Gaps go through the same check, so
    // the word gap is at least the letter gap, which Key needs when it subtracts one from the
    // other: 5,12 leaves 7 units for a blank.
    if (!ParseRangeOption("fade-period", "seconds", parser.value(fadePeriod).toStdString(),
                          options.fadeMinPeriod, options.fadeMaxPeriod) ||
        !ParseRangeOption("pause", "seconds", parser.value(pause).toStdString(),
                          options.pauseMinSeconds, options.pauseMaxSeconds) ||
        !ParseRangeOption("other-offset", "Hz", parser.value(otherOffset).toStdString(),
                          options.otherMinHz, options.otherMaxHz) ||
        !ParseRangeOption("gaps", "units", parser.value(gaps).toStdString(), options.letterGapUnits,
                          options.wordGapUnits))
        return 1;
    options.otherStation = parser.isSet(other);
    // SimulateBeacon lets the carrier win over the beacon, so --carrier works with or without
    // --no-beacon.
    options.carrier = parser.isSet(carrier);
    options.birdieDb = parser.value(birdie).toDouble();
    options.beacon = !parser.isSet(noBeacon);
    options.minSeconds = parser.value(seconds).toDouble();
    const SimulatedRecording recording = SimulateBeacon(options);

    const QString path = parser.positionalArguments().front();
    if (!WriteRecording(path, recording)) {
        // libsndfile keeps the error of a failed open outside any handle; a null pointer asks for
        // it.
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), sf_strerror(nullptr));
        return 1;
    }
    // Empty for a carrier or without a beacon, so nothing is printed then.
    for (const std::string &line : recording.transmissions)
        std::printf("%s\n", line.c_str());
    return 0;
}
