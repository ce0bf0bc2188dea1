"""Reading from several threads at once: the same records, and the GIL let
go while the library reads."""

import threading
import time
from concurrent.futures import ThreadPoolExecutor

import qoptpcparser as q

from conftest import DOCUMENTS


def test_threads_read_what_one_thread_reads():
    expected = [q.read_capabilities(p) for p in DOCUMENTS] + [q.read_ticket(p) for p in DOCUMENTS]
    with ThreadPoolExecutor(4) as pool:
        for _ in range(3):
            caps = pool.map(q.read_capabilities, DOCUMENTS)
            tickets = pool.map(q.read_ticket, DOCUMENTS)
            assert list(caps) + list(tickets) == expected


def test_other_threads_run_while_the_library_reads(big_caps):
    ticks = 0
    done = threading.Event()

    def count():
        nonlocal ticks
        while not done.is_set():
            ticks += 1

    counter = threading.Thread(target=count)
    counter.start()
    try:
        time.sleep(0.01)
        start = ticks
        q.check(big_caps)  # the library's load alone, without any record made
        during = ticks - start
    finally:
        done.set()
        counter.join()
    assert during > 1000
