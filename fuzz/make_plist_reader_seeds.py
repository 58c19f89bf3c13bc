# Writes the seeds of the plist_reader fuzz target with Python's plistlib:
# python3 fuzz/make_plist_reader_seeds.py fuzz/plist_reader
import datetime, plistlib, struct, sys, os
out = sys.argv[1]
def dump(name, tree):
    with open(os.path.join(out, name), 'wb') as f:
        f.write(plistlib.dumps(tree, fmt=plistlib.FMT_BINARY, sort_keys=True))
dump('empty-array', [])
dump('integers', [0, 1, 255, 256, 65535, 65536, 2**32 - 1, 2**32, 2**63 - 1, 2**63, 2**64 - 1, -1, -2**63])
dump('reals-dates-data', {'r': [0.5, -1e300, float('inf')], 'd': [datetime.datetime(2020, 2, 29, 12, 30, 15),
     datetime.datetime(1900, 1, 1)], 'x': [b'', bytes(range(40))]})
dump('strings', ['', 'a' * 14, 'b' * 15, 'ünïcode', '\U0001F600', 'x' * 300])
dump('nested', {'a': [[[{'deep': [True, False, {'deeper': [[[]]]}]}]]], 'b': {}, 'c': [{'k': i} for i in range(20)]})
dump('keyed-archive', {'$archiver': 'NSKeyedArchiver', '$version': 100000, '$top': {'root': plistlib.UID(1)},
     '$objects': ['$null', {'$class': plistlib.UID(2), 'NS.objects': [plistlib.UID(3)]},
                  {'$classname': 'NSArray', '$classes': ['NSArray', 'NSObject']}, 'item']})
dump('shared', {'s': ['same'] * 5, 'n': [7] * 5, 'many': list(range(300))})
# One long key that every dictionary shares: each holds a reference to it.
dump('long-key-in-many-dictionaries', [{'k' * 4096: i % 5} for i in range(200)])

# Lists written object by object, which plistlib cannot write: objects are
# encoded by hand, references and offsets 2 bytes wide, object 0 the root.
def raw(name, objects):
    body, offsets = b'bplist00', []
    for o in objects:
        offsets.append(len(body))
        body += o
    table = len(body)
    body += b''.join(o.to_bytes(2, 'big') for o in offsets)
    body += bytes(6) + bytes([2, 2]) + len(objects).to_bytes(8, 'big') + bytes(8) + table.to_bytes(8, 'big')
    with open(os.path.join(out, name), 'wb') as f:
        f.write(body)
def counted(marker, n):
    return bytes([marker | n]) if n < 15 else bytes([marker | 15, 0x11]) + n.to_bytes(2, 'big')
def refs(numbers):
    return b''.join(n.to_bytes(2, 'big') for n in numbers)
nan = struct.pack('>d', float('nan'))
# A set of 64 NaN reals of one bit pattern, each an object of its own, the
# first one met twice, beside 64 finite reals: none equals another.
raw('nan-members-of-their-own', [counted(0xC0, 129) + refs(list(range(1, 65)) + [1] + list(range(65, 129)))]
    + [b'\x23' + nan] * 64 + [b'\x23' + struct.pack('>d', i + 0.5) for i in range(64)])
# A dictionary of 64 NaN date keys of their own beside 64 finite dates,
# each with its own integer value.
raw('nan-date-keys-of-their-own', [counted(0xD0, 128) + refs(range(1, 129)) + refs(range(129, 257))]
    + [b'\x33' + nan] * 64 + [b'\x33' + struct.pack('>d', i * 86400.0) for i in range(64)]
    + [b'\x10' + bytes([i]) for i in range(128)])
