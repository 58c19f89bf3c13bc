// Writes the demo's world map: the countries of the Natural Earth 1:110m
// shapes (world-atlas, TopoJSON) as one GeoJSON FeatureCollection of Polygon
// and MultiPolygon features. Every feature gets a string "id", the ISO 3166-1
// alpha-3 code found by its numeric code in the iso-codes table (so
// Antarctica is "ATA"), or, for a shape without a numeric code, "X-" and the
// letters of its name in upper case ("N. Cyprus" gives "X-NCYPRUS"); and a
// "properties" object holding its "name". Features keep the order of the
// atlas; one feature per line so that a change shows as a small diff.
//
//   node generate.js <iso_3166-1.json> <output>
'use strict';

const fs = require('fs');
const topojson = require('topojson-client');
const atlas = require('world-atlas/countries-110m.json');

function main(argv) {
    if (argv.length !== 2) {
        process.stderr.write('usage: node generate.js <iso_3166-1.json> <output>\n');
        return 2;
    }
    const [isoPath, outputPath] = argv;
    const alpha3ByNumeric = new Map();
    for (const country of JSON.parse(fs.readFileSync(isoPath, 'utf8'))['3166-1'])
        alpha3ByNumeric.set(country.numeric, country.alpha_3);

    const collection = topojson.feature(atlas, atlas.objects.countries);
    const seen = new Set();
    const lines = [];
    for (const feature of collection.features) {
        const name = feature.properties && feature.properties.name;
        if (typeof name !== 'string' || name.length === 0)
            throw new Error('a country without a name: ' + JSON.stringify(feature.id));
        const type = feature.geometry && feature.geometry.type;
        if (type !== 'Polygon' && type !== 'MultiPolygon')
            throw new Error(name + ': geometry ' + type + ' is neither Polygon nor MultiPolygon');
        let id;
        if (feature.id !== undefined) {
            id = alpha3ByNumeric.get(String(feature.id));
            if (id === undefined)
                throw new Error(name + ': numeric code ' + feature.id + ' is not in the ISO 3166-1 table');
        } else {
            id = 'X-' + name.toUpperCase().replace(/[^A-Z]/g, '');
        }
        if (seen.has(id))
            throw new Error(name + ': identifier ' + id + ' is taken');
        seen.add(id);
        const out = {
            type: 'Feature',
            id: id,
            properties: {name: name},
            geometry: {type: type, coordinates: feature.geometry.coordinates},
        };
        lines.push(JSON.stringify(out));
    }
    const text = '{"type":"FeatureCollection","features":[\n' + lines.join(',\n') + '\n]}\n';
    fs.writeFileSync(outputPath, text);
    process.stdout.write('wrote ' + lines.length + ' countries to ' + outputPath + '\n');
    return 0;
}

process.exitCode = main(process.argv.slice(2));
