// Like the entry-point target, with one failpoint armed for the read. The
// input's first four bytes choose it:
//   byte 0  the operation (modulo the number of failpoints)
//   byte 1  which call of it fails first (1 to 64)
//   byte 2  bit 0 every later call fails too; bit 1 the failing object
//           reports error information; bits 2-3 the code (E_FAIL,
//           E_OUTOFMEMORY, E_ACCESSDENIED, a private code); bits 4-5 the entry
//           point (ticket, capabilities, custom printer only)
//   byte 3  reserved, so that the document starts on a boundary
// and the rest is the document. A COM error may reach the host only with the
// injected code (E_OUTOFMEMORY for a failed string allocation); nothing else
// may, and nothing is left behind.
#include "fuzz_support.h"

#include <memory>

namespace {

constexpr HRESULT kCodes[] = {E_FAIL, E_OUTOFMEMORY, E_ACCESSDENIED,
                              static_cast<HRESULT>(0x8004DEADu)};

struct Plan {
  QoFailOp op;
  QoFailure failure;
  int entry;
};

Plan PlanOf(const std::uint8_t* head) {
  Plan plan{};
  plan.op = static_cast<QoFailOp>(head[0] % static_cast<int>(QoFailOp::Count));
  plan.failure.nth = 1u + head[1] % 64u;
  plan.failure.persistent = (head[2] & 1) != 0;
  plan.failure.errorInfo = (head[2] & 2) != 0;
  plan.failure.description = WSTR("injected by the fuzzer");
  plan.failure.hr = kCodes[(head[2] >> 2) & 3];
  plan.entry = ((head[2] >> 4) & 3) % 3;
  return plan;
}

void Read(int entry, IStream* stream) {
  volatile std::size_t sink = 0;
  if (entry == 0) {
    std::unique_ptr<PrintTicketData> ticket(getPrintTicket(stream));
    if (!ticket) qo_fuzz::Fail("getPrintTicket gave no record");
    sink = sink + qo_fuzz::Touch(*ticket);
    return;
  }
  std::unique_ptr<PrintCapabilitiesData> caps(getPrintCapabilities(stream, entry == 2));
  if (!caps) qo_fuzz::Fail("getPrintCapabilities gave no record");
  sink = sink + qo_fuzz::Touch(*caps);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  qo_fuzz::EnsureCom();
  Plan plan = PlanOf(data);
  IStreamPtr stream = qo_fuzz::StreamOf(data + 4, size - 4);
  qo_fuzz::Baseline baseline(stream);
  QoFailArm(plan.op, &plan.failure);
  try {
    Read(plan.entry, stream);
  } catch (const _com_error& error) {
    HRESULT allowed = plan.op == QoFailOp::BstrAlloc ? E_OUTOFMEMORY : plan.failure.hr;
    if (error.Error() != allowed) qo_fuzz::Fail("a COM error with a code that was not injected");
    if (QoFailFired(plan.op) == 0) qo_fuzz::Fail("a COM error although no failpoint fired");
  } catch (...) {
    qo_fuzz::Fail("an exception other than _com_error left an entry point");
  }
  QoFailDisarmAll();
  baseline.Check();
  return 0;
}
