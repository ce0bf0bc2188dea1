// AfxMessageBox where there is no screen: the text goes to the hook or to
// standard error, and the answer is the default button.
#include <afxwin.h>
#include <qo_message_hook.h>

#include <qo_utf.h>

#include <atomic>
#include <cstdio>
#include <string>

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

const ButtonSet* FindButtons(UINT type) {
  for (const ButtonSet& set : kButtonSets) {
    if (set.buttons == (type & MB_TYPEMASK)) return &set;
  }
  return nullptr;
}

int DefaultAnswer(const ButtonSet& set, UINT type) {
  int index = static_cast<int>((type & MB_DEFMASK) >> 8);
  return set.answers[index < set.count ? index : 0];
}

void WriteToStandardError(const WCHAR* text) {
  std::string line = qo::Utf16ToUtf8(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void QoSetMessageBoxHook(MessageBoxHook hook) { messageBoxHook.store(hook); }

int AfxMessageBox(LPCWSTR text, UINT type, UINT /*helpId*/) {
  const ButtonSet* buttons = FindButtons(type);
  if (buttons == nullptr) return 0;
  if (text == nullptr) text = WSTR("");
  if (MessageBoxHook hook = messageBoxHook.load()) {
    hook(text, type);
  } else {
    WriteToStandardError(text);
  }
  return DefaultAnswer(*buttons, type);
}
