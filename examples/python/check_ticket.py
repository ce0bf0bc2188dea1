#!/usr/bin/env python3
"""A ticket checked against a printer: one finding a line, as ptpc validate
says them; exit status 0 when the printer honours the ticket, 1 when not.

    check_ticket.py job-ticket.xml printer.xml
"""

import sys

import qoptpcparser


def main(ticket_path, capabilities_path):
    ticket = qoptpcparser.read_ticket(ticket_path)
    findings = qoptpcparser.validate(ticket, capabilities_path)
    for finding in findings:
        print(f"{ticket_path}: {finding.message}")
    if not findings:
        print(f"{ticket_path}: {ticket.copies} copies, {ticket.duplex.name}, "
              f"{ticket.media_size_name or 'default size'}: honoured")
    return 1 if findings else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
