/*
 * Builds the waterfall's colour table by linear interpolation between fixed anchors, once, and
 * lends it out by reference.
 */
#include "listen/colourmap.h"

#include <cmath>

namespace veltrasat {

namespace {

struct Anchor
{
    double at, r, g, b;
};

// Our anchors, chosen for a steady rise in lightness; between them the
// colours are interpolated.
constexpr Anchor Anchors[] = {
    {0.00, 0.27, 0.00, 0.33}, {0.13, 0.28, 0.17, 0.48}, {0.25, 0.23, 0.32, 0.55},
    {0.38, 0.17, 0.44, 0.56}, {0.50, 0.13, 0.57, 0.55}, {0.63, 0.16, 0.68, 0.50},
    {0.75, 0.37, 0.79, 0.38}, {0.88, 0.67, 0.86, 0.20}, {1.00, 0.99, 0.91, 0.14},
};

std::array<QRgb, 256> MakeColours()
{
    std::array<QRgb, 256> colours{};
    for (int i = 0; i < 256; ++i) {
        const double t = i / 255.0;
        size_t k = 0;
        // Stops at the last pair at the latest, so k + 1 stays in range. For i = 51, t is 0.2, k
        // is 1 and u is 0.07 / 0.12 = 0.583, which gives red 64.
        while (k + 2 < std::size(Anchors) && Anchors[k + 1].at < t)
            ++k;
        const Anchor &a = Anchors[k];
        const Anchor &b = Anchors[k + 1];
        const double u = (t - a.at) / (b.at - a.at);
        auto mix = [u](double x, double y) { return int(std::lround(255 * (x + (y - x) * u))); };
        colours[size_t(i)] = qRgb(mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b));
    }
    return colours;
}

} // namespace

const std::array<QRgb, 256> &WaterfallColours()
{
    // Filled on the first call; the reference stays valid afterwards.
    static const std::array<QRgb, 256> colours = MakeColours();
    return colours;
}

} // namespace veltrasat
