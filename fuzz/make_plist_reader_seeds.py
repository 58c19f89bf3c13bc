# Writes the seeds of the plist_reader fuzz target with Python's plistlib:
# python3 fuzz/make_plist_reader_seeds.py fuzz/plist_reader
import datetime, plistlib, sys, os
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
