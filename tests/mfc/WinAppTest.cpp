// The application object, its name, resources and the entry point.
#include "FrameworkFixture.h"

#include "posix/PathText.h"

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using mfc_test::FrameworkTest;

// Records the order in which the entry point calls the overridable steps. The default initResult
// of FALSE makes AfxWinMain go through start-up and exit only.
class ProbeApp : public CWinApp {
 public:
  explicit ProbeApp(BOOL initResult = FALSE, LPCWSTR name = nullptr) : CWinApp(name), initResult_(initResult) {}

  BOOL InitInstance() override {
    calls.push_back("InitInstance");
    return initResult_;
  }
  int ExitInstance() override {
    calls.push_back("ExitInstance");
    // Differs from the -1 of a failed start, so a 7 from AfxWinMain shows that the exit code came
    // from here.
    return 7;
  }
  int Run() override {
    calls.push_back("Run");
    // Calls the base too, so the test also shows that CWinApp::Run returns by itself.
    return CWinApp::Run();
  }

  // Makes SetRegistryKey, which is protected in MFC, callable from a test.
  void NameRegistryKey(LPCWSTR key) { SetRegistryKey(key); }

  std::vector<std::string> calls;

 private:
  BOOL initResult_;
};

using WinAppTest = FrameworkTest;

TEST_F(WinAppTest, TheEntryPointWithoutAnApplicationFails) {
  // Also shows that no earlier test has left its application registered.
  ASSERT_EQ(AfxGetApp(), nullptr);
  EXPECT_EQ(AfxWinMain(), -1);
}

TEST_F(WinAppTest, AStartUpThatReturnsFalseGoesStraightToExit) {
  ProbeApp app(FALSE);
  EXPECT_EQ(AfxGetApp(), &app);
  EXPECT_EQ(AfxWinMain(), 7);
  EXPECT_EQ(app.calls, (std::vector<std::string>{"InitInstance", "ExitInstance"}));
}

TEST_F(WinAppTest, AStartUpThatReturnsTrueRunsWithoutALoopOfItsOwn) {
  ProbeApp app(TRUE);
  EXPECT_EQ(AfxWinMain(), 7);
  EXPECT_EQ(app.calls, (std::vector<std::string>{"InitInstance", "Run", "ExitInstance"}));
}

TEST_F(WinAppTest, OnlyOneApplicationObjectMayExist) {
  ProbeApp app;
  // The failed constructor must leave the first object registered, as the next check shows.
  EXPECT_THROW(ProbeApp second, std::logic_error);
  EXPECT_EQ(AfxGetApp(), &app);
}

TEST_F(WinAppTest, TheApplicationGoesAwayWithItsObject) {
  { ProbeApp app; }
  EXPECT_EQ(AfxGetApp(), nullptr);
}

TEST_F(WinAppTest, TheDefaultNameIsTheExecutablesFileNameWithoutExtension) {
  ProbeApp app;
  EXPECT_EQ(std::u16string(app.m_pszAppName), u"probe");

  // The name is set on construction and worked out again in AfxWinMain. Here the last dot of the
  // path is in "dir.v2", so cutting there without looking at the separators would lose the file
  // name.
  const test_support::ScopedModuleFileName dotted(test_support::Wide(temp / "dir.v2" / "vorlane"));
  AfxWinMain();
  EXPECT_EQ(std::u16string(app.m_pszAppName), u"vorlane") << "a dot in a folder is no extension";
}

TEST_F(WinAppTest, AGivenNameIsKept) {
  ProbeApp app(FALSE, u"名字");
  AfxWinMain();
  EXPECT_EQ(std::u16string(app.m_pszAppName), u"名字");
}

TEST_F(WinAppTest, TheRegistryKeyIsOnlyRecorded) {
  ProbeApp app;
  EXPECT_EQ(app.m_pszRegistryKey, nullptr);
  app.NameRegistryKey(u"应用程序向导生成的本地应用程序");
  EXPECT_EQ(std::u16string(app.m_pszRegistryKey), u"应用程序向导生成的本地应用程序");
  // Nothing was written beside the executable, whose path lies in this folder.
  EXPECT_TRUE(std::filesystem::is_empty(temp.Path()));
}

TEST_F(WinAppTest, IconsComeFromTheResources) {
  ProbeApp app;
  EXPECT_EQ(win32_port::IconResourceId(app.LoadIcon(mfc_test::kProbeIconId)), static_cast<int>(mfc_test::kProbeIconId));
  EXPECT_EQ(app.LoadIcon(mfc_test::kProbeIconId + 1), nullptr);
}

struct Parameter {
  std::u16string text;
  BOOL flag;
  BOOL last;
  // Lets whole vectors of parameters be compared, including both flags and the order.
  bool operator==(const Parameter&) const = default;
};

class RecordingCommandLineInfo : public CCommandLineInfo {
 public:
  // Does not call the base, so each parameter is recorded just as ParseCommandLine passes it.
  void ParseParam(LPCWSTR param, BOOL flag, BOOL last) override { parameters.push_back({param, flag, last}); }
  std::vector<Parameter> parameters;
};

void PrintTo(const Parameter& parameter, std::ostream* out) {
  *out << posix::WideToPathBytes(parameter.text) << (parameter.flag ? " (flag)" : "")
       << (parameter.last ? " (last)" : "");
}

TEST_F(WinAppTest, TheCommandLineComesAsFlagsAndFileNamesInOrder) {
  ProbeApp app;
  // The program's own name is not reported. The first "--" ends the flags and is dropped, so
  // "-b.png" and the second "--" count as file names. The byte FF is not valid UTF-8 and arrives
  // as the lone surrogate DCFF, which keeps it recoverable.
  std::vector<std::string> arguments = {"vorlane", "-x", "/home/a.png", "--", "-b.png", "--", "\xFF.png"};
  std::vector<char*> argv;
  // The pointers lead into the strings above, which must not be changed or moved while argv is in
  // use.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  // Hands over the arguments, which ParseCommandLine reads later, after the application has
  // already run to its exit.
  AfxWinMain(static_cast<int>(argv.size()), argv.data());

  RecordingCommandLineInfo info;
  app.ParseCommandLine(info);
  EXPECT_EQ(info.parameters, (std::vector<Parameter>{{u"x", TRUE, FALSE},
                                                     {u"/home/a.png", FALSE, FALSE},
                                                     {u"-b.png", FALSE, FALSE},
                                                     {u"--", FALSE, FALSE},
                                                     {u"\xDCFF.png", FALSE, TRUE}}));
}

TEST_F(WinAppTest, TheControlContainerRequestIsRecorded) {
  AfxEnableControlContainer();
  EXPECT_TRUE(mfc_port::IsControlContainerEnabled());
}

TEST(CommonControls, ARecordOfTheRightSizeRegistersTheClasses) {
  // The structure is two 32-bit members, 8 bytes, so a stated size of 4 covers the first one alone
  // and is refused.
  INITCOMMONCONTROLSEX wrongSize{4, ICC_WIN95_CLASSES};
  EXPECT_FALSE(InitCommonControlsEx(&wrongSize));
  EXPECT_FALSE(InitCommonControlsEx(nullptr));
  INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  EXPECT_EQ(sizeof(INITCOMMONCONTROLSEX), 8u);
  EXPECT_TRUE(InitCommonControlsEx(&init));
  EXPECT_EQ(win32_port::RegisteredCommonControlClasses(), ICC_WIN95_CLASSES);
}

}  // namespace
