/*
 * Tests the whole life of the system driver against fake plug-ins: start-up from arguments and
 * configuration, opening, frames, queued input, console output and destruction. A test usually
 * sets a configuration, runs Initialize through the fixture, and then checks the printed text, the
 * recorded fatal-error calls, the start status and the plug-in log, which gives the order of
 * driver calls. Many tests clear that log after Initialize so that only the step under test is
 * compared. A system registers itself in the global System while it lives, so tests that need two
 * give the first its own scope.
 */
#include "system_helpers.h"
#include "fakes/fakeplugin.h"
#include "system/console.h"
#include "system/eventring.h"
#include "system/inputevent.h"
#include "system/keyboardinput.h"
#include "system/mouseinput.h"
#include "system/iface/driver2d.h"
#include "system/iface/driver3d.h"
#include "system/iface/netdriver.h"
#include "system/iface/netmanager.h"
#include "system/iface/soundrender.h"
#include "geom/intrect.h"
#include "util/cfgfile.h"
#include "util/message.h"

#include <cstdarg>

#include <memory>
#include <type_traits>
#include <unistd.h>
#include <utility>

namespace {

using Args = std::vector<const char*>;

// Option values of a fake driver, read back through its option interface.
nxOptionValue DriverOption(nxBase* driver, int index) {
  // Zeroed, so a missing driver or one without an option interface reads as 0 or false.
  nxOptionValue value = {};
  nxDriverOptions* options = nullptr;
  if (driver && nxSucceeded(driver->QueryInterface(IID_nxDriverOptions,
                                                   reinterpret_cast<void**>(&options)))) {
    options->GetOption(index, &value);
    // Gives back the reference that QueryInterface handed out.
    options->Release();
  }
  return value;
}

class SystemCore : public SystemTest {
 protected:
  // Belongs to the fixture, so it outlives the systems that tests create as local variables and
  // keeps its values between two runs in one test.
  FakeEngineOptions engine;

  // Runs Initialize with the program name and the arguments; returns what it printed, on
  // standard output and then on standard error (which errors and warnings go to).
  std::string Initialize(TestSystem& system, Args args, bool* ok = nullptr,
                         std::string* errors = nullptr) {
    // Parsing starts after the program name. The vector is a copy, so the caller's list stays as
    // it was and a table row can be used again.
    args.insert(args.begin(), "prog");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool result = system.Initialize(static_cast<int>(args.size()), args.data(), &engine);
    if (ok) *ok = result;
    // Both captures are ended whether or not the caller wants the errors, since a stream left
    // captured would break the next capture.
    const std::string stderrText = testing::internal::GetCapturedStderr();
    if (errors) *errors = stderrText;
    return testing::internal::GetCapturedStdout() + stderrText;
  }
};

TEST_F(SystemCore, DefaultsWithoutConfiguration) {
  TestSystem system;
  bool ok = false;
  Initialize(system, {}, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(640, system.FrameWidth);
  EXPECT_EQ(480, system.FrameHeight);
  EXPECT_EQ(8, system.depth);
  EXPECT_TRUE(systemGraphicsClassId == CLSID_FakeGraphics);
  EXPECT_TRUE(systemSoundClassId == CLSID_FakeSound);
  EXPECT_TRUE(systemNetDriverClassId == CLSID_FakeNetDriver);
  EXPECT_TRUE(systemNetManagerClassId == CLSID_FakeNetManager);
  EXPECT_NE(nullptr, system.driver3D);
  EXPECT_NE(nullptr, system.driver2D);
  EXPECT_NE(nullptr, system.driver2DInfo);
  EXPECT_NE(nullptr, system.SoundRender);
  EXPECT_NE(nullptr, system.NetDriver);
  EXPECT_NE(nullptr, system.NetManager);
  ASSERT_NE(nullptr, system.eventQueue);
  EXPECT_EQ(256, system.eventQueue->GetCapacity());
  EXPECT_NE(nullptr, system.keyboard);
  EXPECT_NE(nullptr, system.mouse);
  EXPECT_TRUE(fatalCalls.empty());
  // All four drivers are created before the 3D driver is initialized. Nothing is opened yet, as
  // that waits for Open.
  EXPECT_EQ("3d.Create;snd.Create;net.Create;mgr.Create;3d.Initialize;", PluginLog());
}

TEST_F(SystemCore, ArgumentTable) {
  struct Case {
    const char* what;
    Args args;
    const char* config;
    int width, height, depth;
    const nxCLSID* driver;
    const char* printed;  // a text the output must contain, or "" for none
  };
  // A short name after -driver gets the prefix "nubrix.graphics3d.", so "opengl" becomes
  // "nubrix.graphics3d.opengl", while the DRIVER key holds the full name. Only the option
  // announces its choice. The last row has no leading dash, so it is left to the program and is
  // not reported as unknown.
  const Case cases[] = {
      {"-mode", {"-mode", "800x600"}, "", 800, 600, 8, &CLSID_FakeGraphics, ""},
      {"-MODE ignores case", {"-MODE", "320x200"}, "", 320, 200, 8, &CLSID_FakeGraphics, ""},
      {"-depth", {"-depth", "16"}, "", 640, 480, 16, &CLSID_FakeGraphics, ""},
      {"-depth 32", {"-depth", "32"}, "", 640, 480, 32, &CLSID_FakeGraphics, ""},
      {"configuration",
       {},
       "[VideoDriver]\nWIDTH = 1024\nHEIGHT = 768\nDEPTH = 32\n",
       1024,
       768,
       32,
       &CLSID_FakeGraphics,
       ""},
      {"-driver",
       {"-driver", "opengl"},
       "",
       640,
       480,
       8,
       &CLSID_FakeGraphicsOther,
       "Use 3D driver 'nubrix.graphics3d.opengl'.\n"},
      {"DRIVER key",
       {},
       "[VideoDriver]\nDRIVER = nubrix.graphics3d.opengl\n",
       640,
       480,
       8,
       &CLSID_FakeGraphicsOther,
       ""},
      {"-driver beats DRIVER",
       {"-driver", "software"},
       "[VideoDriver]\nDRIVER = nubrix.graphics3d.opengl\n",
       640,
       480,
       8,
       &CLSID_FakeGraphics,
       "Use 3D driver 'nubrix.graphics3d.software'.\n"},
      {"program argument", {"world.zip"}, "", 640, 480, 8, &CLSID_FakeGraphics, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The configuration of the row before must not leak into a row that has none.
    delete SystemConfig;
    SystemConfig = nullptr;
    if (*c.config) SetConfig(c.config);
    TestSystem system;
    bool ok = false;
    const std::string printed = Initialize(system, c.args, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(c.width, system.FrameWidth);
    EXPECT_EQ(c.height, system.FrameHeight);
    EXPECT_EQ(c.depth, system.depth);
    EXPECT_TRUE(systemGraphicsClassId == *c.driver);
    // A row without an expected text demands complete silence, not just the absence of one
    // message.
    if (*c.printed) EXPECT_NE(std::string::npos, printed.find(c.printed)) << printed;
    else EXPECT_EQ("", printed);
    EXPECT_TRUE(fatalCalls.empty());
  }
}

TEST_F(SystemCore, OptionsReachTheirInterfaces) {
  struct Case {
    Args args;
    const char* option;  // engine option to check
    nxOptionValue expected;
  };
  // Both start as false Booleans; yes is then switched to true by its member name.
  nxOptionValue yes = {kOptionBool, {0}}, no = {kOptionBool, {0}};
  yes.b = true;
  const Case cases[] = {
      {{"-rad"}, "rad", yes},
      {{"-norad"}, "rad", no},
      {{"-noaccthg"}, "accthg", no},
      {{"-recalc"}, "recalc", yes},
      {{"-INHRECALC"}, "inhrecalc", yes},
      {{"-fov", "120"}, "fov", {kOptionInt, {120}}},
      {{"-Fov", "30"}, "fov", {kOptionInt, {30}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    // Brings back the default values, so an option set by the row before cannot satisfy this one.
    engine = FakeEngineOptions();
    // Booleans start at the opposite of what the option should make of them.
    for (int i = 0; i < FakeEngineOptions::kCount; i++)
      if (std::string(FakeEngineOptions::kTable[i].name) == c.option &&
          c.expected.type == kOptionBool)
        engine.values[i].b = !c.expected.b;
    TestSystem system;
    Initialize(system, c.args);
    const nxOptionValue& value = engine.Value(c.option);
    if (c.expected.type == kOptionInt) EXPECT_EQ(c.expected.i, value.i);
    else EXPECT_EQ(c.expected.b, value.b);
    EXPECT_TRUE(fatalCalls.empty());
  }

  engine = FakeEngineOptions();
  TestSystem system;
  // One command line with three owners: cosfact belongs to the engine, g3dint to the 3D driver and
  // g2dbool to the 2D driver. The last one takes no value, so it can end the line.
  Initialize(system, {"-cosfact", "0.25", "-g3dint", "5", "-g2dbool"});
  EXPECT_FLOAT_EQ(0.25f, engine.Value("cosfact").f);
  EXPECT_EQ(5, DriverOption(system.driver3D, 0).i);
  EXPECT_TRUE(DriverOption(system.driver2D, 0).b);
}

TEST_F(SystemCore, SharedOptionNameGoesToThe2DDriverFirst) {
  TestSystem system;
  Initialize(system, {"-shared", "3"});
  // The engine and both drivers offer an option of this name. Only the first owner found gets the
  // value: the 2D driver holds 3, the 3D driver stays at 0 and the engine sees no call.
  EXPECT_EQ(3, DriverOption(system.driver2D, 1).i);
  EXPECT_EQ(0, DriverOption(system.driver3D, 1).i);
  EXPECT_TRUE(engine.calls.empty());
}

TEST_F(SystemCore, UnknownOptionCallsTheFatalHook) {
  TestSystem system;
  const std::string printed = Initialize(system, {"-bogus", "-fov", "70"});
  EXPECT_EQ(
      "Unknown commandline parameter '-bogus'!\n"
      "        (Use '-help' to get a list of options)\n",
      printed);
  // The hook is called once, with code 0. The recording hook returns, which is what lets the check
  // of -fov below succeed.
  EXPECT_EQ(std::vector<int>{0}, fatalCalls);
  // Errors also go to the debug file.
  EXPECT_NE(std::string::npos, scratch.Read("debug.txt").find("Unknown commandline parameter"));
  EXPECT_EQ(70, engine.Value("fov").i);  // a hook that returns lets parsing go on
}

TEST_F(SystemCore, ModesAndDepthsThatMakeNoFrameAreRefused) {
  // Each message is the start or the whole of what is printed. A mode needs two positive numbers
  // with nothing after them, so both "800" and "800x600x" are refused.
  const struct {
    Args args;
    const char* message;
  } cases[] = {
      {{"-mode", "0x0"}, "Mode '0x0' unknown"},
      {{"-mode", "abc"}, "Mode 'abc' unknown"},
      {{"-mode", "-5x-5"}, "Mode '-5x-5' unknown"},
      {{"-mode", "800"}, "Mode '800' unknown"},
      {{"-mode", "800x600x"}, "Mode '800x600x' unknown"},
      {{"-mode", "70000x480"}, "Mode '70000x480' unknown"},
      {{"-mode", "99999999999x1"}, "Mode '99999999999x1' unknown"},
      {{"-depth", "7"}, "Depth '7' unknown: give 8, 15, 16, 24 or 32 bits per pixel\n"},
      {{"-depth", "0"}, "Depth '0' unknown"},
      {{"-depth", "32bit"}, "Depth '32bit' unknown"},
      {{"-depth", "-8"}, "Depth '-8' unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    fatalCalls.clear();
    TestSystem system;
    // Starts true, so the false checked below must come from Initialize.
    bool ok = true;
    std::string errors;
    Initialize(system, c.args, &ok, &errors);
    EXPECT_FALSE(ok);
    // One call only. Unlike an unknown option, a refused value makes Initialize fail even though
    // the hook returns.
    EXPECT_EQ(std::vector<int>{0}, fatalCalls);
    EXPECT_NE(std::string::npos, errors.find(c.message)) << errors;
    // A refused value leaves the frame at its defaults of 640 by 480 and 8 bits.
    EXPECT_EQ(640, system.FrameWidth);
    EXPECT_EQ(480, system.FrameHeight);
    EXPECT_EQ(8, system.depth);
  }
}

TEST_F(SystemCore, UtilityMessagesGoThroughTheSystemWhileItLives) {
  // The call returns the output it replaces, so this remembers the one in use before a system
  // exists, for the comparison at the end.
  const nxUtilMessageFunc standardError = UtilSetMessageOutput(nullptr);
  {
    TestSystem system;
    // The argument holds a percent sequence of its own. It must arrive unchanged, which shows that
    // the finished text is not formatted a second time on its way through the system.
    UtilPrintf(kMsgWarning, "member '%s' is damaged\n", "a%sb");
    EXPECT_NE(std::string::npos, scratch.Read("debug.txt").find("member 'a%sb' is damaged"));
  }
  // The system gone, the utilities are back on standard error.
  EXPECT_EQ(standardError, UtilSetMessageOutput(nullptr));
}

// Start-up never ends the process: with the default hook it returns, and its status tells the
// program's main how to end (0 after the help, 1 after an error it has already printed).
TEST_F(SystemCore, StartStatusTellsTheProgramHowToEnd) {
  // The result of Initialize and the status can differ. After "-bogus" alone, Initialize succeeds
  // but the status is kFailed, and "-bogus" followed by "-help" shows the help yet still counts as
  // failed, so an error outweighs the help.
  const struct {
    Args args;
    const char* config;
    bool ok;
    nxStartStatus status;
    const char* printed;
  } cases[] = {
      {{}, "", true, nxStartStatus::kStarted, ""},
      {{"-HELP"}, "", false, nxStartStatus::kHelpShown, "Options"},
      {{"-mode", "0x0"}, "", false, nxStartStatus::kFailed, "Mode '0x0' unknown"},
      {{"-depth", "7"}, "", false, nxStartStatus::kFailed, "Depth '7' unknown"},
      // An option whose value would come next comes last.
      {{"-mode"}, "", false, nxStartStatus::kFailed, "Option '-mode' needs a value!"},
      {{"-depth"}, "", false, nxStartStatus::kFailed, "Option '-depth' needs a value!"},
      {{"-DRIVER"}, "", false, nxStartStatus::kFailed, "Option '-DRIVER' needs a value!"},
      {{"-fov"}, "", false, nxStartStatus::kFailed, "Option '-fov' needs a value!"},
      {{"-cosfact"}, "", false, nxStartStatus::kFailed, "Option '-cosfact' needs a value!"},
      // A hook that returns lets parsing go on; the error still decides.
      {{"-bogus"}, "", true, nxStartStatus::kFailed, "Unknown commandline parameter '-bogus'!"},
      {{"-bogus", "-help"}, "", false, nxStartStatus::kFailed, "Options"},
      {{}, "[Fake]\nFailCreate = 1\n", false, nxStartStatus::kFailed, "Error loading graphics"},
  };
  // SetUp installed the recording hook. With none set, errors come straight back to the caller;
  // TearDown restores the old one.
  FatalErrorHandler = nullptr;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? c.config : c.args[0]);
    // Rows without settings still get a configuration, only an empty one, unlike the tests that
    // leave SystemConfig null.
    SetConfig(c.config);
    TestSystem system;
    // Starts as the opposite of the expected result, so Initialize must write it.
    bool ok = !c.ok;
    const std::string printed = Initialize(system, c.args, &ok);
    EXPECT_EQ(c.ok, ok);
    EXPECT_EQ(c.status, system.StartStatus());
    EXPECT_NE(std::string::npos, printed.find(c.printed)) << printed;
  }
}

// A value an option cannot take ends start-up as a bad -mode does: the message, the
// fatal-error hook, and a failed start; the option keeps its value.
TEST_F(SystemCore, BadOptionValuesEndStartUp) {
  // The first rows fail while the text is read: the number must fill the whole value, without a
  // leading blank, and must fit its type, which 1e99 does not for a float. The two refuse rows
  // read well but are turned down by SetOption. A Boolean has no value to quote, so its message
  // names only the option. Names are printed as typed, as "-FOV" shows.
  const struct {
    Args args;
    bool refuse;  // the option's owner refuses every value
    const char* printed;
  } cases[] = {
      {{"-fov", "abc"}, false, "Value 'abc' of '-fov' unknown: give a whole number\n"},
      {{"-FOV", "12x"}, false, "Value '12x' of '-FOV' unknown: give a whole number\n"},
      {{"-fov", ""}, false, "Value '' of '-fov' unknown: give a whole number\n"},
      {{"-fov", " 5"}, false, "Value ' 5' of '-fov' unknown: give a whole number\n"},
      {{"-fov", "99999999999"},
       false,
       "Value '99999999999' of '-fov' unknown: give a whole number\n"},
      {{"-cosfact", "abc"}, false, "Value 'abc' of '-cosfact' unknown: give a number\n"},
      {{"-cosfact", "nan"}, false, "Value 'nan' of '-cosfact' unknown: give a number\n"},
      {{"-cosfact", "1e99"}, false, "Value '1e99' of '-cosfact' unknown: give a number\n"},
      {{"-fov", "-3"}, true, "Value '-3' of '-fov' is out of the option's range\n"},
      {{"-rad"}, true, "Option '-rad' was refused\n"},
  };
  FatalErrorHandler = nullptr;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.args[0]) + (c.args.size() > 1 ? c.args[1] : ""));
    engine = FakeEngineOptions();
    // Set after the assignment above, which would otherwise reset it to false.
    engine.refuseValues = c.refuse;
    TestSystem system;
    bool ok = true;
    const std::string printed = Initialize(system, c.args, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(nxStartStatus::kFailed, system.StartStatus());
    EXPECT_NE(std::string::npos, printed.find(c.printed)) << printed;
    // Both options keep their defaults of 90 and 0.5, whichever of the two the row tried to
    // change.
    EXPECT_EQ(90, engine.Value("fov").i);
    EXPECT_FLOAT_EQ(0.5f, engine.Value("cosfact").f);
  }
}

// A later Initialize starts from a clean status.
TEST_F(SystemCore, StartStatusIsResetByEachInitialize) {
  FatalErrorHandler = nullptr;
  TestSystem system;
  Initialize(system, {"-help"});
  EXPECT_EQ(nxStartStatus::kHelpShown, system.StartStatus());
  bool ok = false;
  // The same object is started again. If the status of the help run were kept, this start would
  // still read as kHelpShown.
  Initialize(system, {}, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(nxStartStatus::kStarted, system.StartStatus());
}

// An option line: the option part, the description from column 21.
std::string OptionLine(const std::string& option, const std::string& description) {
  std::string line = option;
  // Pads short option parts with blanks: "  -fov <val>" has 12 characters and gets 9 more. A part
  // longer than 21 would be cut, so such lines cannot be built with this helper.
  line.resize(21, ' ');
  return line + description + "\n";
}

TEST_F(SystemCore, HelpText) {
  TestSystem system;
  // The drivers must exist before the help is printed, as two of its sections list their options.
  Initialize(system, {});
  testing::internal::CaptureStdout();
  system.Help();
  const std::string help = testing::internal::GetCapturedStdout();
  // The sections run from the engine through the 3D and 2D drivers to the general options. Values
  // in parentheses are the current ones, with Booleans as yes or no and floats with six decimals.
  // Switches such as -recalc show none.
  const std::string expected =
      "Options for 3D engine:\n" + OptionLine("  -fov <val>", "Field of Vision (90)") +
      OptionLine("  -rad/norad", "Pseudo-radiosity system (yes)") +
      OptionLine("  -accthg/noaccthg", "Accurate shadows for things (no)") +
      OptionLine("  -cosfact <val>", "Cosinus factor for lighting (0.500000)") +
      OptionLine("  -reflect <val>", "Max number of reflections for radiosity (4)") +
      OptionLine("  -recalc", "Force recalculation of lightmaps") +
      OptionLine("  -inhrecalc", "Inhibit automatic recalculation of lightmaps") +
      OptionLine("  -shared <val>", "Shared by both drivers (0)") + "Options for 3D rasterizer:\n" +
      OptionLine("  -g3dint <val>", "3D integer (7)") +
      OptionLine("  -shared <val>", "Shared by both drivers (0)") + "Options for 2D rasterizer:\n" +
      OptionLine("  -g2dbool/nog2dbool", "2D boolean (no)") +
      OptionLine("  -shared <val>", "Shared by both drivers (0)") +
      "General options:\n"
      "  -help              this help\n"
      "  -mode <w>x<y>      set resolution (default=640x480)\n"
      "  -depth <d>         set depth (default=8 bpp)\n"
      // The 3D drivers the registry file names, in its order.
      "  -driver <s>        the 3D driver (software, opengl, missing)\n"
      "  -winsize <w>,<y>   set window size (default=max fit mode multiple)\n"
      "  -winpos <x>,<y>    set window position in percent of screen (default=center)\n";
  EXPECT_EQ(expected, help);
}

// A field of view left at 0 is the frame height by the time the world is drawn: the help shows
// that, for the frame the options so far give.
TEST_F(SystemCore, HelpShowsTheFieldOfViewARunGets) {
  engine.values[0].i = 0;
  TestSystem system;
  // Order matters here: -mode comes before -help, so the frame is already 200 high when the help
  // is printed and the 0 shows as 200.
  const std::string help = Initialize(system, {"-mode", "320x200", "-help"});
  EXPECT_NE(std::string::npos, help.find(OptionLine("  -fov <val>", "Field of Vision (200)")))
      << help;
  // A field of view that was given wins over the frame height, so 300 is shown as it stands.
  const std::string given = Initialize(system, {"-fov", "300", "-help"});
  EXPECT_NE(std::string::npos, given.find(OptionLine("  -fov <val>", "Field of Vision (300)")))
      << given;
}

// Option lines whose parts are long: an option part that reaches the description's column
// stands on a line of its own, and a long description goes on in further lines.
class LongOptions : public FakeEngineOptions {
 public:
  // Only the count and the descriptions are replaced. Values still come from the base class, so
  // the Boolean at index 2 reads the false stored there and prints as "(no)".
  nxResult GetNumberOptions(int* count) override {
    *count = 3;
    return kOk;
  }
  nxResult GetOptionDescription(int index, nxOptionDescription* d) override {
    static const nxOptionDescription table[] = {
        {0, "averyveryverylongoptionname", "Short", kOptionSwitch},
        {1, "x",
         "A description that goes on and on well past the end of the seventy-eight "
         "columns and then some more words",
         kOptionSwitch},
        {2, "interlace", "every other line each frame", kOptionBool},
    };
    // The bound, the count of 3 above and the rows of the table must change together.
    if (index < 0 || index > 2) return kEFail;
    *d = table[index];
    return kOk;
  }
};

TEST_F(SystemCore, LongOptionLinesKeepTheirColumns) {
  TestSystem system;
  LongOptions options;
  testing::internal::CaptureStdout();
  // Called directly, without Initialize, since printing one interface needs no drivers.
  system.PrintOptions(&options);
  const std::string printed = testing::internal::GetCapturedStdout();
  const std::string column(21, ' ');
  // The first option part has 30 characters and "  -interlace/nointerlace" has 24. Both pass
  // column 21, so their descriptions start on the next line. "  -x" is short and shares its line
  // with the description, which then wraps at a word boundary.
  EXPECT_EQ("  -averyveryverylongoptionname\n" + column + "Short\n" +
                "  -x                 A description that goes on and on well past the end of\n" +
                column + "the seventy-eight columns and then some more words\n" +
                "  -interlace/nointerlace\n" + column + "every other line each frame (no)\n",
            printed);
  // Walks the output line by line. The difference between end and start is the length without the
  // line break, so a line may hold 78 characters at most.
  for (size_t start = 0, end; (end = printed.find('\n', start)) != std::string::npos;
       start = end + 1)
    EXPECT_LE(end - start, 78u);
}

TEST_F(SystemCore, UnknownDriverClassNames) {
  struct Case {
    const char* config;
    std::string message;
  };
  const std::string registry = scratch.File("nxCOM.cfg");
  const std::string tail =
      " is not registered in the component registry file '" + registry + "'.\n";
  // The message tells where the name came from, by section and key, so that a user knows which
  // setting to change.
  const Case cases[] = {
      {"[VideoDriver]\nDRIVER = nubrix.graphics3d.nope\n",
       "Class 'nubrix.graphics3d.nope' ([VideoDriver] DRIVER)" + tail},
      {"[Network]\nNetDriver = nope\n", "Class 'nope' ([Network] NetDriver)" + tail},
      {"[Network]\nNetManager = nope\n", "Class 'nope' ([Network] NetManager)" + tail},
      {"[Sound]\nSoundRender = nope\n", "Class 'nope' ([Sound] SoundRender)" + tail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    SetConfig(c.config);
    TestSystem system;
    bool ok = true;
    // The whole output is compared, so one unknown name gives one message.
    EXPECT_EQ(c.message, Initialize(system, {}, &ok));
    EXPECT_FALSE(ok);
    EXPECT_EQ(nullptr, system.driver3D);
    // Every class name is looked up before any driver is created. An unknown sound class therefore
    // stops the start with nothing made, while a known one that cannot be created does not.
    EXPECT_EQ("", PluginLog());  // nothing was created
  }
}

TEST_F(SystemCore, UnreadableRegistryFileIsNamed) {
  const std::string missing = scratch.File("no/such/nxCOM.cfg");
  // The file is named by NX_COM when Initialize runs, so changing the variable between two systems
  // is enough to switch registries.
  env.Set("NX_COM", missing);
  {
    TestSystem system;
    bool ok = true;
    EXPECT_EQ("Cannot read the component registry file '" + missing +
                  "', so class 'nubrix.graphics3d.software' ([VideoDriver] DRIVER) is unknown.\n"
                  "Set NX_COM to the registry file that the build wrote "
                  "(build/bin/nxCOM.cfg).\n",
              Initialize(system, {}, &ok));
    EXPECT_FALSE(ok);
  }
  // The name that -driver made is said to come from there.
  env.Set("NX_COM", scratch.File("nxCOM.cfg"));
  TestSystem system;
  std::string errors;
  // Here the name comes from the command line, so the message names the option in place of a
  // configuration key. It shows the full class name made from "nope".
  Initialize(system, {"-driver", "nope"}, nullptr, &errors);
  EXPECT_NE(std::string::npos, errors.find("Class 'nubrix.graphics3d.nope' (option -driver) is not "
                                           "registered in the component registry file '" +
                                           scratch.File("nxCOM.cfg") + "'.\n"))
      << errors;
}

TEST_F(SystemCore, DriverNameTooLongIsRefused) {
  TestSystem system;
  const std::string name(5000, 'x');  // longer than any message buffer
  bool ok = true;
  // The argument points into name, which must stay alive during the call.
  const std::string printed = Initialize(system, {"-driver", name.c_str()}, &ok);
  EXPECT_FALSE(ok);
  // Only the end of the message is compared, so the test does not settle how much of the name is
  // shown.
  EXPECT_NE(std::string::npos, printed.find("is too long!\n"));
  // The override stays empty. A name cut to fit could otherwise select a class that nobody asked
  // for.
  EXPECT_STREQ("", system.SystemDriverClassOverride);
}

TEST_F(SystemCore, PluginFailures) {
  struct Case {
    const char* config;
    std::string message;
    // Whether the start succeeds in spite of the failure, which is so only when graphics are
    // available.
    bool graphics;
  };
  // A library that cannot be loaded is named with the loader's reason before the line.
  const std::string missing = scratch.File("missing.so");
  // A 3D driver that exists but cannot supply its 2D driver or the information on it counts as
  // missing graphics, so those rows end with the same line as a failed creation.
  const Case cases[] = {
      {"[VideoDriver]\nDRIVER = nubrix.graphics3d.missing\n",
       "Cannot load module '" + missing + "': " + missing +
           ": cannot open shared object file: No such file or directory\n"
           "Error loading graphics context server\n",
       false},
      {"[Fake]\nFailCreate = 1\n", "Error loading graphics context server\n", false},
      {"[Fake]\nFailGet2D = 1\n", "Error loading graphics context server\n", false},
      {"[Fake]\nFailInfo = 1\n", "Error loading graphics context server\n", false},
      {"[Fake]\nFailSoundCreate = 1\n", "Error creating sound render context server.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    fatalCalls.clear();
    SetConfig(c.config);
    TestSystem system;
    bool ok = false;
    EXPECT_EQ(c.message, Initialize(system, {}, &ok));
    // The hook is called once in every row, even for the sound failure after which the start goes
    // on.
    EXPECT_EQ(std::vector<int>{0}, fatalCalls);
    // Without graphics nothing can be shown; a missing sound renderer is survivable.
    EXPECT_EQ(c.graphics, ok);
  }
}

TEST_F(SystemCore, DriverThatCannotInitializeFailsTheStart) {
  // The driver can be created here and fails only in its own Initialize, a later step than the
  // failures above.
  SetConfig("[Fake]\nFailInitialize = 1\n");
  TestSystem system;
  bool ok = true;
  Initialize(system, {}, &ok);
  EXPECT_FALSE(ok);
}

TEST_F(SystemCore, OpenTakesTheFrameFromThe2DDriver) {
  SetConfig("[Fake]\nWidth = 400\nHeight = 300\nPixelBytes = 4\n");
  TestSystem system;
  Initialize(system, {});
  // Drops the records of creation, so the comparison at the end covers Open alone.
  ClearPluginLog();
  ASSERT_TRUE(system.Open("Title"));
  EXPECT_EQ(400, system.FrameWidth);
  EXPECT_EQ(300, system.FrameHeight);
  // The depth follows from the driver's pixel size: 4 bytes times 8 bits is 32, in place of the
  // default 8.
  EXPECT_EQ(32, system.depth);
  EXPECT_TRUE(system.keyboard->IsOpen());
  EXPECT_TRUE(system.mouse->IsOpen());
  // Graphics open first, then sound, the network driver and the network manager.
  // OpenStopsAtTheFirstFailure relies on this order.
  EXPECT_EQ("3d.Open(Title);snd.Open;net.Open;mgr.Open;", PluginLog());
}

// The system holds the frame's size for everyone: nobody else writes it, and the size a driver
// opened, whatever was asked, is what the system and its interface answer from then on.
TEST_F(SystemCore, TheFrameTheDriverOpenedIsTheOneEveryReaderGets) {
  // The doubled parentheses make decltype yield the type of the expression, a reference to the
  // member. With single ones it would yield the declared type, and for a plain int the check would
  // pass even if the member could be written.
  static_assert(!std::is_assignable_v<decltype((std::declval<nxSystemCore&>().FrameWidth)), int>,
                "only the system writes the frame's width");
  static_assert(!std::is_assignable_v<decltype((std::declval<nxSystemCore&>().FrameHeight)), int>,
                "only the system writes the frame's height");
  SetConfig("[Fake]\nWidth = 400\nHeight = 300\n");
  TestSystem system;
  Initialize(system, {"-mode", "800x600"});
  int width = 0, height = 0;
  // Before Open the interface answers with the size asked for, here 800 by 600. The driver's 400
  // by 300 replaces it only once the driver has opened.
  system.scfiSystem.GetWidth(&width);
  system.scfiSystem.GetHeight(&height);
  EXPECT_EQ(800, width);
  EXPECT_EQ(600, height);
  ASSERT_TRUE(system.Open("Title"));
  system.scfiSystem.GetWidth(&width);
  system.scfiSystem.GetHeight(&height);
  EXPECT_EQ(400, width);
  EXPECT_EQ(300, height);
  EXPECT_EQ(width, system.FrameWidth);
  EXPECT_EQ(height, system.FrameHeight);
}

TEST_F(SystemCore, OpenStopsAtTheFirstFailure) {
  SetConfig("[Fake]\nFailOpen = 1\n");
  {
    TestSystem system;
    Initialize(system, {});
    ClearPluginLog();
    EXPECT_FALSE(system.Open("Title"));
    // The keyboard stays closed when the 3D driver fails, and the log shows that sound was not
    // tried.
    EXPECT_FALSE(system.keyboard->IsOpen());
    EXPECT_EQ("3d.Open(Title);", PluginLog());
  }
  SetConfig("[Fake]\nFailSoundOpen = 1\n");
  TestSystem system;
  Initialize(system, {});
  ClearPluginLog();
  EXPECT_FALSE(system.Open("Title"));
  // The 3D driver is already open when sound fails, and neither network driver is reached.
  EXPECT_EQ("3d.Open(Title);snd.Open;", PluginLog());
}

TEST_F(SystemCore, DestructionClosesThenReleasesInOrder) {
  {
    TestSystem system;
    Initialize(system, {});
    ASSERT_TRUE(system.Open("T"));
    ClearPluginLog();
  }
  // The log can still be read after the system is gone, because the fixture holds the plug-in
  // loaded itself.
  EXPECT_EQ(nullptr, System);
  // Every Close comes before the first Destroy, so no driver is destroyed while another is still
  // open. The network manager closes before the network driver, which was opened ahead of it.
  EXPECT_EQ(
      "snd.Close;mgr.Close;net.Close;3d.Close;"
      "snd.Destroy;3d.Destroy;net.Destroy;mgr.Destroy;",
      PluginLog());
}

TEST_F(SystemCore, NextFrameUpdatesTheSoundRenderer) {
  TestSystem system;
  Initialize(system, {});
  ClearPluginLog();
  // Works without Open. With stopAfter at 1 this call also sets the shutdown flag, which TearDown
  // clears.
  system.NextFrame(0, 0);
  EXPECT_EQ("snd.Update;", PluginLog());
}

TEST_F(SystemCore, SystemInterface) {
  SetConfig("[Sect]\nNumber = 12\nText = hello\nFlag = yes\n");
  TestSystem system;
  Initialize(system, {"-mode", "800x600"});
  nxSystemInterface& si = system.scfiSystem;

  int value = 0;
  bool flag = false;
  const char* text = nullptr;
  EXPECT_EQ(kOk, si.GetWidth(&value));
  EXPECT_EQ(800, value);
  EXPECT_EQ(kOk, si.GetHeight(&value));
  EXPECT_EQ(600, value);
  EXPECT_EQ(kOk, si.GetDepth(&value));
  EXPECT_EQ(8, value);
  EXPECT_EQ(kOk, si.GetFullScreen(&flag));
  EXPECT_FALSE(flag);

  si.ConfigGetInt("Sect", "Number", &value, 5);
  EXPECT_EQ(12, value);
  // The value still holds 12 from the call before, so reading 5 proves that the default was
  // written.
  si.ConfigGetInt("Sect", "Missing", &value, 5);
  EXPECT_EQ(5, value);
  si.ConfigGetStr("Sect", "Text", &text, "x");
  EXPECT_STREQ("hello", text);
  si.ConfigGetYesNo("Sect", "Flag", &flag, false);
  EXPECT_TRUE(flag);

  // Each kind gives its driver with a reference; anything else fails with null.
  nxBase* const expected[] = {system.driver3D,  system.driver2D,   system.driver2DInfo,
                              system.NetDriver, system.NetManager, system.SoundRender};
  // Kinds 0 to 5 follow the order of the array above.
  for (int kind = 0; kind < 6; kind++) {
    void* out = nullptr;
    EXPECT_EQ(kOk, si.GetSubsystem(kind, &out)) << kind;
    // Compares addresses as nxBase pointers, because the result is cast back to nxBase for the
    // Release below.
    EXPECT_EQ(static_cast<void*>(expected[kind]), out) << kind;
    // The reference belongs to the caller. Without this call the driver would keep one too many
    // and could outlive the system's own release.
    static_cast<nxBase*>(out)->Release();
  }
  for (int kind : {-1, 6}) {
    // Starts as a valid address, so the null checked below must have been written by the call.
    void* out = &value;
    EXPECT_EQ(kEFail, si.GetSubsystem(kind, &out));
    EXPECT_EQ(nullptr, out);
  }

  FILE* stream = nullptr;
  EXPECT_EQ(kEFail, si.FOpen("no/such/file", "r", &stream));
  EXPECT_EQ(nullptr, stream);
  // The relative name lands in the scratch directory, where scratch.Read finds it below.
  EXPECT_EQ(kOk, si.FOpen("written.txt", "w", &stream));
  ASSERT_NE(nullptr, stream);
  std::fputs("x", stream);
  EXPECT_EQ(kOk, si.FClose(stream));
  EXPECT_EQ("x", scratch.Read("written.txt"));

  // The flag is still true from ConfigGetYesNo, so false can only come from this call.
  EXPECT_EQ(kOk, si.IsShutdown(&flag));
  EXPECT_FALSE(flag);
  si.Shutdown();
  si.IsShutdown(&flag);
  EXPECT_TRUE(flag);
  // The interface sets the same process-wide flag that ends Loop, not a copy of its own.
  EXPECT_TRUE(SystemShutdownFlag);

  // The text is never a format.
  testing::internal::CaptureStdout();
  si.Print(kMsgStdout, "100%d %s\n");
  EXPECT_EQ("100%d %s\n", testing::internal::GetCapturedStdout());

  // Query-interface finds the system interface and, on the OS/2 layer, the window callback.
  void* out = nullptr;
  EXPECT_EQ(kOk, si.QueryInterface(IID_nxOS2WindowCallback, &out));
  EXPECT_EQ(static_cast<void*>(&system.scfiWindowCallback), out);
  EXPECT_EQ(kOk, si.QueryInterface(IID_nxBase, &out));
  EXPECT_EQ(static_cast<void*>(&system.scfiSystem), out);
  // The pointer still holds the system interface from the query before, so the null shows that a
  // failed query clears it.
  EXPECT_EQ(kENointerface, si.QueryInterface(IID_nxDriver3D, &out));
  EXPECT_EQ(nullptr, out);
}

TEST_F(SystemCore, QueuedInputFromPlugins) {
  TestSystem system;
  Initialize(system, {});
  // Needed before input is queued, as the keyboard and mouse drop events until they are open.
  ASSERT_TRUE(system.Open("T"));
  nxSystemInterface& si = system.scfiSystem;
  SystemSetClock([]() -> uint32_t { return 500; });

  // Key codes of zero or below and those past the range are refused with an error. So are button
  // numbers 10 and -1, and none of them leaves an event in the queue.
  EXPECT_EQ(kEFail, si.QueueKeyEvent(0, true));
  EXPECT_EQ(kEFail, si.QueueKeyEvent(-5, true));
  EXPECT_EQ(kEFail, si.QueueKeyEvent(5000, true));
  EXPECT_EQ(kEFail, si.QueueMouseEvent(10, true, 1, 1, 0));
  EXPECT_EQ(kEFail, si.QueueMouseEvent(-1, true, 1, 1, 0));
  EXPECT_TRUE(system.eventQueue->IsEmpty());

  // These are key codes, not scan codes, so 'k' arrives as given without passing through the
  // scan-code table of the window callback.
  EXPECT_EQ(kOk, si.QueueKeyEvent('k', true));
  EXPECT_EQ(kOk, si.QueueMouseEvent(0, false, 3, 4, 0));
  EXPECT_EQ(kOk, si.QueueMouseEvent(2, true, 3, 4, kModCtrl | kModShift));
  // Events leave the queue in the order they entered, and each one belongs to whoever takes it
  // out.
  std::unique_ptr<nxInputEvent> key(system.eventQueue->Get());
  std::unique_ptr<nxInputEvent> move(system.eventQueue->Get());
  std::unique_ptr<nxInputEvent> press(system.eventQueue->Get());
  // Stops here if an event is missing, as the checks below dereference all three.
  ASSERT_TRUE(key && move && press);
  EXPECT_EQ(kEvKeyDown, key->Type);
  EXPECT_EQ('k', key->key);
  EXPECT_EQ(500, key->time);
  EXPECT_EQ(kEvMouseMove, move->Type);
  EXPECT_EQ(kEvButtonDown, press->Type);
  EXPECT_EQ(kModCtrl | kModShift, press->mouseShift);
}

class RecordingConsole : public nxConsole {
 public:
  std::string* log;
  explicit RecordingConsole(std::string* sink) : log(sink) {}
  // Writes on destruction, so the string behind log must outlive the console.
  ~RecordingConsole() override { *log += "console.Destroy;"; }
  void Show() override {}
  void Hide() override {}
  void PutText(const char* format, ...) override {
    char text[256];
    va_list args;
    va_start(args, format);
    // Text beyond 255 characters is cut, which is enough for the short messages used here.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    *log += std::string("PutText(") + text + ");";
  }
  void ExecuteCommand(const char*) override {}
  void Draw(nxIntRect* area) override {
    *log += area && area->IsEmpty() ? "Draw(empty);" : "Draw;";
    // The area goes both ways: it arrives empty and leaves as the part that was drawn, which the
    // caller then has the 2D driver print.
    if (area) area->Set(0, 0, 10, 10);
  }
  bool IsActive() override { return true; }
  void Clear() override {}
};

TEST_F(SystemCore, ConsoleOutDrawsThroughThe2DDriver) {
  // Declared ahead of the systems, since their consoles still append to it while being destroyed.
  std::string log;
  {
    TestSystem system;
    Initialize(system, {});
    system.console = std::make_unique<RecordingConsole>(&log);
    ClearPluginLog();
    system.ConsoleOut("50% done");
    // The drawing is finished before the area is printed, as only then is the frame complete.
    EXPECT_EQ("2d.BeginDraw;2d.Clear(0);2d.FinishDraw;2d.Print(area);", PluginLog());
    EXPECT_EQ("PutText(50% done);Draw(empty);", log);
    log.clear();
  }
  // The system deletes its console.
  EXPECT_EQ("console.Destroy;", log);

  // Removes the record of the first console, so the last check sees only the second one.
  log.clear();
  SetConfig("[Fake]\nFailBeginDraw = 1\n");
  TestSystem system;
  Initialize(system, {});
  system.console = std::make_unique<RecordingConsole>(&log);
  ClearPluginLog();
  system.ConsoleOut("text");
  // When drawing cannot begin, nothing is cleared, finished or printed.
  EXPECT_EQ("2d.BeginDraw;", PluginLog());
  // The console still receives the text and the call to draw, so a message is not lost to it when
  // the driver cannot draw.
  EXPECT_EQ("PutText(text);Draw(empty);", log);
}

}  // namespace
