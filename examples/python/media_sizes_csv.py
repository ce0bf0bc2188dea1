#!/usr/bin/env python3
"""The media sizes of a fleet's printers as CSV: one row per printer and size.

    media_sizes_csv.py printer-a.xml printer-b.xml > sizes.csv
"""

import csv
import sys

import qoptpcparser


def main(paths):
    out = csv.writer(sys.stdout)
    out.writerow(["printer", "size", "display name", "width mm", "height mm"])
    status = 0
    for path in paths:
        try:
            offer = qoptpcparser.features(path)
        except (OSError, qoptpcparser.DocumentError) as error:
            print(f"{path}: {error}", file=sys.stderr)
            status = 2
            continue
        for size in offer.media_sizes:
            out.writerow([path, size.name, size.display_name, size.width_mm, size.height_mm])
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
