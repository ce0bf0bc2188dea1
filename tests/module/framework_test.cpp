// The framework piece: a module's start-up and shut-down through its
// application object, the module states, the message box.
#include <afxwin.h>
#include <qo_message_hook.h>
#include <qo_module_entry.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// What the application object saw of the framework while it ran.
struct Seen {
  int inits = 0;
  int exits = 0;
  CWinApp* appAtInit = nullptr;
  HINSTANCE instanceAtInit = nullptr;
  std::u16string nameAtInit;
  HINSTANCE resourceAtExit = nullptr;
  CWinApp* appAtExit = nullptr;
};

// A resource handle that no module has.
char resourceAnchor;
HINSTANCE const kResource = reinterpret_cast<HINSTANCE>(&resourceAnchor);

enum class Start { Succeed, Refuse, Throw };

class TestApp : public CWinApp {
 public:
  explicit TestApp(Start start, LPCWSTR name = nullptr) : CWinApp(name), start_(start) {}

  BOOL InitInstance() override {
    ++seen.inits;
    seen.appAtInit = AfxGetApp();
    seen.instanceAtInit = AfxGetInstanceHandle();
    seen.nameAtInit = AfxGetAppName();
    if (start_ == Start::Throw) throw std::runtime_error("no start");
    if (start_ == Start::Refuse) return FALSE;
    AfxSetResourceHandle(kResource);
    return CWinApp::InitInstance();
  }
  int ExitInstance() override {
    ++seen.exits;
    seen.resourceAtExit = AfxGetResourceHandle();
    seen.appAtExit = AfxGetApp();
    // A death test's child has only its output to tell.
    std::fputs("ExitInstance\n", stderr);
    return CWinApp::ExitInstance();
  }

  const AFX_MSGMAP* Map() const { return GetMessageMap(); }

  Seen seen;

 private:
  Start start_;

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestApp, CWinApp)
END_MESSAGE_MAP()

TEST(Framework, RunsTheStartUpAndTheShutDownWithTheModulesStateCurrent) {
  HINSTANCE executable = GetModuleHandleW(nullptr);
  TestApp app(Start::Succeed);
  {
    testing::internal::CaptureStderr();
    QoModuleEntry entry(app);
    EXPECT_EQ(app.seen.inits, 1);
    EXPECT_EQ(app.seen.exits, 0);
    EXPECT_EQ(app.seen.appAtInit, &app);
    // The object lives in the test program, which is therefore its module.
    EXPECT_EQ(app.seen.instanceAtInit, executable);
    EXPECT_EQ(app.m_hInstance, executable);
    EXPECT_EQ(app.seen.nameAtInit, u"module_test");
    EXPECT_EQ(std::u16string(app.m_pszAppName), u"module_test");
    // Between start-up and shut-down the process's own state is current.
    EXPECT_EQ(AfxGetApp(), nullptr);
    EXPECT_EQ(AfxGetResourceHandle(), executable);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ExitInstance\n");
  EXPECT_EQ(app.seen.exits, 1);
  EXPECT_EQ(app.seen.appAtExit, &app);
  EXPECT_EQ(app.seen.resourceAtExit, kResource);
  EXPECT_EQ(AfxGetApp(), nullptr);
}

TEST(Framework, KeepsTheNameTheApplicationWasGiven) {
  TestApp app(Start::Succeed, WSTR("Quillon"));
  testing::internal::CaptureStderr();
  { QoModuleEntry entry(app); }
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(app.seen.nameAtInit, u"Quillon");
}

// Outside LoadLibraryW only the process can fail: as a process whose module
// does not start, it ends, after the module's ExitInstance, before any
// further code of the host runs.
TEST(FrameworkDeathTest, EndsTheProcessWhenAStartUpFailsOutsideLoadLibrary) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (Start start : {Start::Refuse, Start::Throw}) {
    SCOPED_TRACE(start == Start::Refuse ? "refused" : "threw");
    EXPECT_EXIT(
        {
          TestApp app(start);
          QoModuleEntry entry(app);
          std::fputs("went on\n", stderr);
        },
        testing::ExitedWithCode(127), "^ExitInstance\n$");
  }
}

TEST(Framework, ChainsMessageMapsToTheRootMap) {
  TestApp app(Start::Succeed);
  const AFX_MSGMAP* map = app.Map();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->lpEntries[0].nMessage, 0u);
  ASSERT_NE(map->pfnGetBaseMap, nullptr);
  const AFX_MSGMAP* root = map->pfnGetBaseMap();
  EXPECT_NE(root, map);
  EXPECT_EQ(root->pfnGetBaseMap, nullptr);
  EXPECT_EQ(root->lpEntries[0].nMessage, 0u);
}

struct Shown {
  std::u16string text;
  UINT type;
};
std::vector<Shown> shown;

void Record(const WCHAR* text, UINT type) { shown.push_back({text, type}); }

class MessageBox : public ::testing::Test {
 protected:
  void SetUp() override {
    shown.clear();
    QoSetMessageBoxHook(&Record);
  }
  void TearDown() override { QoSetMessageBoxHook(nullptr); }
};

// No one can press a button here: the box answers its default one.
TEST_F(MessageBox, AnswersTheDefaultButtonOfItsType) {
  struct Case {
    UINT type;
    int answer;
  };
  const Case cases[] = {
      {MB_OK, IDOK},
      {MB_OK | MB_ICONERROR, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_YESNO, IDYES},
      {MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION | MB_TASKMODAL, IDNO},
      {MB_RETRYCANCEL | MB_DEFBUTTON3, IDRETRY},  // fewer buttons: the first
      {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    shown.clear();
    EXPECT_EQ(AfxMessageBox(WSTR("Continue?"), c.type), c.answer);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"Continue?");
    EXPECT_EQ(shown[0].type, c.type);
  }
}

TEST_F(MessageBox, ShowsNothingForUnknownButtonsAndAnEmptyTextForNull) {
  EXPECT_EQ(AfxMessageBox(WSTR("never"), 7), 0);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(AfxMessageBox(nullptr), IDOK);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, u"");
}

TEST_F(MessageBox, WritesTheTextAsUtf8ToStandardErrorWithoutAHook) {
  QoSetMessageBoxHook(nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(AfxMessageBox(u"Gr\u00FC\u00DFe \u2713"), IDOK);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Gr\xC3\xBC\xC3\x9F"
            "e \xE2\x9C\x93\n");
  EXPECT_TRUE(shown.empty());
}

}  // namespace
