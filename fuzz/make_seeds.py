#!/usr/bin/env python3
"""Lays out the seed corpora of the fuzz targets under OUT.

  make_seeds.py ROOT OUT [CORPUS]

OUT/plain, for the entry-point and the read-size targets, gets every XML
document of examples/, tests/data/ and fuzz/regressions/, and of the folder
CORPUS when it is given (a CORPUS that is not a folder is an error). OUT/faults gets the same documents, plus the
two example documents behind a header for each failpoint (see
failpoints_fuzz.cpp), once failing the first call only and once failing every
call with error information.
"""
import glob
import os
import shutil
import sys

if len(sys.argv) not in (3, 4):
    sys.exit('usage: make_seeds.py ROOT OUT [CORPUS]')
root, out = sys.argv[1], sys.argv[2]
folders = [os.path.join(root, d) for d in ('examples', 'tests/data', 'fuzz/regressions')]
if len(sys.argv) == 4:
    if not os.path.isdir(sys.argv[3]):
        sys.exit('make_seeds.py: the corpus %s is not a folder' % sys.argv[3])
    folders.append(sys.argv[3])
plain = os.path.join(out, 'plain'); faults = os.path.join(out, 'faults')
for d in (plain, faults):
    shutil.rmtree(d, ignore_errors=True); os.makedirs(d)
sources = []
for d in folders:
    sources += sorted(glob.glob(os.path.join(d, '**', '*.xml'), recursive=True))
for i, path in enumerate(sources):
    shutil.copy(path, os.path.join(plain, '%03d-%s' % (i, os.path.basename(path))))
# Declarations far longer than their first kilobyte, naming encodings whose
# markup is not ASCII bytes, or that the byte order mark contradicts.
padding = b' ' * 2000
ticket = open(os.path.join(root, 'examples', 'print-ticket.xml'), 'rb').read()
body = ticket[ticket.index(b'<psf:PrintTicket'):]
long_declarations = {
    'utf7': b'<?xml version="1.0"' + padding + b' encoding="UTF-7"?>' + body.replace(b'=', b'+AD0-'),
    'latin1': b'<?xml version="1.0"' + padding + b' encoding="ISO-8859-1"?>' + body.replace(b'psk:', b'psk:\xe9', 1),
    'utf16-latin1': b'\xff\xfe' + (b'<?xml version="1.0"' + padding + b' encoding="ISO-8859-1"?>' +
                                  body).decode('ascii').encode('utf-16-le'),
    'utf8bom-utf7': b'\xef\xbb\xbf<?xml version="1.0"' + padding + b' encoding="UTF-7"?>' + body,
}
for name, data in long_declarations.items():
    with open(os.path.join(plain, 'long-declaration-%s.xml' % name), 'wb') as f:
        f.write(data)
# The header's operation byte is taken modulo the number of failpoints, so
# 32 covers them all however many there are.
ops = 32
bodies = {}
for name in ('print-ticket.xml', 'print-capabilities.xml'):
    with open(os.path.join(root, 'examples', name), 'rb') as f:
        bodies[name] = f.read()
for name, entry in (('print-ticket.xml', 0x00), ('print-capabilities.xml', 0x10), ('print-capabilities.xml', 0x20)):
    body = bodies[name]
    for op in range(ops):
        for flags in (0, 1 | 2):
            with open(os.path.join(faults, 'op%02d-e%x-f%d' % (op, entry, flags)), 'wb') as f:
                f.write(bytes([op, 0, entry | flags, 0]) + body)
for path in sources:
    shutil.copy(path, os.path.join(faults, os.path.basename(path)))
print('seeds: %d plain, %d with failpoints' % (len(os.listdir(plain)), len(os.listdir(faults))))
