# Rewrites every table under a folder as a dBase III tool writes it (Debian's python3-dbf):
# numbers of every kind as N, no I, B or Y fields, a dBase III header, the code page kept,
# deleted rows still deleted. Tables with fields dBase III cannot hold are left as they are.
# python3-dbf trims the texts it writes (a personnel number "      1" becomes "1"); the text
# bytes are put back as they were, so that the day's data stay the same and the files made
# from them can be compared with those of the program's own tables. With --texts-as-written
# the texts stay as python3-dbf writes them, left-justified: a year as such a tool leaves it.
import dbf
import os
import sys


def spec(table, name):
    kind, length, decimals, _ = table.field_info(name)
    kind = chr(kind)
    if kind == 'C':
        return 'C(%d)' % length
    if kind in 'NF':
        return 'N(%d,%d)' % (length, decimals)
    if kind == 'I':
        return 'N(11,0)'
    if kind in 'BY':
        return 'N(20,4)'
    if kind in 'DL':
        return kind
    return None


def fields_of(data):
    """(name, type, offset, length) of each field, the header length and the record length."""
    header = int.from_bytes(data[8:10], 'little')
    record = int.from_bytes(data[10:12], 'little')
    out, pos, offset = [], 32, 1
    while data[pos] != 0x0D:
        name = data[pos:pos + 11].split(b'\0')[0].decode('ascii').upper()
        length = data[pos + 16]
        out.append((name, chr(data[pos + 11]), offset, length))
        offset += length
        pos += 32
    return out, header, record


def keep_texts(before, after):
    old_fields, old_header, old_record = fields_of(before)
    new_fields, new_header, new_record = fields_of(after)
    new_at = {name: (offset, length) for name, kind, offset, length in new_fields}
    rows = int.from_bytes(before[4:8], 'little')
    out = bytearray(after)
    for i in range(rows):
        for name, kind, offset, length in old_fields:
            if kind != 'C':
                continue
            to, width = new_at[name]
            src = old_header + i * old_record + offset
            dst = new_header + i * new_record + to
            out[dst:dst + width] = before[src:src + width]
    return bytes(out)


def rewrite(path, keep):
    src = dbf.Table(path)
    src.open(dbf.READ_ONLY)
    specs = [(name, spec(src, name)) for name in src.field_names]
    if any(s is None for _, s in specs):
        src.close()
        return
    rows = [(tuple(r), dbf.is_deleted(r)) for r in src]
    codepage = src.codepage.name
    src.close()
    work = os.path.join(os.path.dirname(path), 'dbase3_work.dbf')
    out = dbf.Table(work, '; '.join('%s %s' % (n, s) for n, s in specs), codepage=codepage, dbf_type='db3')
    out.open(dbf.READ_WRITE)
    for values, deleted in rows:
        out.append(values)
        if deleted:
            dbf.delete(out[-1])
    out.close()
    with open(path, 'rb') as f:
        before = f.read()
    with open(work, 'rb') as f:
        after = f.read()
    with open(work, 'wb') as f:
        f.write(keep_texts(before, after) if keep else after)
    os.replace(work, path)


keep = '--texts-as-written' not in sys.argv[2:]
for folder, _, files in os.walk(sys.argv[1]):
    for name in sorted(files):
        if name.lower().endswith('.dbf'):
            rewrite(os.path.join(folder, name), keep)
