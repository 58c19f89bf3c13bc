# Writes the seeds of the geojson_reader fuzz target with Python's json:
# python3 fuzz/make_geojson_reader_seeds.py fuzz/geojson_reader tools/world-geojson/world.geo.json
import json, os, shutil, sys
out, world_path = sys.argv[1], sys.argv[2]
def dump(name, document, **options):
    with open(os.path.join(out, name), 'w', encoding='utf-8') as f:
        f.write(json.dumps(document, ensure_ascii=False, **options))
def feature(identifier, geometry, name='n', **extra):
    properties = {'name': name} if name is not None else {}
    document = {'type': 'Feature', 'properties': properties, 'geometry': geometry, **extra}
    if identifier is not None:
        document['id'] = identifier
    return document
def polygon(*rings):
    return {'type': 'Polygon', 'coordinates': list(rings)}
square = [[0, 0], [10, 0], [10, 10], [0, 10], [0, 0]]
hole = [[2, 2], [3, 2], [3, 3], [2, 2]]
with open(world_path, encoding='utf-8') as f:
    world = json.load(f)
# The four smallest countries of the demo's map, as it writes them.
smallest = sorted(world['features'], key=lambda f: len(json.dumps(f['geometry'])))[:4]
dump('world-excerpt', {'type': 'FeatureCollection', 'features': smallest}, indent=1)
dump('single-feature', feature('A', polygon(square, hole, hole), name='Örebro ü'))
dump('multi-polygon', feature('M', {'type': 'MultiPolygon', 'coordinates': [[square, hole], [[[20, -5], [30, 5], [20, -5]]], []]}))
dump('letter-case', {'type': 'FEATURECOLLECTION', 'features': [
    {'type': 'feature', 'id': 'L', 'properties': {'name': 'l'}, 'geometry': {'type': 'multipolygon', 'coordinates': [[square]]}}]})
dump('warnings', {'type': 'FeatureCollection', 'features': [
    1, 'Feature', [],
    feature(7, polygon(square)),
    feature(None, polygon(square)),
    {'type': 'Feature', 'id': 'P', 'properties': {'id': 'Q', 'name': 5}, 'geometry': polygon(square)},
    {'type': 'Feature', 'properties': {'id': 'Q'}, 'geometry': [1]},
    feature('G', {'type': 'Polygons', 'coordinates': [square]}),
    feature('E', polygon()),
    feature('R', polygon([])),
    feature('S', {'type': 'Polygon', 'coordinates': 'x'}),
    feature('T', {'type': 'MultiPolygon'}),
    feature('U', {'type': 'MultiPolygon', 'coordinates': [5, [square]]}),
    feature('V', {'type': 'Polygon', 'coordinates': [7, {}]}),
    feature('A', polygon([[0, 0], [1], ['a', 2], [3, 4, 5]])),
    feature('A', polygon(square)),
]})
dump('positions-out-of-range', feature('O', polygon(
    [[0, 0], [10, 91], [0, -90.5], [5, True], [1e300, 0], [361, 0], [-180, -90], [360, 90], [1, 1]])))
# Beyond a double's range: Python writes these as Infinity, which is not
# JSON, so the numbers are written out.
with open(os.path.join(out, 'positions-beyond-doubles'), 'w') as f:
    f.write('{"type":"Feature","id":"I","geometry":{"type":"Polygon","coordinates":'
            '[[[0,0],[1e400,0],[0,-1e400],[-1e999,1e999],[1,1],[0,0]]]}}')
# The reader tests' files as they are: a byte-order mark, numeric
# identifiers, rings without a usable position.
data = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'Core', 'Drawers', 'Map', 'data')
for name in sorted(os.listdir(data)):
    shutil.copyfile(os.path.join(data, name), os.path.join(out, name))
