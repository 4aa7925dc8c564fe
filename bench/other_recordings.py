#!/usr/bin/env python3
"""Beacon recordings made apart from the simulator, to check the decoder on
signals it was not tuned on: two transmissions of three parts each with a
pause between, 4 % jitter, 5 ms edges, a slow drift, a receiver's AGC,
and Rayleigh fading, a fast spin fade or none. Plain Python, slow but
independent of the decoder's code.

  other_recordings.py make DIR      writes the recordings and DIR/truth.jsonl
  other_recordings.py make DIR MIN,MAX   the same, MIN to MAX seconds of pause
                                    after a transmission's word gap (3,8)
  other_recordings.py score DIR CSV counts the parts veltrasat-decode found

For example:
  bench/other_recordings.py make /tmp/other
  build/default/cli/veltrasat-decode /tmp/other/*.wav > /tmp/other.csv
  bench/other_recordings.py score /tmp/other /tmp/other.csv
"""
import math, random, wave, struct, sys, json, os
MORSE = {'A':'.-','B':'-...','C':'-.-.','D':'-..','E':'.','F':'..-.','G':'--.','H':'....','I':'..','J':'.---','K':'-.-','L':'.-..','M':'--','N':'-.','O':'---','P':'.--.','Q':'--.-','R':'.-.','S':'...','T':'-','U':'..-','V':'...-','W':'.--','X':'-..-','Y':'-.--','Z':'--..','0':'-----','1':'.----','2':'..---','3':'...--','4':'....-','5':'.....','6':'-....','7':'--...','8':'---..','9':'----.','/':'-..-.'}
CUT = {'1':'A','2':'U','3':'V','5':'E','7':'B','8':'D','9':'N','0':'T'}
def cut(s, rnd, p):
    return ''.join(CUT[c] if c in CUT and rnd.random() < p else c for c in s)
def part(rnd, n):
    if n == 1: body = '1 %o %o' % (rnd.randrange(64), rnd.randrange(64))
    elif n == 2: body = '2 %03o %03o' % (rnd.randrange(256), rnd.randrange(256))
    else: body = '3 ' + ''.join(str(rnd.randrange(10)) for _ in range(6)) + ' %02o' % rnd.randrange(64)
    return body
def transmission(rnd):
    """The call sign and the three parts in random order, digits cut at
    random: its words, and the parts."""
    words = ['QQ0ZZ/1']
    parts = [1, 2, 3]; rnd.shuffle(parts)
    sent = []
    for n in parts:
        p = cut(part(rnd, n), rnd, 0.4)
        words += p.split(' ')
        sent.append(p)
    return words, sent
def envelope(keys, n, rate, rise):
    """Key-down (on, off) intervals as n samples of raised-cosine edges."""
    env = [0.0] * n
    for on, off in keys:
        a, b = int((on - rise) * rate), int((off + rise) * rate)
        for i in range(max(a, 0), min(b, n)):
            x = i / rate
            if x < on: e = 0.5 - 0.5 * math.cos(math.pi * (x - on + rise) / rise)
            elif x > off: e = 0.5 + 0.5 * math.cos(math.pi * (x - off) / rise)
            else: e = 1.0
            env[i] = e
    return env
def write_truth(folder, jobs, truths):
    """DIR/truth.jsonl: what each recording (a job's last field) sent."""
    with open(os.path.join(folder, 'truth.jsonl'), 'w') as out:
        for job, truth in zip(jobs, truths):
            out.write(json.dumps({'file': os.path.basename(job[-1]), 'truth': truth}) + '\n')
def tally(folder, records, cell_of):
    """Parts right, wrong and sent, by cell_of(file name)."""
    import csv, collections
    truth = {}
    for line in open(os.path.join(folder, 'truth.jsonl')):
        d = json.loads(line)
        truth[d['file']] = d['truth']
    got = collections.defaultdict(list)
    for r in csv.DictReader(open(records)):
        if r['part'] != '0':
            got[os.path.basename(r['file'])].append(r['text'])
    cells = collections.defaultdict(lambda: [0, 0, 0])  # right, wrong, sent
    for name, sent in truth.items():
        cell = cells[cell_of(name)]
        left = collections.Counter(sent)
        cell[2] += len(sent)
        for text in got[name]:
            if left[text] > 0:
                left[text] -= 1
                cell[0] += 1
            else:
                cell[1] += 1
    return cells
def gen(seed, snr, wpm, fading, path, pause=(3, 8)):
    rnd = random.Random(seed)
    rate = 8000
    unit = 1.2 / wpm
    keys = []  # (on, off)
    t = rnd.uniform(1, 3)
    truth = []
    for _ in range(2):
        words, sent = transmission(rnd)
        truth += sent
        for w in words:
            for ch in w:
                for el in MORSE[ch]:
                    d = (1 if el == '.' else 3) * unit * (1 + rnd.gauss(0, 0.04))
                    keys.append((t, t + d)); t += d
                    t += unit * (1 + rnd.gauss(0, 0.04))
                t += 2 * unit
            t += 4 * unit
        t += rnd.uniform(*pause)
    end = t + 2
    n = int(end * rate)
    drift = rnd.uniform(-10, 10)  # Hz/s, slow
    f0 = rnd.uniform(350 + max(0, -drift * end), 2650 - max(0, drift * end))
    # fading gain per 10 ms
    step = 0.01; m = int(end / step) + 2
    if fading == 'rayleigh':
        fd = rnd.uniform(0.1, 0.5)  # Doppler spread, Hz
        comps = [(rnd.uniform(0, 2*math.pi), rnd.uniform(0, 2*math.pi), math.cos(2*math.pi*(k+0.5)/16)) for k in range(16)]
        g = []
        for i in range(m):
            x = i * step
            # Sixteen paths: a mean power of one.
            re = sum(math.cos(2*math.pi*fd*c*x + a) for a, b, c in comps) / 4
            im = sum(math.sin(2*math.pi*fd*c*x + b) for a, b, c in comps) / 4
            g.append(max(math.hypot(re, im), 0.03))
    elif fading == 'spin':
        per = rnd.uniform(1.0, 2.5); start = rnd.uniform(0, 6.3)
        g = [max(abs(math.sin(math.pi * i * step / per + start)) ** 1.5 * 1.2, 0.05) for i in range(m)]
    else:
        g = [1.0] * m
    # SNR: the carrier while keyed over the noise in 2500 Hz.
    amp = math.sqrt(2 * 10 ** (snr / 10) * 2500 / (rate / 2))
    env = envelope(keys, n, rate, 0.005)
    out = []
    ph = 0.0
    agc = 1.0
    for i in range(n):
        x = i / rate
        ph += 2 * math.pi * (f0 + drift * x) / rate
        s = amp * env[i] * g[int(x / step)] * math.cos(ph) + rnd.gauss(0, 1)
        # A receiver's AGC, a quarter of a second, on the whole audio.
        agc = 0.9995 * agc + 0.0005 * abs(s)
        out.append(s / (agc * 8 + 1e-9))
    with wave.open(path, 'wb') as w:
        w.setnchannels(1); w.setsampwidth(2); w.setframerate(rate)
        w.writeframes(b''.join(struct.pack('<h', max(-32767, min(32767, int(v * 32767 * 0.3)))) for v in out))
    return truth
def make(folder, pause=(3, 8)):
    from concurrent.futures import ProcessPoolExecutor
    os.makedirs(folder, exist_ok=True)
    jobs = []
    for fading in ('rayleigh', 'spin', 'none'):
        for snr in (10, 3, -3):
            for wpm in (15, 25):
                for s in range(1, 9):
                    name = '%s_%d_%d_%d.wav' % (fading, snr, wpm, s)
                    jobs.append((s * 1000 + wpm * 10 + len(fading), snr, wpm, fading,
                                 os.path.join(folder, name)))
    with ProcessPoolExecutor() as pool:
        truths = list(pool.map(gen, *zip(*jobs), [pause] * len(jobs)))
    write_truth(folder, jobs, truths)

def score(folder, records):
    cells = tally(folder, records, lambda name: name.split('_')[0])
    for fading, (right, wrong, sent) in sorted(cells.items()):
        print('%-9s %4d of %4d parts, %3d wrong' % (fading, right, sent, wrong))

if __name__ == '__main__':
    if len(sys.argv) == 3 and sys.argv[1] == 'make':
        make(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == 'make':
        low, high = (float(x) for x in sys.argv[3].split(','))
        make(sys.argv[2], (low, high))
    elif len(sys.argv) == 4 and sys.argv[1] == 'score':
        score(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)
