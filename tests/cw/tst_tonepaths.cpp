#include "cw/tonepaths.h"

#include <QTest>

#include <algorithm>
#include <cstddef>
#include <vector>

using namespace veltrasat::cw;

namespace {

constexpr size_t Frames = 300;

// Spectra at the noise, with stations keyed steadily where `Key` says.
struct Spectra
{
    std::vector<float> levels = std::vector<float>(Frames * Bins, 1.0f);

    void Key(int bin, float level, size_t from = 0, size_t to = Frames)
    {
        for (size_t f = from; f < to; ++f)
            levels[f * Bins + size_t(bin)] = level;
    }
};

// A path at `bin`, at `away` over [from, to).
std::vector<int> Path(int bin, int away = 0, size_t from = 0, size_t to = 0)
{
    std::vector<int> path(Frames, bin);
    for (size_t f = from; f < to; ++f)
        path[f] = away;
    return path;
}

} // namespace

class TestTonePaths : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsStations_data();
    void keepsStations();
    void keepsAway_data();
    void keepsAway();
    void untanglesTrades_data();
    void untanglesTrades();
};

void TestTonePaths::keepsStations_data()
{
    // The strongest path lies at bin 100, on a station or on the noise, and,
    // for `frames` spectra from spectrum 150 on, on the station the next
    // path keeps at bin 95, which is keyed or not; the next path meanwhile
    // lies at bin 90 or stays.
    QTest::addColumn<size_t>("frames");
    QTest::addColumn<bool>("pushed");
    QTest::addColumn<bool>("left");    // bin 100 is keyed
    QTest::addColumn<bool>("visited"); // bin 95 is keyed
    QTest::addColumn<bool>("kept");    // each path keeps its station throughout
    QTest::addColumn<bool>("afterTrades");
    QTest::newRow("pushed aside for a second")
        << size_t(30) << true << true << true << true << false;
    QTest::newRow("both on one station") << size_t(30) << false << true << true << false << false;
    QTest::newRow("both on one station, after the trades")
        << size_t(30) << false << true << true << true << true;
    QTest::newRow("the station visited silent")
        << size_t(30) << true << true << false << false << false;
    QTest::newRow("from the noise") << size_t(30) << true << false << true << false << false;
    QTest::newRow("from the noise, after the trades")
        << size_t(30) << false << false << true << false << true;
    QTest::newRow("away too long") << size_t(45) << true << true << true << false << false;
    QTest::newRow("gone for good") << size_t(150) << true << true << true << false << false;
}

void TestTonePaths::keepsStations()
{
    QFETCH(size_t, frames);
    QFETCH(bool, pushed);
    QFETCH(bool, left);
    QFETCH(bool, visited);
    QFETCH(bool, kept);
    QFETCH(bool, afterTrades);
    Spectra spectra;
    if (left)
        spectra.Key(100, 100);
    if (visited)
        spectra.Key(95, 100);
    const std::vector<int> a = Path(100, 95, 150, 150 + frames);
    const std::vector<int> b = pushed ? Path(95, 90, 150, 150 + frames) : Path(95);
    std::vector<int> keptA = a, keptB = b;
    KeepStations(keptA, keptB, spectra.levels, afterTrades ? Visits::Any : Visits::PushingAside);
    if (kept) {
        QCOMPARE(keptA, Path(100));
        QCOMPARE(keptB, Path(95));
    } else {
        QCOMPARE(keptA, a);
        QCOMPARE(keptB, b);
    }
}

void TestTonePaths::keepsAway_data()
{
    // A station at bin 50, keyed 30 dB over the noise; another signal
    // `away` bins from it at `level`, on its own or on the station's skirt.
    QTest::addColumn<int>("away");
    QTest::addColumn<float>("level");
    QTest::addColumn<bool>("skirt");
    QTest::addColumn<bool>("followed"); // the next path may take it
    QTest::newRow("a station of its own 4 bins away") << 4 << 300.0f << false << true;
    QTest::newRow("a station of its own 3 bins away") << 3 << 300.0f << false << true;
    QTest::newRow("2 bins away") << 2 << 300.0f << false << false;
    QTest::newRow("more than 20 dB under the station") << 4 << 5.0f << false << false;
    QTest::newRow("the station's skirt") << 4 << 15.625f << true << false;
    QTest::newRow("beyond the skirt") << 6 << 2.0f << false << true;
}

void TestTonePaths::keepsAway()
{
    QFETCH(int, away);
    QFETCH(float, level);
    QFETCH(bool, skirt);
    QFETCH(bool, followed);
    constexpr int Station = 50;
    Spectra spectra;
    spectra.Key(Station, 1000);
    if (skirt) {
        for (int d = 1; d <= 5; ++d)
            spectra.Key(Station + d, 1000 / float(d * d * d)); // falling away
    }
    spectra.Key(Station + away, level);
    std::vector<float> ridge(Frames * Bins, 0.0f);
    KeepAway(Path(Station), spectra.levels, SteadyLevels(spectra.levels), ridge);
    for (const size_t f : {size_t(0), Frames / 2, Frames - 1}) {
        QCOMPARE(ridge[f * Bins + size_t(Station + away)] == 0, followed);
        QVERIFY(ridge[f * Bins + size_t(Station)] < 0);
    }
}

void TestTonePaths::untanglesTrades_data()
{
    // Two stations keyed all through, at bins 100 and 84; from spectrum 150
    // on the paths trade them, sliding a bin a step over `frames` spectra,
    // while the second path's station drifts `drift` bins over the second
    // before.
    QTest::addColumn<size_t>("frames");
    QTest::addColumn<int>("drift");
    QTest::addColumn<bool>("untangled");
    QTest::newRow("a hop") << size_t(8) << 0 << true;
    QTest::newRow("a slide over a second") << size_t(32) << 0 << true;
    QTest::newRow("a slide over two seconds") << size_t(64) << 0 << false;
    QTest::newRow("a slide from a drifting tone") << size_t(32) << 3 << false;
}

void TestTonePaths::untanglesTrades()
{
    QFETCH(size_t, frames);
    QFETCH(int, drift);
    QFETCH(bool, untangled);
    constexpr int High = 100, Low = 84;
    constexpr size_t From = 150;
    Spectra spectra;
    spectra.Key(High, 100);
    spectra.Key(Low, 100);
    std::vector<int> a = Path(High), b = Path(Low);
    for (size_t f = From; f < Frames; ++f) {
        const int moved = int(double(f - From) * (High - Low) / double(frames));
        a[f] = std::max(Low, High - moved);
        b[f] = std::min(High, Low + moved);
    }
    for (size_t f = From - 30; f < From; ++f)
        b[f] = Low - drift + int(double(f - (From - 30)) * drift / 30.0);
    std::vector<int> keptA = a, keptB = b;
    Untangle(keptA, keptB, spectra.levels);
    const bool apart = keptA.back() == High && keptB.back() == Low;
    QCOMPARE(apart, untangled);
    if (!untangled) {
        QCOMPARE(keptA, a);
        QCOMPARE(keptB, b);
    }
}

QTEST_APPLESS_MAIN(TestTonePaths)
#include "tst_tonepaths.moc"
