// Writes the demo's world map: the countries of the Natural Earth 1:110m
// shapes (world-atlas, TopoJSON) as one GeoJSON FeatureCollection of Polygon
// and MultiPolygon features. Every feature gets a string "id", the ISO 3166-1
// alpha-3 code found by its numeric code in the iso-codes table (so
// Antarctica is "ATA"), or, for a shape without a numeric code, "X-" and the
// letters of its name in upper case ("N. Cyprus" gives "X-NCYPRUS"); and a
// "properties" object holding its "name". Features keep the order of the
// atlas; one feature per line so that a change shows as a small diff.
//
// Every ring is made plain for a flat map (mendPolygons): a ring that runs
// across the antimeridian (its longitudes jump from +180 to -180) is cut
// there into rings closed along the line, each on its own side; a ring
// that goes round a pole is closed along the whole degree of latitude
// beyond its southern- or northernmost position; a ring twisted into a loop (its edges crossing) loses the
// reversed loop; repeated positions and rings without area go.
//
//   node generate.js <iso_3166-1.json> <output>
'use strict';

const fs = require('fs');
const topojson = require('topojson-client');
const atlas = require('world-atlas/countries-110m.json');

// ------------------------------------------------------------ rings

function sameXY(a, b) {
    return a[0] === b[0] && a[1] === b[1];
}

// The ring without its closing position and without repeated neighbours.
function openRing(ring) {
    const out = [];
    for (const p of ring)
        if (out.length === 0 || !sameXY(out[out.length - 1], p))
            out.push([p[0], p[1]]);
    while (out.length > 1 && sameXY(out[0], out[out.length - 1]))
        out.pop();
    return out;
}

function closeRing(points) {
    return points.concat([[points[0][0], points[0][1]]]);
}

function signedArea(points) {
    let sum = 0;
    for (let i = 0; i < points.length; ++i) {
        const a = points[i], b = points[(i + 1) % points.length];
        sum += a[0] * b[1] - b[0] * a[1];
    }
    return sum / 2;
}

// Longitudes made continuous: a step of more than 180 degrees is taken as
// one across the antimeridian. Returns the points and the whole turn the
// ring makes (0, or +-360 for a ring round a pole).
function unwrap(points) {
    const out = [[points[0][0], points[0][1]]];
    let shift = 0;
    for (let i = 1; i <= points.length; ++i) {
        const p = points[i % points.length];
        const before = points[i - 1][0];
        if (p[0] - before > 180)
            shift -= 360;
        else if (before - p[0] > 180)
            shift += 360;
        if (i < points.length)
            out.push([p[0] + shift, p[1]]);
    }
    return {points: out, turn: shift};
}

// A ring round a pole, unwrapped over a whole turn, closed along a
// latitude just beyond its extreme one on the pole's side.
function closeRoundPole(points, turn) {
    const south = points.reduce((sum, p) => sum + p[1], 0) < 0;
    const extreme = points.reduce((e, p) => (south ? Math.min(e, p[1]) : Math.max(e, p[1])), points[0][1]);
    // The whole degree beyond the extreme: the closing edge touches no
    // position of the ring.
    const edge = south ? Math.floor(extreme) - (Number.isInteger(extreme) ? 1 : 0)
                       : Math.ceil(extreme) + (Number.isInteger(extreme) ? 1 : 0);
    const first = points[0], last = points[points.length - 1];
    // The last position unwrapped lies a turn from the first one.
    const out = points.slice();
    out.push([first[0] + turn, first[1]]);
    // Along the latitude in steps of 60 degrees: no edge of the flat map
    // is longer than half a turn.
    const steps = Math.abs(turn) / 60;
    for (let k = 0; k <= steps; ++k)
        out.push([first[0] + turn - (turn * k) / steps, edge]);
    if (sameXY(last, out[out.length - 1]))
        out.pop();
    return openRing(out);
}

// The pieces of an open ring on either side of the meridian x = line, each
// closed along the line. Along the line the polygon's inside is the spans
// between the crossings taken two by two from the south; each span joins
// the end of one piece of boundary to the start of the next.
function cutAtMeridian(points, line, what) {
    const side = (p) => (p[0] < line ? -1 : p[0] > line ? 1 : 0);
    const marked = [];
    for (let i = 0; i < points.length; ++i) {
        const a = points[i], b = points[(i + 1) % points.length];
        marked.push(a);
        if (side(a) * side(b) < 0) {
            const t = (line - a[0]) / (b[0] - a[0]);
            marked.push([line, a[1] + t * (b[1] - a[1])]);
        }
    }
    const pieces = [];
    for (const wanted of [-1, 1]) {
        // Start just after a position on the other side, so no chain is
        // split at the start of the list.
        const n = marked.length;
        const start = marked.findIndex((p) => side(p) === -wanted);
        const chains = [];
        let chain = null;
        for (let k = 1; k <= n; ++k) {
            const p = marked[(start + k) % n];
            if (side(p) === -wanted) {
                if (chain)
                    chains.push(chain);
                chain = null;
            } else {
                if (!chain)
                    chain = [];
                chain.push(p);
            }
        }
        if (chain)
            chains.push(chain);
        const kept = [];
        for (let c of chains) {
            // Edges along the line at either end belong to no piece.
            while (c.length > 1 && side(c[0]) === 0 && side(c[1]) === 0)
                c = c.slice(1);
            while (c.length > 1 && side(c[c.length - 1]) === 0 && side(c[c.length - 2]) === 0)
                c = c.slice(0, -1);
            if (c.some((p) => side(p) === wanted)) {
                if (side(c[0]) !== 0 || side(c[c.length - 1]) !== 0)
                    throw new Error(what + ': a piece of the ring does not end on the antimeridian');
                kept.push(c);
            }
        }
        const ends = [];
        kept.forEach((c, index) => {
            ends.push({y: c[0][1], chain: index, start: true});
            ends.push({y: c[c.length - 1][1], chain: index, start: false});
        });
        ends.sort((a, b) => a.y - b.y || (a.start === b.start ? a.chain - b.chain : a.start ? 1 : -1));
        const nextChain = new Map();
        for (let k = 0; k < ends.length; k += 2) {
            const [a, b] = [ends[k], ends[k + 1]];
            if (a.start === b.start)
                throw new Error(what + ': the ring\'s pieces do not pair along the antimeridian');
            if (a.start)
                nextChain.set(b.chain, a.chain);
            else
                nextChain.set(a.chain, b.chain);
        }
        const used = new Set();
        for (let first = 0; first < kept.length; ++first) {
            if (used.has(first))
                continue;
            let piece = [];
            for (let c = first; !used.has(c); c = nextChain.get(c)) {
                used.add(c);
                piece = piece.concat(kept[c]);
            }
            pieces.push(openRing(piece));
        }
    }
    return pieces;
}

// Splits an open ring at its first crossing of two edges into two loops;
// null when no edges cross.
function splitAtCrossing(points) {
    const n = points.length;
    const orient = (a, b, c) => Math.sign((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]));
    for (let i = 0; i < n; ++i) {
        const p = points[i], q = points[(i + 1) % n];
        for (let j = i + 2; j < n; ++j) {
            if (i === 0 && j === n - 1)
                continue;
            const r = points[j], s = points[(j + 1) % n];
            if (orient(p, q, r) * orient(p, q, s) < 0 && orient(r, s, p) * orient(r, s, q) < 0) {
                const d = (q[0] - p[0]) * (s[1] - r[1]) - (q[1] - p[1]) * (s[0] - r[0]);
                const t = ((r[0] - p[0]) * (s[1] - r[1]) - (r[1] - p[1]) * (s[0] - r[0])) / d;
                const x = [p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1])];
                // The loop through the first position keeps it first.
                const inner = points.slice(i + 1, j + 1).concat([x]);
                const outer = points.slice(0, i + 1).concat([x], points.slice(j + 1));
                return [openRing(inner), openRing(outer)];
            }
        }
    }
    return null;
}

// The loops of a ring whose turn agrees with the whole ring's; a loop
// turning the other way is a twist of the outline, not land.
function untwist(points, what, log) {
    const sense = Math.sign(signedArea(points));
    const done = [];
    const todo = [points];
    while (todo.length > 0) {
        const ring = todo.pop();
        const split = splitAtCrossing(ring);
        if (!split) {
            done.push(ring);
            continue;
        }
        for (const loop of split) {
            if (loop.length >= 3 && Math.sign(signedArea(loop)) === sense)
                todo.push(loop);
            else
                log(what + ': dropped a twisted loop of ' + loop.length + ' positions');
        }
    }
    return done;
}

// One ring as the plain rings of a flat map, every longitude in
// [-180, 180].
function mendRing(ring, what, log) {
    let points = openRing(ring);
    if (points.length < 3)
        return [];
    const unwrapped = unwrap(points);
    points = unwrapped.points;
    if (unwrapped.turn !== 0) {
        points = closeRoundPole(points, unwrapped.turn);
        log(what + ': closed round the pole');
    }
    let pieces = [points];
    const xs = points.map((p) => p[0]);
    const low = Math.min(...xs), high = Math.max(...xs);
    for (let line = Math.ceil((low - 180) / 360) * 360 + 180; line < high; line += 360) {
        if (line <= low)
            continue;
        const cut = [];
        for (const piece of pieces)
            cut.push(...cutAtMeridian(piece, line, what));
        log(what + ': cut at the antimeridian into ' + cut.length);
        pieces = cut;
    }
    const out = [];
    for (const piece of pieces) {
        // The piece lies between two meridians 360 apart: moved by whole
        // turns so that its middle falls in [-180, 180].
        const px = piece.map((p) => p[0]);
        const middle = (Math.min(...px) + Math.max(...px)) / 2;
        const move = -360 * Math.round(middle / 360);
        const moved = piece.map((p) => [p[0] + move, p[1]]);
        for (const loop of untwist(moved, what, log))
            if (loop.length >= 3 && signedArea(loop) !== 0)
                out.push(closeRing(loop));
    }
    return out;
}

// The polygons of a feature with every ring mended; a polygon whose outer
// ring was cut keeps no holes (none of the atlas' do).
function mendPolygons(polygons, name, log) {
    const out = [];
    polygons.forEach((polygon, index) => {
        const what = name + ' polygon ' + index;
        const outers = mendRing(polygon[0], what, log);
        if (outers.length === 0) {
            log(what + ': dropped, it has no area');
            return;
        }
        const holes = [];
        for (let h = 1; h < polygon.length; ++h)
            holes.push(...mendRing(polygon[h], what + ' hole ' + h, log));
        if (outers.length > 1 && holes.length > 0)
            throw new Error(what + ': a ring with holes is cut in pieces');
        if (outers.length === 1)
            out.push([outers[0]].concat(holes));
        else
            for (const outer of outers)
                out.push([outer]);
    });
    return out;
}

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
        const given = type === 'Polygon' ? [feature.geometry.coordinates] : feature.geometry.coordinates;
        const log = (text) => process.stdout.write(id + ' ' + text + '\n');
        const polygons = mendPolygons(given, name, log);
        if (polygons.length === 0)
            throw new Error(name + ': no polygon with an area');
        const out = {
            type: 'Feature',
            id: id,
            properties: {name: name},
            geometry: polygons.length === 1 ? {type: 'Polygon', coordinates: polygons[0]}
                                            : {type: 'MultiPolygon', coordinates: polygons},
        };
        lines.push(JSON.stringify(out));
    }
    const text = '{"type":"FeatureCollection","features":[\n' + lines.join(',\n') + '\n]}\n';
    fs.writeFileSync(outputPath, text);
    process.stdout.write('wrote ' + lines.length + ' countries to ' + outputPath + '\n');
    return 0;
}

process.exitCode = main(process.argv.slice(2));
