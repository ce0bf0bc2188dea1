"""What reaches the host from the platform becomes MemoryError, ComError or
Error; the platform's failpoints (armed on the reading thread) bring them."""

import ctypes
import os

import pytest

import qoptpcparser as q
from qoptpcparser import _native

from conftest import EXAMPLES

E_FAIL = 0x80004005
E_OUTOFMEMORY = 0x8007000E


class Failure(ctypes.Structure):
    _fields_ = [("hr", ctypes.c_int32), ("nth", ctypes.c_ulong), ("persistent", ctypes.c_bool),
                ("errorInfo", ctypes.c_bool), ("description", ctypes.c_wchar_p)]


def loaded_platform():
    """The stand-in that the module already loaded."""
    return ctypes.CDLL(os.environ.get("QO_PLATFORM_FILE", "libqoplatform.so.0.3"),
                       mode=os.RTLD_NOLOAD)


@pytest.fixture
def fail():
    """Arms a failpoint of the stand-in that the module already loaded."""
    platform = loaded_platform()

    def arm(name, hr):
        failure = Failure(ctypes.c_int32(hr).value, 1, False, False, None)
        assert platform.QoFailArmByName(name.encode(), ctypes.byref(failure))

    yield arm
    platform.QoFailDisarmAll()


@pytest.mark.parametrize("read", [q.read_ticket, q.read_capabilities, q.check])
def test_out_of_memory_from_the_platform_is_memory_error(fail, read):
    fail("IXMLDOMDocument::load", E_OUTOFMEMORY)
    with pytest.raises(MemoryError):
        read(EXAMPLES / "print-ticket.xml")


def test_another_com_error_is_com_error_with_its_hresult(fail):
    fail("IXMLDOMDocument::load", E_FAIL)
    with pytest.raises(q.ComError) as error:
        q.read_ticket(EXAMPLES / "print-ticket.xml")
    assert error.value.hresult == E_FAIL and error.value.text
    assert str(error.value).startswith("COM error 0x80004005: ")


def test_a_read_that_fails_keeps_nothing_of_its_document(fail):
    live = loaded_platform().QoLiveObjects
    before = live()
    fail("IXMLDOMDocument::load", E_FAIL)
    with pytest.raises(q.ComError):
        q.read_capabilities(EXAMPLES / "print-capabilities.xml")
    assert live() == before


def test_a_library_that_made_no_document_is_trouble(fail):
    fail("CoCreateInstance", E_FAIL)
    with pytest.raises(q.Error, match="made no XML document"):
        q.read_ticket(EXAMPLES / "print-ticket.xml")


def test_a_record_of_another_type_is_refused():
    with pytest.raises(TypeError, match="expected a PrintCapabilitiesData"):
        _native.features(q.read_ticket(EXAMPLES / "print-ticket.xml"))
    with pytest.raises(TypeError):
        q.features(q.read_ticket(EXAMPLES / "print-ticket.xml"))
