# Rewrites every table under a folder as a dBase III tool writes it (Debian's python3-dbf):
# numbers of every kind as N, no I, B or Y fields, a dBase III header, the code page kept,
# deleted rows still deleted. Tables with fields dBase III cannot hold are left as they are.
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


def rewrite(path):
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
    os.replace(work, path)


for folder, _, files in os.walk(sys.argv[1]):
    for name in sorted(files):
        if name.lower().endswith('.dbf'):
            rewrite(os.path.join(folder, name))
