#!/usr/bin/env python3
"""Beacon recordings keyed or received otherwise than the simulator's, one
way at a time, to see which the decoder copes with: one transmission of the
call sign and three parts, 3 % jitter, 4 ms edges, a slow drift (none where
the tone sits at a band edge), white noise. Plain Python, independent of
the decoder's code; the parts and the Morse come from other_recordings.py.

  variant_recordings.py make DIR VARIANTS [SNRS [TRIALS]]
                                    writes DIR/VARIANT_SNR_WPM_N.wav at 15 and
                                    25 WPM and DIR/truth.jsonl (SNRS 10,0,-6,
                                    TRIALS 6 a speed)
  variant_recordings.py score DIR CSV
                                    counts the parts veltrasat-decode found,
                                    by variant and SNR

VARIANTS, comma separated:
  plain           as above
  fHZ             the tone at HZ, steady (f310, f2690)
  weightW         marks W - 1 units longer, the gaps after them as much
                  shorter (weight1.1: a tenth of a unit; weight0.8 shorter)
  gLxW            letter gaps L units, word gaps W units (g3x5, g5x10)
  hard            keying edges of 0.3 ms, clicks and all
  hum             a 50 Hz hum and its harmonics
  dbfade          a fade of 20 dB, a sine in decibels, 4 to 10 s a cycle
  nearDBatLO-HI   another station DB dB over the beacon, LO to HI Hz away,
                  keyed all through (near15at150-300)

For example:
  bench/variant_recordings.py make /tmp/var weight1.25,g5x10,near15at150-300
  build/default/cli/veltrasat-decode /tmp/var/*.wav > /tmp/var.csv
  bench/variant_recordings.py score /tmp/var /tmp/var.csv
"""
import math, os, random, struct, sys, wave
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from other_recordings import MORSE, envelope, tally, transmission, write_truth

RATE = 8000
RISE = 0.004


def gen(seed, snr, wpm, variant, path):
    rnd = random.Random(seed)
    unit = 1.2 / wpm
    weight = float(variant[6:]) if variant.startswith('weight') else 1.0
    letter, word = (tuple(float(x) for x in variant[1:].split('x'))
                    if variant.startswith('g') else (3, 7))
    keys = []
    t = rnd.uniform(1, 3)
    words, truth = transmission(rnd)
    for w in words:
        for ch in w:
            for el in MORSE[ch]:
                d = ((1 if el == '.' else 3) * (1 + rnd.gauss(0, 0.03)) + weight - 1) * unit
                keys.append((t, t + d))
                t += d + (1 + rnd.gauss(0, 0.03) - (weight - 1)) * unit
            t += (letter - 1) * unit
        t += (word - letter) * unit
    end = t + 2
    n = int(end * RATE)
    steady = variant.startswith('f')
    f0 = float(variant[1:]) if steady else rnd.uniform(400, 2600)
    drift = 0 if steady else rnd.uniform(-5, 5)  # Hz/s
    period, phase = rnd.uniform(4, 10), rnd.uniform(0, 2 * math.pi)
    # SNR: the carrier while keyed over the noise in 2500 Hz.
    amp = math.sqrt(2 * 10 ** (snr / 10) * 2500 / (RATE / 2))
    env = envelope(keys, n, RATE, 0.0003 if variant == 'hard' else RISE)
    other = None
    if variant.startswith('near'):
        db, away = variant[4:].split('at')
        low, high = (float(x) for x in away.split('-'))
        db = float(db)
        okeys = []
        s = rnd.uniform(0, 1)
        ounit = 1.2 / rnd.uniform(15, 28)
        while s < end:
            for _ in range(5):
                for el in MORSE[rnd.choice('ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789')]:
                    d = (1 if el == '.' else 3) * ounit
                    okeys.append((s, s + d))
                    s += d + ounit
                s += 2 * ounit
            s += 4 * ounit
        other = envelope(okeys, n, RATE, RISE)
        ofreq = f0 + rnd.choice((-1, 1)) * rnd.uniform(low, high)
        oamp = amp * 10 ** (db / 20)
    out = []
    ph = oph = 0.0
    for i in range(n):
        x = i / RATE
        ph += 2 * math.pi * (f0 + drift * x) / RATE
        g = 1.0
        if variant == 'dbfade':
            g = 10 ** (-20 * (0.5 - 0.5 * math.cos(2 * math.pi * x / period + phase)) / 20)
        s = amp * env[i] * g * math.cos(ph) + rnd.gauss(0, 1)
        if other is not None:
            oph += 2 * math.pi * ofreq / RATE
            s += oamp * other[i] * math.cos(oph)
        if variant == 'hum':
            s += sum(0.3 * math.cos(2 * math.pi * 50 * k * x + k) / k for k in range(1, 12))
        out.append(s)
    peak = max(abs(v) for v in out)
    with wave.open(path, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b''.join(struct.pack('<h', int(v / peak * 32000)) for v in out))
    return truth


def make(folder, variants, snrs, trials):
    from concurrent.futures import ProcessPoolExecutor
    os.makedirs(folder, exist_ok=True)
    jobs = []
    for v in variants:
        for snr in snrs:
            for wpm in (15, 25):
                for s in range(1, trials + 1):
                    name = '%s_%d_%d_%d.wav' % (v, snr, wpm, s)
                    jobs.append((s * 1000 + wpm * 10 + len(v) + snr * 7, snr, wpm, v,
                                 os.path.join(folder, name)))
    with ProcessPoolExecutor() as pool:
        truths = list(pool.map(gen, *zip(*jobs)))
    write_truth(folder, jobs, truths)


def score(folder, records):
    def cell_of(name):
        variant, snr = name.split('_')[:2]
        return variant, int(snr)
    cells = tally(folder, records, cell_of)
    for (variant, snr), (right, wrong, sent) in sorted(cells.items(), key=lambda c: (c[0][0], -c[0][1])):
        print('%-16s %+4d dB %4d of %4d parts, %3d wrong' % (variant, snr, right, sent, wrong))


if __name__ == '__main__':
    if len(sys.argv) in (4, 5, 6) and sys.argv[1] == 'make':
        snrs = [int(x) for x in (sys.argv[4] if len(sys.argv) > 4 else '10,0,-6').split(',')]
        trials = int(sys.argv[5]) if len(sys.argv) > 5 else 6
        make(sys.argv[2], sys.argv[3].split(','), snrs, trials)
    elif len(sys.argv) == 4 and sys.argv[1] == 'score':
        score(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)
