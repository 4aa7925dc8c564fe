// The beacon decoder measured on simulated recordings: a grid of SNR x speed
// x impairment (clean, Doppler drift, fading, another station nearby, a
// steady carrier beside a drifting beacon, or another station that a drifting
// beacon passes) with character error rate and parts
// recovered exactly, next to Debian's morse2ascii on the same files; the
// same recordings written as WAV, FLAC, Vorbis, Opus or MP3 and decoded from
// the file; the false-alarm cases; the speed in multiples of real time on
// one core; the peak memory of a long recording.
// Too slow for CI: run by hand (see the README).

#include "cw/beacondecoder.h"
#include "cw/recording.h"
#include "cwsim/beaconsim.h"
#include "cwsim/soundfile.h"
#include "decoder/messageentry.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using namespace veltrasat;

namespace {

// Counts only the processor time of the calling thread, so waiting for morse2ascii, which runs as
// a process of its own, adds nothing. A single reading means little by itself; callers subtract
// one taken before the work from one taken after it.
double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Levenshtein distance with a single row of the table: after pass i, row[j] is the cost of turning
// the first i characters of `a` into the first j of `b`. For "AB" against "B" the row goes from 0
// 1 to 1 1 and then 2 1, so the distance is 1. If either text is empty the result is the length of
// the other.
int EditDistance(const QString &a, const QString &b)
{
    std::vector<int> row(size_t(b.size()) + 1);
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            // The cell is about to be overwritten, but the next column still needs the old value
            // as its diagonal neighbour.
            const int keep = row[size_t(j)];
            row[size_t(j)] = std::min({row[size_t(j)] + 1, row[size_t(j) - 1] + 1,
                                       diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = keep;
        }
    }
    return row.back();
}

// The sent text, the decoded text and the baseline's text all pass through here before they are
// compared, so line breaks, runs of blanks and letter case never count as errors.
QString Collapse(QString text)
{
    static const QRegularExpression blanks(u"\\s+"_s);
    return text.replace(blanks, u" "_s).trimmed().toUpper();
}

// Returns everything morse2ascii prints after its "decoded morse data:" heading, collapsed to one
// line. The result is a null string if the program does not start, runs for more than two minutes
// or never prints the heading.
QString Morse2Ascii(const QString &path)
{
    QProcess process;
    // With both channels merged, the heading is found whichever of them the program writes it to.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(u"morse2ascii"_s, {path});
    if (!process.waitForFinished(120000))
        return {};
    const QString out = QString::fromLatin1(process.readAllStandardOutput());
    const qsizetype at = out.indexOf(u"decoded morse data:"_s);
    // 19 is the length of the heading searched for above; the two must change together.
    return at < 0 ? QString() : Collapse(out.mid(at + 19));
}

// Sums over many recordings, filled by reference: the decoding functions add audio and processor
// time, Score adds the rest. Rates are worked out only when a row is printed, so a long recording
// weighs more in the error rate than a short one.
struct Tally
{
    double characters = 0;
    double errors = 0;
    int parts = 0;
    int recovered = 0;
    int wrong = 0; // parts reported that were not sent
    double baselineErrors = 0;
    int baselineRecovered = 0;
    double audioSeconds = 0;
    double cpuSeconds = 0;
    std::vector<double> latencies; // from a part's end to its report
};

// What one recording gave, in the same form whether it was decoded from memory or from a file, so
// that Score need not know which. parts and heardAt run in parallel: entry i of one belongs to
// entry i of the other.
struct Decoded
{
    std::vector<DecodedPart> parts;
    std::vector<double> heardAt; // seconds of audio fed when each part came
    QString text;
};

// A receiver listens on after a transmission: its recordings go on this long
// past the last element, so that a part comes from the searches made while
// it listens, not from the one at the end of the audio.
constexpr double LiveTrailSeconds = 12;

// A file is fed in large blocks and searched rarely; a live receiver feeds a
// tenth of a second at a time and searches at word ends too.
Decoded Decode(const SimulatedRecording &recording, bool live, Tally &tally)
{
    const double before = CpuSeconds();
    BeaconDecoderOptions options;
    if (live)
        options = {.updateSeconds = 2, .searchAtWordEnds = true};
    BeaconDecoder decoder(recording.sampleRate, options);
    // Live, at 8000 Hz, this is 800 samples. Otherwise 4096 samples are about half a second at
    // that rate.
    const size_t block = live ? size_t(recording.sampleRate / 10) : 4096;
    Decoded decoded;
    // Runs after every block, so a part is stamped with the audio position at the end of the block
    // that brought it out. Latencies are therefore no finer than one block, a tenth of a second
    // when live.
    const auto take = [&] {
        for (DecodedPart &part : decoder.TakeParts()) {
            decoded.parts.push_back(std::move(part));
            decoded.heardAt.push_back(decoder.Seconds());
        }
    };
    for (size_t at = 0; at < recording.samples.size(); at += block) {
        // The last block may be short: 10000 samples in blocks of 4096 are fed as 4096, 4096 and
        // 1808.
        decoder.Feed(std::span<const float>(recording.samples)
                         .subspan(at, std::min(block, recording.samples.size() - at)));
        take();
    }
    // Finishing can bring out further parts, so they have to be taken once more afterwards.
    decoder.Finish();
    take();
    tally.cpuSeconds += CpuSeconds() - before;
    tally.audioSeconds += double(recording.samples.size()) / recording.sampleRate;
    QStringList lines;
    // Joined with a blank, just as Score joins the sent transmissions, so the seams between
    // transmissions cost no errors.
    for (const DecodedTransmission &transmission : decoder.TakeTransmissions())
        lines.append(transmission.text);
    decoded.text = Collapse(lines.join(u' '));
    return decoded;
}

// A recording written to a file and decoded from it as the command line
// decodes it: read by libsndfile, at the file's own rate.
Decoded DecodeFile(const QString &path, Tally &tally)
{
    // The time taken here includes reading and decompressing the file, unlike in Decode, where the
    // samples are already in memory.
    const double before = CpuSeconds();
    const RecordingResult result = DecodeRecording(path);
    tally.cpuSeconds += CpuSeconds() - before;
    tally.audioSeconds += result.durationSeconds;
    Decoded decoded;
    decoded.parts = result.parts;
    // The parts arrive together once the whole file is decoded, so each gets the file's full
    // length as its time. The latencies Score derives from that are not printed, because main
    // refuses --codec together with --live.
    decoded.heardAt.assign(decoded.parts.size(), result.durationSeconds);
    decoded.text = Collapse(TranscriptLines(result).join(u' '));
    return decoded;
}

// Adds one recording to the tally: the edit distance over the whole text, then a one-to-one
// matching of sent parts with decoded ones. A null `baseline` means there is nothing to compare
// with and leaves the baseline sums alone.
void Score(const SimulatedRecording &recording, const Decoded &decoded, const QString &baseline,
           Tally &tally, bool verbose)
{
    QStringList sentLines;
    for (const std::string &line : recording.transmissions)
        sentLines.append(QString::fromStdString(line));
    const QString sent = Collapse(sentLines.join(u' '));
    tally.characters += double(sent.size());
    tally.errors += EditDistance(decoded.text, sent);
    // Marks decoded parts already credited to a sent one. If the same part is sent twice but
    // decoded once, it counts as recovered once; if it is sent once but decoded twice, the second
    // copy counts as wrong.
    std::vector<bool> used(decoded.parts.size(), false);
    for (const SimulatedPart &part : recording.parts) {
        ++tally.parts;
        // Both sides are normalised before they are compared, so a part counts as recovered even
        // if it was decoded in a different but equivalent spelling.
        const QString digits = NormaliseCutNumbers(QString::fromStdString(part.text));
        for (size_t i = 0; i < decoded.parts.size(); ++i) {
            if (!used[i] && decoded.parts[i].part == part.part &&
                NormaliseCutNumbers(decoded.parts[i].text) == digits) {
                used[i] = true;
                ++tally.recovered;
                tally.latencies.push_back(decoded.heardAt[i] - part.endSeconds);
                break;
            }
        }
        // A looser test than the decoder has to pass: the digits may stand anywhere in the
        // baseline's text, no part number has to match, and one stretch of text can satisfy
        // several sent parts.
        if (!baseline.isNull() && NormaliseCutNumbers(baseline).contains(digits))
            ++tally.baselineRecovered;
    }
    for (size_t i = 0; i < decoded.parts.size(); ++i) {
        // Decoded parts without a positive part number are left out of the wrong count, though the
        // verbose listing still shows them.
        if (!used[i] && decoded.parts[i].part > 0)
            ++tally.wrong;
    }
    // Capped for each recording, so that one flood of junk does not swamp the cell. With 40
    // characters sent and 500 printed the distance is at least 460, but 120 is added. The
    // decoder's own errors have no such cap.
    if (!baseline.isNull())
        tally.baselineErrors +=
            std::min<double>(double(sent.size()) * 3, EditDistance(baseline, sent));
    if (verbose) {
        std::printf("  sent: %s (%.0f Hz", qPrintable(sent), recording.startFrequencyHz);
        if (recording.birdieHz > 0)
            std::printf(", a carrier at %.0f Hz", recording.birdieHz);
        if (recording.otherStationHz > 0)
            std::printf(", another station at %.0f Hz, %+.1f dB", recording.otherStationHz,
                        recording.otherStationDb);
        std::printf(")\n  got:  %s\n", qPrintable(decoded.text));
        for (size_t i = 0; i < decoded.parts.size(); ++i) {
            const DecodedPart &part = decoded.parts[i];
            std::printf("    part %d %-12s t=%.2f f=%.0f wpm=%.1f snr=%.1f conf=%.3f at %.2f\n",
                        part.part, qPrintable(part.text), part.timeSeconds, part.frequencyHz,
                        part.speedWpm, part.snrDb, part.confidence, decoded.heardAt[i]);
        }
        for (const SimulatedPart &part : recording.parts)
            std::printf(
                "    sent part %d %-12s ends %.2f, faintest element %.1f dB, call sign's %.1f dB\n",
                part.part, part.text.c_str(), part.endSeconds, part.faintestDb,
                part.callFaintestDb);
    }
}

// Feeds `chunks` stretches of simulated audio to a single decoder, as one unbroken reception, and
// returns how many parts it reported, whatever their number. Simulating one stretch at a time
// keeps only that stretch in memory, however long the whole case is.
int FalseAlarms(const BeaconSimOptions &base, double seconds, int chunks, Tally &tally)
{
    BeaconDecoder decoder(base.sampleRate);
    int parts = 0;
    for (int i = 0; i < chunks; ++i) {
        BeaconSimOptions options = base;
        // Each stretch gets its own seed, so the decoder does not hear the same audio over and
        // over: from a base of 77 they are 77, 7996, 15915 and so on.
        options.seed = base.seed + std::uint64_t(i) * 7919;
        options.minSeconds = seconds;
        options.leadSeconds = 0;
        options.trailSeconds = 0;
        const SimulatedRecording recording = SimulateBeacon(options);
        // The clock starts after the simulation, so the cost of making the audio does not enter
        // the decoder's speed.
        const double before = CpuSeconds();
        decoder.Feed(recording.samples);
        tally.cpuSeconds += CpuSeconds() - before;
        tally.audioSeconds += double(recording.samples.size()) / recording.sampleRate;
        parts += int(decoder.TakeParts().size());
    }
    decoder.Finish();
    // Parts that come out only at the end of the audio are false alarms as well.
    parts += int(decoder.TakeParts().size());
    return parts;
}

} // namespace

// --write-long and --memory each do their one job and exit. Otherwise the grid runs, unless
// --false-alarms is given, and then the false-alarm cases, unless --noise-minutes is 0 or less.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Evaluates the beacon decoder on simulated recordings"_s);
    parser.addHelpOption();
    const QCommandLineOption trials(u"trials"_s, u"Recordings per cell"_s, u"n"_s, u"10"_s);
    const QCommandLineOption snrs(u"snr"_s, u"SNRs, comma separated"_s, u"list"_s,
                                  u"10,6,3,0,-3,-6,-9,-12"_s);
    const QCommandLineOption speeds(u"wpm"_s, u"Speeds"_s, u"list"_s, u"12,20,30"_s);
    const QCommandLineOption kinds(u"impairments"_s,
                                   u"clean, drift, fade, other (another station nearby), "
                                   u"birdie (drift past a steady carrier 10 dB over the beacon), "
                                   u"crossing (drift past another station)"_s,
                                   u"list"_s, u"clean,drift,fade,other"_s);
    const QCommandLineOption rate(u"rate"_s, u"Sample rate"_s, u"Hz"_s, u"8000"_s);
    const QCommandLineOption noBaseline(u"no-baseline"_s, u"Do not run morse2ascii"_s);
    const QCommandLineOption falseAlarms(u"false-alarms"_s, u"Only the false-alarm cases"_s);
    const QCommandLineOption noiseMinutes(u"noise-minutes"_s, u"Minutes of noise"_s, u"n"_s,
                                          u"60"_s);
    const QCommandLineOption memory(u"memory"_s, u"Decode a file, report peak memory"_s, u"file"_s);
    const QCommandLineOption writeLong(u"write-long"_s, u"Write a two-hour recording"_s, u"file"_s);
    const QCommandLineOption verbose(u"verbose"_s, u"Each recording"_s);
    const QCommandLineOption seed(u"seed"_s, u"First seed"_s, u"n"_s, u"1000"_s);
    // The default is read from the simulator's own options, so leaving --jitter out gives the same
    // recordings as the simulator's default.
    const QCommandLineOption jitter(
        u"jitter"_s, u"Timing jitter of every element and gap, share of its length"_s, u"share"_s,
        QString::number(BeaconSimOptions{}.jitter));
    const QCommandLineOption fadeDepth(
        u"fade-depth"_s, u"How deep the fade's nulls go, dB under its peak"_s, u"dB"_s, u"20"_s);
    const QCommandLineOption fadePeriod(
        u"fade-period"_s, u"Seconds from one null of the fade to the next, as min,max"_s, u"s"_s,
        u"3,12"_s);
    const QCommandLineOption otherOffset(u"other-offset"_s,
                                         u"Hz from the beacon to the other station, as min,max"_s,
                                         u"Hz"_s, u"80,400"_s);
    const QCommandLineOption gaps(u"gaps"_s,
                                  u"Gaps between letters and between words, in units, as "
                                  u"letter,word"_s,
                                  u"units"_s, u"3,7"_s);
    const QCommandLineOption weight(
        u"weight"_s, u"Each mark this many units longer, the gap after it as much shorter"_s,
        u"units"_s, u"0"_s);
    const QCommandLineOption live(
        u"live"_s, u"Decode as a live receiver does, and report how late parts come"_s);
    const QCommandLineOption transmissions(
        u"transmissions"_s, u"Transmissions a recording, one after another"_s, u"n"_s, u"1"_s);
    const QCommandLineOption changes(
        u"changes"_s, u"The chance that a part's values change from one transmission to the next"_s,
        u"share"_s, u"1"_s);
    // Taken from the table of formats, so the help text and the error message below follow it when
    // a format is added.
    QStringList codecNames;
    for (const SoundFormat &format : SoundFormats)
        codecNames.append(QString::fromLatin1(format.name));
    const QCommandLineOption codec(
        u"codec"_s,
        u"Write each recording as %1 and decode it from the file"_s.arg(codecNames.join(u", "_s)),
        u"name"_s);
    const QCommandLineOption compression(
        u"compression"_s, u"The lossy codec's compression, 0 (best sound) to 1 (smallest)"_s,
        u"level"_s, u"0.5"_s);
    parser.addOptions({trials,      snrs,         speeds,      kinds,         rate,    noBaseline,
                       falseAlarms, noiseMinutes, memory,      writeLong,     verbose, seed,
                       jitter,      fadeDepth,    fadePeriod,  otherOffset,   gaps,    weight,
                       live,        codec,        compression, transmissions, changes});
    parser.process(app);
    // Without --codec there is normally no match and this is the end iterator. It is dereferenced
    // only where --codec is set, after the check below has ruled the end out.
    const auto chosen = std::ranges::find_if(SoundFormats, [&](const SoundFormat &format) {
        return parser.value(codec) == QLatin1StringView(format.name);
    });
    // A file is decoded in one go, so there would be no arrival times for --live to report.
    if (parser.isSet(codec) && (chosen == SoundFormats.end() || parser.isSet(live))) {
        std::fprintf(stderr, "--codec takes one of %s, and not with --live\n",
                     qPrintable(codecNames.join(u", "_s)));
        return 1;
    }

    if (parser.isSet(writeLong)) {
        // Two hours at 48 kHz: ten-minute stretches, each with a few transmissions.
        SF_INFO info{};
        // libsndfile needs the rate, channels and format filled in before it opens a file for
        // writing.
        info.samplerate = 48000;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE *file =
            sf_open(parser.value(writeLong).toLocal8Bit().constData(), SFM_WRITE, &info);
        if (!file)
            return 1;
        for (int i = 0; i < 12; ++i) {
            BeaconSimOptions options;
            options.sampleRate = 48000;
            options.snrDb = -3;
            options.transmissions = 3;
            options.minSeconds = 600;
            options.seed = std::uint64_t(i) + 1;
            const SimulatedRecording recording = SimulateBeacon(options);
            // A stretch may run past its minimum length, so it is cut at 600 s; twelve of them
            // then make no more than 7200 s. Writing each before simulating the next keeps the
            // memory needed to about one stretch.
            sf_write_float(file, recording.samples.data(),
                           sf_count_t(std::min<size_t>(recording.samples.size(), 600 * 48000)));
        }
        sf_close(file);
        return 0;
    }
    if (parser.isSet(memory)) {
        const double before = CpuSeconds();
        const RecordingResult result = DecodeRecording(parser.value(memory));
        const double cpu = CpuSeconds() - before;
        // The peak covers the process since it started, which is why this mode runs before
        // anything is simulated. Linux gives ru_maxrss in kilobytes, so 51200 prints as 50.0 MB.
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("%s: %.0f s of audio, %zu parts, %.1f s CPU (%.0fx real time), peak %.1f MB\n",
                    qPrintable(result.error.isEmpty() ? u"decoded"_s : result.error),
                    result.durationSeconds, result.parts.size(), cpu, result.durationSeconds / cpu,
                    double(usage.ru_maxrss) / 1024);
        return 0;
    }

    // Only carries the parsed pairs to the trials below. Parsing them here, once, makes a bad
    // value end the run before any recording is made.
    BeaconSimOptions ranges;
    if (!ParseRangeOption("fade-period", "seconds", parser.value(fadePeriod).toStdString(),
                          ranges.fadeMinPeriod, ranges.fadeMaxPeriod) ||
        !ParseRangeOption("other-offset", "Hz", parser.value(otherOffset).toStdString(),
                          ranges.otherMinHz, ranges.otherMaxHz) ||
        !ParseRangeOption("gaps", "units", parser.value(gaps).toStdString(), ranges.letterGapUnits,
                          ranges.wordGapUnits))
        return 1;
    // If morse2ascii is not installed the grid still runs, and its two columns show a dash.
    const bool baseline = !parser.isSet(noBaseline) && !parser.isSet(falseAlarms) &&
                          !QStandardPaths::findExecutable(u"morse2ascii"_s).isEmpty();
    // Trials reuse the same file names in this folder, so it never holds more than one encoded
    // file and one WAV; the folder is removed when main returns.
    QTemporaryDir temporary;
    Tally total;
    double encodedBytes = 0;
    if (!parser.isSet(falseAlarms)) {
        std::printf("| Impairment | WPM | SNR dB | CER | parts | wrong parts | morse2ascii CER | "
                    "morse2ascii parts |%s\n",
                    parser.isSet(live) ? " latest part, s |" : "");
        std::printf("|---|---:|---:|---:|---:|---:|---:|---:|%s\n",
                    parser.isSet(live) ? "---:|" : "");
        // Runs on across the cells, so no two recordings of the grid share a seed: with ten trials
        // the first cell takes 1000 to 1009, the second 1010 to 1019. Changing a list or the
        // number of trials therefore shifts the seeds of later cells. To repeat one recording,
        // pass the seed shown by --verbose with --trials 1 and the same kind, speed and SNR.
        std::uint64_t nextSeed = parser.value(seed).toULongLong();
        for (const QString &kind : parser.value(kinds).split(u',')) {
            for (const QString &speed : parser.value(speeds).split(u',')) {
                for (const QString &snr : parser.value(snrs).split(u',')) {
                    Tally cell;
                    for (int trial = 0; trial < parser.value(trials).toInt(); ++trial) {
                        BeaconSimOptions options;
                        options.sampleRate = parser.value(rate).toInt();
                        options.snrDb = snr.toDouble();
                        options.wpm = speed.toDouble();
                        // Three of the kinds drift: drift alone, birdie with a carrier 10 dB up,
                        // and crossing, which also turns the other station on further down.
                        options.drift =
                            kind == u"drift"_s || kind == u"birdie"_s || kind == u"crossing"_s;
                        options.birdieDb = kind == u"birdie"_s ? 10 : 0;
                        options.fadeDb = kind == u"fade"_s ? parser.value(fadeDepth).toDouble() : 0;
                        options.fadeMinPeriod = ranges.fadeMinPeriod;
                        options.fadeMaxPeriod = ranges.fadeMaxPeriod;
                        options.otherStation = kind == u"other"_s || kind == u"crossing"_s;
                        options.otherMinHz = ranges.otherMinHz;
                        options.otherMaxHz = ranges.otherMaxHz;
                        options.jitter = parser.value(jitter).toDouble();
                        options.letterGapUnits = ranges.letterGapUnits;
                        options.wordGapUnits = ranges.wordGapUnits;
                        options.markWeightUnits = parser.value(weight).toDouble();
                        options.transmissions = std::max(1, parser.value(transmissions).toInt());
                        options.changeChance = parser.value(changes).toDouble();
                        if (parser.isSet(live))
                            options.trailSeconds = LiveTrailSeconds;
                        options.seed = nextSeed++;
                        const SimulatedRecording recording = SimulateBeacon(options);
                        Decoded decoded;
                        if (parser.isSet(codec)) {
                            const QString path = temporary.filePath(u"encoded"_s);
                            if (!WriteRecording(path, recording, chosen->format,
                                                parser.value(compression).toDouble())) {
                                std::fprintf(stderr, "could not write %s at %d Hz\n", chosen->name,
                                             recording.sampleRate);
                                return 1;
                            }
                            // Measured now, because the next trial overwrites the file.
                            encodedBytes += double(QFileInfo(path).size());
                            decoded = DecodeFile(path, cell);
                        } else {
                            decoded = Decode(recording, parser.isSet(live), cell);
                        }
                        QString heard;
                        // The baseline is given a separate WAV made from the simulated samples,
                        // even with --codec, so its figures do not reflect what the codec did to
                        // the sound.
                        if (baseline) {
                            const QString path = temporary.filePath(u"trial.wav"_s);
                            WriteRecording(path, recording);
                            heard = Morse2Ascii(path);
                        }
                        if (parser.isSet(verbose))
                            std::printf("%s %s WPM %s dB seed %llu\n", qPrintable(kind),
                                        qPrintable(speed), qPrintable(snr),
                                        static_cast<unsigned long long>(options.seed));
                        // With the baseline off a null string is passed, since null is what Score
                        // tests for.
                        Score(recording, decoded, baseline ? heard : QString(), cell,
                              parser.isSet(verbose));
                    }
                    // A cell with nothing to divide by, as with --trials 0, prints 0.0 instead of
                    // a NaN.
                    const auto percent = [](double a, double b) {
                        return b > 0 ? 100 * a / b : 0.0;
                    };
                    // The pointers from qPrintable live only until the end of this statement.
                    // Moving one into a variable beforehand would leave it dangling.
                    std::printf(
                        "| %s | %s | %s | %.1f %% | %.1f %% | %d | %s | %s |", qPrintable(kind),
                        qPrintable(speed), qPrintable(snr), percent(cell.errors, cell.characters),
                        percent(cell.recovered, cell.parts), cell.wrong,
                        baseline ? qPrintable(u"%1 %"_s.arg(
                                       percent(cell.baselineErrors, cell.characters), 0, 'f', 1))
                                 : "-",
                        baseline ? qPrintable(u"%1 %"_s.arg(
                                       percent(cell.baselineRecovered, cell.parts), 0, 'f', 1))
                                 : "-");
                    if (parser.isSet(live)) {
                        // Only recovered parts have a latency, so the list can be empty;
                        // max_element then returns the end, a dash is printed and the division by
                        // the size is not reached. Latencies of 0.4, 0.9 and 2.5 print as "2.50
                        // (67 % within 1 s)".
                        const auto latest =
                            std::max_element(cell.latencies.begin(), cell.latencies.end());
                        const auto prompt =
                            std::count_if(cell.latencies.begin(), cell.latencies.end(),
                                          [](double late) { return late <= 1; });
                        std::printf(
                            " %s |",
                            latest == cell.latencies.end()
                                ? "-"
                                : qPrintable(u"%1 (%2 % within 1 s)"_s.arg(*latest, 0, 'f', 2)
                                                 .arg(100.0 * double(prompt) /
                                                          double(cell.latencies.size()),
                                                      0, 'f', 0)));
                    }
                    std::printf("\n");
                    // Rows can take long to compute; flushing shows each one at once even when the
                    // output goes to a file or a pipe.
                    std::fflush(stdout);
                    // Only the times are summed over the grid, for the speed line; error rates
                    // stay with their cells.
                    total.audioSeconds += cell.audioSeconds;
                    total.cpuSeconds += cell.cpuSeconds;
                }
            }
        }
        std::printf("\nSpeed: %.0f x real time on one core (%.0f s of audio at %s Hz)\n",
                    total.audioSeconds / total.cpuSeconds, total.audioSeconds,
                    qPrintable(parser.value(rate)));
        // Bytes to kilobits a second: 1200000 bytes over 1200 s of audio give 8.0 kbit/s.
        if (parser.isSet(codec))
            std::printf("Written as %s: %.1f kbit/s on average\n", chosen->name,
                        encodedBytes * 8 / 1000 / total.audioSeconds);
    }

    // False alarms: nothing may be reported.
    if (parser.value(noiseMinutes).toInt() <= 0)
        return 0;
    // Zero minutes, or a value toInt cannot read, has already ended the run, so that option
    // switches off the carrier and other-station cases too.
    std::printf("\n| Case | audio | parts reported |\n|---|---:|---:|\n");
    Tally alarms;
    // These cases start from the simulator's defaults with fixed seeds; --rate, --seed, --jitter
    // and the other grid options do not reach them, so their rows stay comparable between runs
    // with different options.
    BeaconSimOptions noise;
    noise.beacon = false;
    noise.seed = 77;
    // Each stretch is 60 s, so the number of minutes is also the number of stretches.
    std::printf("| noise | %s min | %d |\n", qPrintable(parser.value(noiseMinutes)),
                FalseAlarms(noise, 60, parser.value(noiseMinutes).toInt(), alarms));
    // The seeds are the same at each SNR, so the three rows of a case differ only in level.
    for (double snr : {10.0, 0.0, -6.0}) {
        BeaconSimOptions carrier;
        carrier.carrier = true;
        carrier.drift = true;
        carrier.snrDb = snr;
        carrier.seed = 91;
        std::printf("| steady carrier, drifting, %+.0f dB | 10 min | %d |\n", snr,
                    FalseAlarms(carrier, 60, 10, alarms));
        BeaconSimOptions other;
        other.beacon = false;
        other.otherStation = true;
        other.snrDb = snr;
        other.seed = 93;
        std::printf("| another station sending random groups, %+.0f dB | 10 min | %d |\n", snr,
                    FalseAlarms(other, 60, 10, alarms));
        std::fflush(stdout);
    }
    // Covers all seven cases together, the noise and two at each of three levels, because they
    // share one tally.
    std::printf("\nSpeed on the false-alarm cases: %.0f x real time\n",
                alarms.audioSeconds / alarms.cpuSeconds);
    return 0;
}
