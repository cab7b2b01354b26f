"""A small reader of DBF tables for the peers: the wanted fields of every live row.

    for row in rows("2023/sps_ls.dbf", ("FAM", "IDENT", "PRIZ")): ...

Character fields come as text without their trailing blanks (code page from the header:
windows-1251 or cp866), numbers as floats (0.0 when blank; I fields as integers), logicals
as booleans, dates as "YYYYMMDD" text.
"""
import struct

_TRUE = (b"T", b"t", b"Y", b"y")


def rows(path, wanted):
    with open(path, "rb") as f:
        data = f.read()
    count, header_len, rec_len = struct.unpack_from("<IHH", data, 4)
    encoding = "cp1251" if data[29] == 0xC9 else "cp866"
    fields, offset, pos = [], 1, 32
    while data[pos] != 0x0D:
        name = data[pos:pos + 11].split(b"\0", 1)[0].decode("ascii").upper()
        kind = chr(data[pos + 11])
        width = data[pos + 16]
        if name in wanted:
            fields.append((name, kind, offset, offset + width))
        offset += width
        pos += 32
    for i in range(count):
        start = header_len + i * rec_len
        if data[start] == 0x2A:  # deleted
            continue
        row = {}
        for name, kind, a, b in fields:
            raw = data[start + a:start + b]
            if kind == "C":
                row[name] = raw.decode(encoding, "replace").rstrip(" \0")
            elif kind in "NF":
                text = raw.strip()
                row[name] = float(text) if text else 0.0
            elif kind == "L":
                row[name] = raw in _TRUE
            elif kind == "D":
                row[name] = raw.decode("ascii").strip()
            elif kind == "I":
                row[name] = int.from_bytes(raw, "little", signed=True)
            elif kind == "B":
                row[name] = struct.unpack("<d", raw)[0]
            else:
                row[name] = raw
        yield row
