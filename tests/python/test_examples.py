"""The scripts of examples/python do what docs/python.md says."""

import csv
import io
import subprocess
import sys

from conftest import EXAMPLES


def run(script, *args):
    return subprocess.run([sys.executable, str(EXAMPLES / "python" / script), *map(str, args)],
                          capture_output=True, text=True, check=False)


def test_media_sizes_as_csv_one_row_per_printer_and_size():
    result = run("media_sizes_csv.py", EXAMPLES / "print-capabilities.xml",
                 EXAMPLES / "print-ticket.xml")
    rows = list(csv.reader(io.StringIO(result.stdout)))
    assert rows[1] == [str(EXAMPLES / "print-capabilities.xml"), "psk:ISOA4", "A4", "210", "297"]
    assert "not a PrintCapabilities" in result.stderr and result.returncode == 2


def test_a_ticket_checked_against_a_printer():
    honoured = run("check_ticket.py", EXAMPLES / "print-ticket.xml",
                   EXAMPLES / "print-capabilities.xml")
    assert honoured.returncode == 0 and "honoured" in honoured.stdout
    refused = run("check_ticket.py", EXAMPLES / "print-ticket.xml",
                  EXAMPLES / "print-capabilities-mono.xml")
    assert refused.returncode == 1 and "is constrained" in refused.stdout
