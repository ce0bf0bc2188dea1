"""What the Python module's tests share: the suite's documents, and ptpc's
answers on them, which the module's must equal."""

import json
import os
import pathlib
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
DATA = pathlib.Path(os.environ.get("QO_TEST_DATA_DIR", ROOT / "tests" / "data"))
EXAMPLES = pathlib.Path(os.environ.get("QO_EXAMPLES_DIR", ROOT / "examples"))
PTPC = os.environ.get("QO_PTPC_PATH", str(ROOT / "build" / "bin" / "ptpc"))

DOCUMENTS = sorted(DATA.glob("*.xml")) + sorted(EXAMPLES.glob("*.xml"))


def ptpc_lines(*args):
    """ptpc's JSON lines, whatever its exit status."""
    result = subprocess.run([PTPC, *map(str, args)], capture_output=True, check=False)
    return [json.loads(line) for line in result.stdout.splitlines()]


def caps_document(features):
    """A capabilities document of `features` features of three options each."""
    items = "".join(
        f'<psf:Feature name="ns:F{i}"><psf:Option name="ns:A"/><psf:Option name="ns:B">'
        f'<psf:ScoredProperty name="ns:S"><psf:Value xsi:type="xsd:integer">{i}</psf:Value>'
        f'</psf:ScoredProperty></psf:Option><psf:Option name="ns:C"/></psf:Feature>'
        for i in range(features))
    return ('<?xml version="1.0"?><psf:PrintCapabilities version="1" '
            'xmlns:psf="http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework" '
            'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
            'xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:ns="urn:x">'
            f'{items}</psf:PrintCapabilities>').encode()


@pytest.fixture(scope="session")
def big_caps():
    return caps_document(20000)
