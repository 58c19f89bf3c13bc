# Writes the seeds of keys that all shared one hash under the former string
# hash (a fixed function of a string's UTF-16 units): a first block of four
# units names a key, and a second block, found by running the block
# scrambling backwards, cancels the state the first left.
#   python3 fuzz/make_colliding_key_seeds.py fuzz
import json, os, plistlib, sys

M = (1 << 64) - 1
C1, C2 = 0x87C37B91114253D5, 0x4CF5AD432745937F


def rotl(x, r):
    return ((x << r) | (x >> (64 - r))) & M


def scramble(k):
    return (rotl((k * C1) & M, 31) * C2) & M


def inverse(a):
    x = a
    for _ in range(6):
        x = (x * (2 - a * x)) & M
    return x


def unscramble(k):
    return (rotl((k * inverse(C2)) & M, 33) * inverse(C1)) & M


def start(size):
    return 0x9E3779B97F4A7C15 ^ ((size * 0xFF51AFD7ED558CCD) & M)


def after(h, block):
    return (rotl(h ^ scramble(block), 27) * 5 + 0x52DCE729) & M


def final_mix(h):
    h ^= h >> 33
    h = (h * 0xFF51AFD7ED558CCD) & M
    h ^= h >> 33
    h = (h * 0xC4CEB9FE1A85EC53) & M
    return h ^ (h >> 33)


def old_hash(text):
    units = text.encode('utf-16-le')
    h, i = start(len(units)), 0
    while i + 8 <= len(units):
        h = after(h, int.from_bytes(units[i:i + 8], 'little'))
        i += 8
    return final_mix(h ^ scramble(int.from_bytes(units[i:], 'little')))


def colliding_keys(count, accept):
    keys, n = [], 0
    while len(keys) < count:
        units, m = [], n
        for _ in range(4):
            units.append(ord('a') + m % 26)
            m //= 26
        second = unscramble(after(start(16), sum(u << (16 * j) for j, u in enumerate(units))))
        tail = [(second >> (16 * j)) & 0xFFFF for j in range(4)]
        if all(accept(u) for u in tail):
            keys.append(''.join(map(chr, units + tail)))
        n += 1
    assert len({old_hash(k) for k in keys}) == 1
    return keys


def plain(u):
    return u >= 0x20 and not 0xD800 <= u <= 0xDFFF and u not in (0x7F, 0x22, 0x5C)


def name(u):
    return 0x4E00 <= u <= 0x9FA5 or 0xAC00 <= u <= 0xD7A3


out = sys.argv[1]


def write(path, data):
    with open(os.path.join(out, path), 'wb') as f:
        f.write(data)


keys = {k: i for i, k in enumerate(colliding_keys(24, plain))}
write('json_reader/colliding-keys', json.dumps(keys, ensure_ascii=False).encode('utf-8'))
feature = {'type': 'FeatureCollection', 'features': [{
    'type': 'Feature', 'id': 'f', 'properties': dict(keys, name='n'),
    'geometry': {'type': 'Polygon', 'coordinates': [[[0, 0], [1, 0], [0, 1], [0, 0]]]}}]}
write('geojson_reader/colliding-properties', json.dumps(feature, ensure_ascii=False).encode('utf-8'))
names = colliding_keys(24, name)
write('xml_parser/colliding-attributes',
      ('<r ' + ' '.join("%s='%d'" % (k, i) for i, k in enumerate(names)) + '/>').encode('utf-8'))
write('plist_reader/colliding-keys', plistlib.dumps(keys, fmt=plistlib.FMT_BINARY))
write('plist_reader/long-array', plistlib.dumps(list(range(-500, 1500)), fmt=plistlib.FMT_BINARY))
