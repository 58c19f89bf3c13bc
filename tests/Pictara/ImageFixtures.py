# Image fixtures for the codec tests, made with zlib and struct alone (and
# the command-line tools of libjpeg-turbo for the JPEG ones), so that the
# expected pixels come from code that shares nothing with the decoder.
#
# Usage: python3 ImageFixtures.py png        -> PNG fixtures
#        python3 ImageFixtures.py jpeg DIR   -> JPEG fixtures (cjpeg, djpeg)
#        python3 ImageFixtures.py seeds DIR  -> every fixture as a file in DIR
#                                               (the decoder's fuzz seeds)
#        python3 ImageFixtures.py readpng    -> decode a non-interlaced 8-bit
#                                               RGBA PNG from stdin (hex)
# Each fixture is one line: name, width, height, file bytes (hex) and the
# expected pixels (hex, R G B A, colours premultiplied by alpha).
import struct
import subprocess
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, color_type, depth, samples, palette=None, trns=None, interlace=False, extra=b"", tail=0,
        broken=False, split=2):
    """samples: rows of per-pixel tuples of channel values at the bit depth;
    tail: zero bytes compressed after the last row; broken: the last image
    data chunk with a wrong check value; split: chunks the image data is cut
    into (without a tail)."""
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[color_type]

    def pack_row(pixels):
        values = [v for p in pixels for v in p]
        if depth == 8:
            return bytes(values)
        if depth == 16:
            return b"".join(struct.pack(">H", v) for v in values)
        out, acc, bits = bytearray(), 0, 0
        for v in values:
            acc = (acc << depth) | v
            bits += depth
            if bits == 8:
                out.append(acc)
                acc, bits = 0, 0
        if bits:
            out.append(acc << (8 - bits))
        return bytes(out)

    raw = bytearray()
    if not interlace:
        for row in samples:
            raw += b"\x00" + pack_row(row)
    else:
        passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
        for x0, y0, dx, dy in passes:
            for y in range(y0, height, dy):
                row = [samples[y][x] for x in range(x0, width, dx)]
                if row:
                    raw += b"\x00" + pack_row(row)
    assert all(len(p) == channels for r in samples for p in r)
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, color_type, 0, 0, 1 if interlace else 0))
    if palette:
        out += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    if trns is not None:
        out += chunk(b"tRNS", trns)
    out += extra
    # Split the image data over two chunks, as encoders may.
    z = zlib.compress(bytes(raw) + bytes(tail), 9)
    if not tail:
        idats = [chunk(b"IDAT", z[len(z) * i // split : len(z) * (i + 1) // split]) for i in range(split)]
    else:
        idats = [chunk(b"IDAT", z[:64])] + [chunk(b"IDAT", z[i : i + 8192]) for i in range(64, len(z), 8192)]
    if broken:
        idats[-1] = idats[-1][:-4] + bytes(b ^ 0xFF for b in idats[-1][-4:])
    return out + b"".join(idats) + chunk(b"IEND", b"")


def premultiplied(rgba_rows):
    out = bytearray()
    for row in rgba_rows:
        for r, g, b, a in row:
            out += bytes([round(r * a / 255), round(g * a / 255), round(b * a / 255), a])
    return bytes(out)


def emit(name, width, height, data, rgba_rows):
    print(name, width, height, data.hex(), premultiplied(rgba_rows).hex())


def scale(v, depth):
    return round(v * 255 / ((1 << depth) - 1))


def png_fixtures():
    # 3 x 2, straight alpha, translucent and distinct rows.
    top = [(255, 0, 0, 255), (0, 255, 0, 128), (0, 0, 255, 0)]
    bottom = [(200, 100, 50, 64), (10, 20, 30, 255), (255, 255, 255, 1)]
    emit("rgba8", 3, 2, png(3, 2, 6, 8, [top, bottom]), [top, bottom])

    grey = [[(v,) for v in (0, 77, 255, 130)], [(1,) * 1, (254,), (128,), (3,)]]
    emit("grey8", 4, 2, png(4, 2, 0, 8, grey), [[(g[0],) * 3 + (255,) for g in r] for r in grey])

    grey2 = [[(v,) for v in (0, 1, 2, 3, 2)]]
    emit("grey2", 5, 1, png(5, 1, 0, 2, grey2), [[(scale(g[0], 2),) * 3 + (255,) for g in r] for r in grey2])

    # Grey with a transparent key value.
    greyKey = [[(v,) for v in (9, 10, 11)]]
    emit("greykey", 3, 1, png(3, 1, 0, 8, greyKey, trns=struct.pack(">H", 10)),
         [[(g[0],) * 3 + (0 if g[0] == 10 else 255,) for g in r] for r in greyKey])

    palette = [(255, 0, 0), (0, 128, 255), (7, 8, 9), (100, 200, 50)]
    alphas = bytes([255, 128, 0])  # the fourth entry has no alpha: opaque
    indices = [[(0,), (1,), (2,), (3,)], [(3,), (2,), (1,), (0,)]]
    def entry(i):
        return palette[i] + ((alphas[i],) if i < len(alphas) else (255,))
    emit("palette8", 4, 2, png(4, 2, 3, 8, indices, palette=palette, trns=alphas),
         [[entry(i[0]) for i in r] for r in indices])
    pal4 = [[(1,), (3,), (0,)]]
    emit("palette4", 3, 1, png(3, 1, 3, 4, pal4, palette=palette), [[palette[i[0]] + (255,) for i in r] for r in pal4])

    # 16-bit channels: 0x80FF scales to 129 (rounding), where dropping the
    # low byte would give 128.
    rgb16 = [[(0x80FF, 0x0000, 0xFFFF), (0x1234, 0xFEFF, 0x8080)]]
    emit("rgb16", 2, 1, png(2, 1, 2, 16, rgb16), [[tuple(scale(v, 16) for v in p) + (255,) for p in r] for r in rgb16])
    ga16 = [[(0xFFFF, 0x8000), (0x4000, 0xFFFF), (0x7F7F, 0x0101)]]
    emit("greyalpha16", 3, 1, png(3, 1, 4, 16, ga16),
         [[(scale(g, 16),) * 3 + (scale(a, 16),) for g, a in r] for r in ga16])

    # RGB with a colour key.
    rgbKey = [[(1, 2, 3), (4, 5, 6)]]
    emit("rgbkey", 2, 1, png(2, 1, 2, 8, rgbKey, trns=struct.pack(">HHH", 4, 5, 6)),
         [[p + (0 if p == (4, 5, 6) else 255,) for p in r] for r in rgbKey])

    # Adam7 interlacing, 9 x 9 so that every pass has pixels and rows of
    # uneven length.
    w = h = 9
    inter = [[((x * 29 + y * 3) % 256, (y * 31) % 256, (x * y * 7) % 256, (x * 40 + y * 9 + 20) % 256) for x in range(w)]
             for y in range(h)]
    emit("interlaced", w, h, png(w, h, 6, 8, inter, interlace=True), inter)
    # Ancillary chunks the decoder has no use for are skipped.
    textual = [[(5, 6, 7)]]
    emit("withtext", 1, 1, png(1, 1, 2, 8, textual, extra=chunk(b"tEXt", b"Comment\x00hello")),
         [[p + (255,) for p in r] for r in textual])

    # Compressed data that goes on with 16 MiB of zeros after the last row
    # (16 KB in all: a file of 1 MB holds 1 GiB), in chunks of 8 KB after a
    # first one of 64 bytes; and the same with the check value (CRC) of the
    # last chunk broken, which only a decoder that reads on finds. A 1 x 1
    # image, and the interlaced one, whose last row comes in the last pass.
    pixel = [[(9, 8, 7, 255)]]
    emit("zerotail", 1, 1, png(1, 1, 6, 8, pixel, tail=16 << 20), pixel)
    emit("zerotailbadcrc", 1, 1, png(1, 1, 6, 8, pixel, tail=16 << 20, broken=True), pixel)
    emit("interlacedzerotailbadcrc", w, h, png(w, h, 6, 8, inter, interlace=True, tail=16 << 20, broken=True), inter)

    # Image data that libpng's pngfix refuses, each checked against it here
    # (its exit status: 0x02 a CRC error, 0x10 data that does not inflate),
    # on a 32 x 32 1-bit grey chequerboard in one IDAT chunk.
    board = [[((x ^ y) & 1,) for x in range(32)] for y in range(32)]
    whole = png(32, 32, 0, 1, board, split=1)
    idat = whole.index(b"IDAT") - 4
    (length,) = struct.unpack(">I", whole[idat : idat + 4])
    data = whole[idat + 8 : idat + 8 + length]
    before, after = whole[:idat], whole[idat + 12 + length :]
    board_rgba = [[(255 * g[0],) * 3 + (255,) for g in r] for r in board]

    def idats(*parts):
        return before + b"".join(chunk(b"IDAT", p) for p in parts) + after

    def broken_crc(chunk_bytes):
        return chunk_bytes[:-4] + bytes(b ^ 0x5A for b in chunk_bytes[-4:])

    def flipped(data, at, bit=0x10):
        return data[:at] + bytes([data[at] ^ bit]) + data[at + 1 :]

    def pngfix(file):
        path = subprocess.run(["mktemp", "--suffix=.png"], stdout=subprocess.PIPE, check=True).stdout.decode().strip()
        open(path, "wb").write(file)
        run = subprocess.run(["pngfix", path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["rm", "-f", path], check=True)
        return run.returncode

    def emit_refused(name, file, status):
        assert pngfix(file) & status, (name, pngfix(file))
        print(name, 32, 32, file.hex(), "-")

    # The file intact, then the same data in IDAT chunks of one byte each:
    # the end of the stream and its Adler-32 come in chunks of their own.
    bytechunks = idats(*[data[i : i + 1] for i in range(len(data))])
    assert pngfix(whole) == 0 and pngfix(bytechunks) == 0
    emit("board", 32, 32, whole, board_rgba)
    emit("boardbytechunks", 32, 32, bytechunks, board_rgba)
    # A wrong CRC on the only IDAT chunk, whose data are intact (the kind
    # of file the PngSuite's xcsn0g01.png is).
    emit_refused("idatbadcrc", broken_crc(whole[: idat + 12 + length]) + after, 0x02)
    # A sample of the rows flipped in the first of two chunks, the second
    # holding the Adler-32 alone: the rows stored uncompressed, the CRC as
    # it was; and the rows compressed anew with the sample changed, the CRC
    # made again but the Adler-32 of the rows as they were, which alone
    # tells.
    rows = zlib.decompress(data)
    stored = zlib.compress(rows, 0)
    sample = stored.index(rows) + 1
    emit_refused("idatflippedbyte", before + chunk(b"IDAT", stored[:-4])[:8] + flipped(stored[:-4], sample)
                 + chunk(b"IDAT", stored[:-4])[-4:] + chunk(b"IDAT", stored[-4:]) + after, 0x02)
    emit_refused("idatchangedsample", idats(zlib.compress(flipped(rows, 1, 0x80), 9)[:-4], data[-4:]), 0x10)
    # The Adler-32 itself wrong, the CRC made again.
    emit_refused("badadler", idats(flipped(data, len(data) - 1, 0x01)), 0x10)
    # The data over three chunks, the last holding the Adler-32 alone:
    # wrong in it, or the last chunk's CRC wrong.
    head, middle, check = data[: len(data) // 2], data[len(data) // 2 : -4], data[-4:]
    emit_refused("splitbadadler", idats(head, middle, flipped(check, 1, 0x80)), 0x10)
    emit_refused("splitlastbadcrc",
                 before + chunk(b"IDAT", head) + chunk(b"IDAT", middle) + broken_crc(chunk(b"IDAT", check)) + after,
                 0x02)
    # The stream cut short after the rows: its Adler-32 is missing.
    emit_refused("nocheckvalue", idats(head, middle), 0x10)
    # After the chunk where the stream ends, an IDAT chunk of garbage with
    # a wrong CRC, which pngfix reads (and reports) but the decoder never
    # reaches: the image is whole.
    emit("garbageafterthedata", 32, 32, idats(data) [: -len(after)] + broken_crc(chunk(b"IDAT", b"garbage")) + after,
         board_rgba)

    # Headers that ask for more pixels than the decoder allows: 20000 x
    # 20000 (4e8 > 2^28) with almost no data.
    big = png(1, 1, 6, 8, [[(1, 2, 3, 4)]])
    ihdr = struct.pack(">IIBBBBB", 20000, 20000, 8, 6, 0, 0, 0)
    big = big[:8] + chunk(b"IHDR", ihdr) + big[8 + 25 :]
    print("huge", 20000, 20000, big.hex(), "-")


def unfilter(raw, width, height, bpp):
    stride = width * bpp
    rows, prev, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind = raw[pos]
        line = bytearray(raw[pos + 1 : pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        rows.append(bytes(line))
        prev = line
    return b"".join(rows)


def read_png():
    data = bytes.fromhex(sys.stdin.read().strip())
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, header = 8, b"", None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos : pos + 4])
        kind = data[pos + 4 : pos + 8]
        body = data[pos + 8 : pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length : pos + 12 + length])
        assert crc == zlib.crc32(kind + body) & 0xFFFFFFFF
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, color_type, _, _, interlace = header
    assert depth == 8 and color_type == 6 and interlace == 0, header
    print(width, height, unfilter(zlib.decompress(idat), width, height, 4).hex())


def jpeg_fixtures(directory):
    # A smooth 24 x 16 picture, so that every tool's output stays close to it.
    w, h = 24, 16
    ppm = b"P6 %d %d 255\n" % (w, h) + bytes(
        v for y in range(h) for x in range(w) for v in (x * 10, y * 15, 128 + x * 2 - y * 3))
    source = directory + "/source.ppm"
    open(source, "wb").write(ppm)

    def cjpeg(*options):
        return subprocess.run(["cjpeg", *options, source], check=True, stdout=subprocess.PIPE).stdout

    def djpeg(data, warning=None):
        """The pixels djpeg gives; with a warning, djpeg must print it."""
        path = directory + "/fixture.jpg"
        open(path, "wb").write(data)
        run = subprocess.run(["djpeg", "-pnm", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if warning is None:
            assert run.returncode == 0, run.stderr
        else:
            assert run.returncode == 2 and warning in run.stderr, (run.returncode, run.stderr)
        magic, width, height, _, pixels = run.stdout.split(maxsplit=4)
        channels = 3 if magic == b"P6" else 1
        return [[tuple(pixels[(y * int(width) + x) * channels + c] for c in range(channels)) * (3 // channels)
                 + (255,) for x in range(int(width))] for y in range(int(height))]

    def emit_jpeg(name, data, warning=None):
        emit(name, w, h, data, djpeg(data, warning))

    jfif = cjpeg("-quality", "90")
    emit_jpeg("jfif", jfif)
    # The JFIF segment (APP0) replaced by a minimal Exif segment (APP1).
    (app0,) = struct.unpack(">H", jfif[4:6])
    rest = jfif[4 + app0 :]
    exif = b"Exif\x00\x00II*\x00\x08\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    emit_jpeg("exif", jfif[:2] + b"\xff\xe1" + struct.pack(">H", len(exif) + 2) + exif + rest)
    # No application segment at all: the tables follow the start of image.
    emit_jpeg("bare", jfif[:2] + rest)
    emit_jpeg("progressive", cjpeg("-quality", "80", "-progressive"))
    emit_jpeg("grey", cjpeg("-grayscale"))
    emit_jpeg("nosubsampling", cjpeg("-sample", "1x1"))
    # The size in the frame header raised to 65000 x 65000 (4.2e9 pixels).
    sof = jfif.find(b"\xff\xc0")
    huge = jfif[: sof + 5] + struct.pack(">HH", 65000, 65000) + jfif[sof + 9 :]
    print("huge", 65000, 65000, huge.hex(), "-")

    # Damaged files, which djpeg decodes with a warning (exit status 2):
    # cut to 90 %, and the entropy-coded data hit in its middle by eight
    # all-ones bytes (a code no Huffman table holds) or by a stray marker.
    def emit_damaged(name, data, warning):
        path = directory + "/damaged.jpg"
        open(path, "wb").write(data)
        run = subprocess.run(["djpeg", "-pnm", path], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        assert run.returncode == 2 and warning in run.stderr, (name, run.returncode, run.stderr)
        print(name, w, h, data.hex(), "-")

    (length,) = struct.unpack(">H", jfif[jfif.find(b"\xff\xda") + 2 :][:2])
    scan = jfif.find(b"\xff\xda") + 2 + length
    middle = (scan + len(jfif) - 2) // 2
    emit_damaged("cut", jfif[: len(jfif) * 9 // 10], b"Premature end of JPEG file")
    emit_damaged("badcode", jfif[:middle] + b"\xff\x00" * 8 + jfif[middle + 16 :], b"bad Huffman code")
    emit_damaged("straymarker", jfif[:middle] + b"\xff\xd5" + jfif[middle + 2 :], b"premature end of data segment")
    progressive = cjpeg("-quality", "80", "-progressive")
    emit_damaged("progressivecut", progressive[: len(progressive) * 9 // 10], b"Premature end of JPEG file")
    # Sixteen bytes after the data of the first scan, which the entropy
    # decoder did not use.
    first = progressive.find(b"\xff\xda")
    after = first + 2 + struct.unpack(">H", progressive[first + 2 : first + 4])[0]
    after = progressive.find(b"\xff\xc4", after)
    emit_damaged("scangap", progressive[:after] + bytes(range(1, 17)) + progressive[after:],
                 b"extraneous bytes before marker 0xc4")
    # A restart marker out of its order: restart after every block, the
    # first marker's number changed from 0 to 3.
    restarts = cjpeg("-quality", "90", "-restart", "1B")
    rst0 = restarts.find(b"\xff\xd0")
    emit_damaged("badrestart", restarts[:rst0] + b"\xff\xd3" + restarts[rst0 + 2 :], b"instead of RST0")

    # Warnings about the header alone, on intact pixels: djpeg warns (exit
    # status 2) and shows the picture it shows without the warning.
    intact = djpeg(jfif)
    def emit_header_warning(name, data, warning):
        assert djpeg(data, warning) == intact, name
        emit_jpeg(name, data, warning)

    # JFIF revision 2.01 (version 1 is the only one there is).
    revision = bytearray(jfif)
    assert revision[6:11] == b"JFIF\x00"
    revision[11] = 2
    emit_header_warning("jfifrevision", bytes(revision), b"unknown JFIF revision number 2.01")
    # An Adobe segment (APP14) in place of the JFIF one, with a colour
    # transform code that does not exist (3): read as YCbCr.
    adobe = b"Adobe" + struct.pack(">HHHB", 100, 0, 0, 3)
    emit_header_warning("adobetransform", jfif[:2] + b"\xff\xee" + struct.pack(">H", len(adobe) + 2) + adobe + rest,
                        b"Unknown Adobe color transform code 3")
    # Three stray bytes between the JFIF segment and the tables.
    emit_header_warning("headergap", jfif[: 4 + app0] + b"\x00\x01\x02" + rest, b"3 extraneous bytes before marker 0xdb")

    # Progressive greyscale files of many scans: the coefficient 63 is sent
    # again and again (each scan a new first pass, 11 bytes), which is
    # valid and changes nothing, but makes a pass over the image each time.
    # 256 scans decode; a 257th is one too many.
    script = directory + "/scans.txt"
    open(script, "w").write("0: 0 0 0 0;\n0: 1 62 0 0;\n0: 63 63 0 0;\n")
    grey = cjpeg("-grayscale", "-quality", "90", "-scans", script)
    last = grey.rfind(b"\xff\xda")
    for scans in (256, 257):
        many = grey[:-2] + grey[last:-2] * (scans - 3) + grey[-2:]
        assert many.count(b"\xff\xda") == scans
        if scans == 256:
            emit_jpeg("scans256", many)
        else:
            print("scans257", w, h, many.hex(), "-")


if __name__ == "__main__":
    if sys.argv[1] == "png":
        png_fixtures()
    elif sys.argv[1] == "jpeg":
        jpeg_fixtures(sys.argv[2])
    elif sys.argv[1] == "seeds":
        import contextlib, io, tempfile
        text = io.StringIO()
        with contextlib.redirect_stdout(text), tempfile.TemporaryDirectory() as work:
            png_fixtures()
            jpeg_fixtures(work)
        for line in text.getvalue().splitlines():
            name, _, _, data, _ = line.split()
            kind = "jpeg" if data.startswith("ffd8") else "png"
            open("%s/%s-%s" % (sys.argv[2], kind, name), "wb").write(bytes.fromhex(data))
    else:
        read_png()
