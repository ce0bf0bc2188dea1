// AfxMessageBox: a hook takes the text when one is set (a test, or a host
// that has no one to show it to); otherwise the system shows the box.
#include <afxwin.h>
#include <qo_message_hook.h>

#include <qo_framework_host.h>

#include <atomic>

namespace {

using MessageBoxHook = void (*)(const WCHAR* text, UINT type);

std::atomic<MessageBoxHook> messageBoxHook{nullptr};

struct ButtonSet {
  UINT buttons;
  int count;
  int answers[3];
};

// The buttons of each type, left to right, as MB_DEFBUTTONn counts them.
constexpr ButtonSet kButtonSets[] = {
    {MB_OK, 1, {IDOK}},
    {MB_OKCANCEL, 2, {IDOK, IDCANCEL}},
    {MB_ABORTRETRYIGNORE, 3, {IDABORT, IDRETRY, IDIGNORE}},
    {MB_YESNOCANCEL, 3, {IDYES, IDNO, IDCANCEL}},
    {MB_YESNO, 2, {IDYES, IDNO}},
    {MB_RETRYCANCEL, 2, {IDRETRY, IDCANCEL}},
    {MB_CANCELTRYCONTINUE, 3, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}},
};

}  // namespace

int qo::DefaultMessageBoxAnswer(UINT type) noexcept {
  for (const ButtonSet& set : kButtonSets) {
    if (set.buttons != (type & MB_TYPEMASK)) continue;
    int index = static_cast<int>((type & MB_DEFMASK) >> 8);
    return set.answers[index < set.count ? index : 0];
  }
  return 0;
}

void QoSetMessageBoxHook(MessageBoxHook hook) { messageBoxHook.store(hook); }

int AfxMessageBox(LPCWSTR text, UINT type, UINT /*helpId*/) {
  if (text == nullptr) text = WSTR("");
  if (MessageBoxHook hook = messageBoxHook.load()) {
    int answer = qo::DefaultMessageBoxAnswer(type);
    if (answer != 0) hook(text, type);
    return answer;
  }
  return qo::ShowMessageBox(text, type);
}
