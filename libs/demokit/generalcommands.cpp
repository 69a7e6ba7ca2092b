// The general commands every demo with a console understands, tried after the application's
// extension hook in the order of the table below.

#include <cmath>
#include <cstring>

#include "demokit/commandrunner.h"
#include "demokit/debugdump.h"
#include "engine/camera.h"
#include "engine/globals.h"
#include "engine/polygon.h"
#include "engine/polyset.h"
#include "engine/sector.h"
#include "engine/world.h"
#include "geom/matrix3.h"
#include "geom/vector3.h"
#include "loader/trigger.h"
#include "system/console.h"
#include "system/iface/driver2d.h"
#include "system/iface/driver3d.h"
#include "system/iface/systeminterface.h"
#include "util/helpers.h"
#include "util/nameobject.h"
#include "util/tokenparser.h"

namespace {

// What a command works on; it is not performed while the processor lacks one of them.
enum { kNeedsWorld = 1, kNeedsCamera = 2, kNeedsDriver = 4, kNeedsConsole = 8, kNeedsSystem = 16 };

// The text is passed as an argument of "%s", so a percent sign in it is printed as it stands and
// not read as a conversion.
void Say(const char* text) { nxEnginePrintf(kMsgConsole, "%s", text); }

// The engine settings the commands show and change: those of the world the runner shows. The
// commands that use them need a world, so it is there.
nxEngineOptions& Settings(const nxCommandRunner& runner) { return runner.GetWorld()->options; }

// The pointer starts as null and stays so when the driver hands out no 2D part, which is why
// Extension and DoubleBuffer test the result. The 3D driver itself is used untested, so a command
// may call this only when its table row has kNeedsDriver.
nxDriver2D* Driver2D(const nxCommandRunner& runner) {
  nxDriver2D* g2d = nullptr;
  runner.GetDriver()->GetDriver2D(&g2d);
  return g2d;
}

bool Quit(nxCommandRunner& runner, const char*) {
  runner.GetSystem()->Shutdown();
  return true;
}

// Every name listed is a command of the table below.
bool Help(nxCommandRunner&, const char*) {
  // The list is kept by hand: a command added to kCommands does not appear here until its name is
  // written in. The entries carry their own line ends, as Say adds none.
  static const char* const lines[] = {"-*- General commands -*-\n",
                                      " about, version, quit, help\n",
                                      " dblbuff, maxpol, cachedump, cacheclr\n",
                                      " coordset, console, facenorth,\n",
                                      " facesouth, faceeast, facewest,\n",
                                      " faceup, facedown, turn, activate,\n",
                                      " cls, exec, dnl, dump, cmessage,\n",
                                      " dmessage, lighting, texture,\n",
                                      " portals, transp, mipmap,\n",
                                      " gamma, fov, gouraud, ilace, mmx\n",
                                      " inter, texelflt, subcache\n",
                                      " dyncache, cosfact, extension, lod, coorddump\n"};
  for (const char* line : lines) Say(line);
  return true;
}

bool About(nxCommandRunner&, const char*) {
  nxEnginePrintf(kMsgConsole, "Nubrix version %s (%s).\n", kVersionText, kReleaseDateText);
  return true;
}

bool Version(nxCommandRunner&, const char*) {
  nxEnginePrintf(kMsgConsole, "%s\n", kVersionText);
  return true;
}

bool Extension(nxCommandRunner& runner, const char* argument) {
  nxDriver2D* const g2d = Driver2D(runner);
  // A driver without a 2D part counts as one that refuses the extension. The argument goes on as
  // it came and may be null; only the message puts an empty text in its place, because "%s" must
  // not get a null pointer.
  if (!g2d || g2d->PerformExtension(argument) != 0)
    nxEnginePrintf(kMsgConsole, "Extension '%s' not supported!\n", argument ? argument : "");
  return true;
}

// An int option of the driver, shown or changed, and written back in any case.
void DriverInt(const nxCommandRunner& runner, const char* argument, const int option,
               const char* name, const int min, const int max) {
  nxDriver3D* const g3d = runner.GetDriver();
  // Zero is what gets shown and written back if the driver leaves the value unset.
  int32_t value = 0;
  g3d->GetRenderState(option, &value);
  // The driver fills an int32_t while ChangeInt works through an int pointer, so the value passes
  // through a variable of its own.
  int current = value;
  nxCommandRunner::ChangeInt(argument, &current, name, min, max);
  g3d->SetRenderState(option, current);
}

// A choice option of the driver; a value outside the names is taken as the nearest name.
void DriverChoice(const nxCommandRunner& runner, const char* argument, const int option,
                  const char* name, const char* const* choices, const int count) {
  // Works like DriverInt, but the number in the driver is the position of a name in choices. The
  // order of the names is therefore part of the meaning, and count leaves out the null at the end
  // of the array.
  nxDriver3D* const g3d = runner.GetDriver();
  int32_t value = 0;
  g3d->GetRenderState(option, &value);
  int index = value;
  nxCommandRunner::ChangeChoice(argument, &index, name, choices, count);
  g3d->SetRenderState(option, index);
}

bool MaxPolygons(nxCommandRunner& runner, const char* argument) {
  // The upper limit stays below 2147483647, the largest value of the 32-bit integer the driver
  // takes.
  DriverInt(runner, argument, kRenderMaxpolygons, "maximum polygons", 0, 2000000000);
  return true;
}

// Shared by cmessage and dmessage, which differ only in the channel they print to. No line end is
// added to the argument, so successive messages run on in one line; dnl sends the line end for the
// debug channel.
bool Message(const char* argument, const nxMessageType type) {
  if (!argument) Say("Argument expected!\n");
  else nxEnginePrintf(type, "%s", argument);
  return true;
}
bool ConsoleMessage(nxCommandRunner&, const char* argument) {
  return Message(argument, kMsgConsole);
}
bool DebugMessage(nxCommandRunner&, const char* argument) { return Message(argument, kMsgDebug0); }

bool CosinusFactor(nxCommandRunner& runner, const char* argument) {
  // ChangeFloat gets the address of the world's own setting and changes it in place, so there is
  // nothing to write back as there is with the driver options.
  nxCommandRunner::ChangeFloat(argument, &Settings(runner).CosinusFactor, "cosinus factor",
                               kMinCosinusFactor, kMaxCosinusFactor);
  return true;
}

bool LodDetail(nxCommandRunner& runner, const char* argument) {
  nxCommandRunner::ChangeFloat(argument, &Settings(runner).EngineLodDetail, "LOD detail", -1, 1);
  return true;
}

bool DebugNewline(nxCommandRunner&, const char*) {
  nxEnginePrintf(kMsgDebug0, "\n");
  return true;
}

bool Exec(nxCommandRunner& runner, const char* argument) {
  if (!argument) {
    Say("Please specify the name of the script!\n");
    return true;
  }
  // The table row of exec asks for nothing, so the console may be null here and is tested below.
  // It is shown only after the script was started; a script that fails to start leaves it as it
  // is.
  nxConsole* const console = runner.GetConsole();
  if (runner.StartScript(argument) && console) console->Show();
  return true;
}

bool Dump(nxCommandRunner& runner, const char*) {
  nxDebugDump::DumpCamera(runner.GetCamera());
  nxDebugDump::DumpWorld(runner.GetWorld());
  return true;
}

// An on/off render option; refusal, when given, is printed when the driver refuses the value.
bool RenderOption(nxCommandRunner& runner, const char* argument, const int option, const char* name,
                  const char* refusal = nullptr) {
  // Without a refusal text a value the driver does not take passes in silence, as with transp,
  // texture, texelflt and lighting. The command counts as handled either way.
  if (!runner.ChangeRenderOption(argument, option, name) && refusal) Say(refusal);
  return true;
}
bool Transparency(nxCommandRunner& runner, const char* a) {
  return RenderOption(runner, a, kRenderTransparency, "transp");
}
bool Texture(nxCommandRunner& runner, const char* a) {
  return RenderOption(runner, a, kRenderTexture, "texture mapping");
}
bool Filter(nxCommandRunner& runner, const char* a) {
  return RenderOption(runner, a, kRenderFilter, "texel filtering");
}
bool Lighting(nxCommandRunner& runner, const char* a) {
  return RenderOption(runner, a, kRenderLighting, "lighting");
}
bool Gouraud(nxCommandRunner& runner, const char* a) {
  return RenderOption(runner, a, kRenderGouraud, "Gouraud shading",
                      "Gouraud shading toggling is not supported by 3D driver\n");
}
bool Interlace(nxCommandRunner& runner, const char* a) {
  return RenderOption(runner, a, kRenderInterlace, "interlaced mode",
                      "Interlaced mode not supported by 3D driver\n");
}
bool Mmx(nxCommandRunner& runner, const char* a) {
  return RenderOption(runner, a, kRenderMmx, "mmx usage",
                      "MMX support is not present in this version\n");
}

bool Portals(nxCommandRunner& runner, const char* argument) {
  nxCommandRunner::ChangeBoolean(argument, &Settings(runner).DrawPortals, "portals");
  return true;
}

bool Things(nxCommandRunner& runner, const char* argument) {
  nxCommandRunner::ChangeBoolean(argument, &Settings(runner).DrawThings, "things");
  return true;
}

bool ClearScreen(nxCommandRunner& runner, const char*) {
  runner.GetConsole()->Clear();
  return true;
}

bool ConsoleMode(nxCommandRunner& runner, const char* argument) {
  nxConsole* const console = runner.GetConsole();
  // The change is made on a copy, because the console has to be switched through Show and Hide.
  // They are called only when the state really differs, so "console on" with the console already
  // active does nothing more.
  bool active = console->IsActive();
  nxCommandRunner::ChangeBoolean(argument, &active, "console");
  if (active != console->IsActive()) {
    if (active) console->Show();
    else console->Hide();
  }
  return true;
}

bool Mipmap(nxCommandRunner& runner, const char* argument) {
  // The position is the driver's value: "on" is 0 and "off" is 1, the reverse of a plain switch.
  // Putting the names in another order would send other values to the driver.
  static const char* const names[] = {"on", "off", "1", "2", "3", nullptr};
  DriverChoice(runner, argument, kRenderMipmap, "mipmapping", names, 5);
  return true;
}

bool Interpolation(nxCommandRunner& runner, const char* argument) {
  // Four names give the values 0 to 3, so "step8" is 3. The null is not counted in the 4 passed
  // on.
  static const char* const names[] = {"smart", "step32", "step16", "step8", nullptr};
  DriverChoice(runner, argument, kRenderInterpolation, "interpolation steps", names, 4);
  return true;
}

bool CacheDump(nxCommandRunner& runner, const char*) {
  runner.GetDriver()->DumpCache();
  return true;
}

bool CacheClear(nxCommandRunner& runner, const char*) {
  Say("Refresh (clear) the texture cache.\n");
  runner.GetDriver()->ClearCache();
  return true;
}

bool Turn(nxCommandRunner& runner, const char*) {
  // Pi radians about the y axis is half a turn, so a second "turn" brings the camera back, apart
  // from rounding.
  runner.GetCamera()->RotateThis(nxVec3(0, 1, 0), 3.14159274f);
  return true;
}

bool Activate(nxCommandRunner& runner, const char*) {
  nxCamera* const camera = runner.GetCamera();
  // Three units straight ahead of the camera.
  nxPolygon3D* const polygon = camera->HitBeam(camera->This2Other(nxVec3(0, 0, 3)));
  // With nothing in the beam's way the command ends without a message and still counts as handled.
  if (!polygon) return true;
  const char* const name = nxNameObject::GetName(polygon);
  nxPolygonSet* const set = polygon->GetParent();
  const char* const setName = set ? set->GetName() : nullptr;
  // The two calls make one line of output: the first ends in a blank, the second brings the line
  // end. A missing name is printed as an empty one.
  nxEnginePrintf(kMsgConsole, "Activate polygon '%s' ", name ? name : "");
  nxEnginePrintf(kMsgConsole, "in set '%s'\n", setName ? setName : "");
  // It is the set holding the polygon that is activated, not the polygon. A polygon without a set
  // is reported, but nothing is activated.
  if (set) ActivateObject(set);
  return true;
}

bool CoordSet(nxCommandRunner& runner, const char* argument) {
  if (!argument) {
    Say("Expected argument!\n");
    return false;
  }
  // Big enough for any argument, so that a long word is an unknown sector, not a bad format.
  char name[nxCommandRunner::kMaxArgument + 1];
  float x = 0, y = 0, z = 0;
  // All four parts must be read, so "room,1,2" is refused for its missing z. The size after name
  // keeps the word within the buffer. Infinities and NaN can be read as floats, so they are turned
  // away here before they can reach the camera's position.
  if (ScanParams(argument, "%s,%f,%f,%f", name, sizeof(name), &x, &y, &z) != 4 ||
      !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
    Say("Expected sector,x,y,z. Got something else!\n");
    return false;
  }
  // The cast is not checked at run time: it relies on the sectors list holding nothing but
  // nxSector objects.
  nxSector* const sector = static_cast<nxSector*>(runner.GetWorld()->sectors.FindByName(name));
  if (!sector) {
    Say("Can't find this sector!\n");
    return false;
  }
  nxCamera* const camera = runner.GetCamera();
  // The camera is touched only after the text and the sector have passed, so a refused command
  // leaves it where it was. Sector and origin are set together, as the position is meant within
  // that sector.
  camera->SetSector(sector);
  camera->SetOrigin(nxVec3(x, y, z));
  return true;
}

// The camera looks along its own +z: each facing is a world-to-camera matrix.
bool Face(const nxCommandRunner& runner, const float (&m)[9]) {
  // The nine numbers are given row by row. The last three are the world direction that becomes the
  // camera's +z, the middle three the one that becomes its +y. For east the last row is 1, 0, 0:
  // the world point (1, 0, 0) lands at (0, 0, 1), straight ahead.
  runner.GetCamera()->SetO2T(nxMat3(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]));
  return true;
}
bool FaceNorth(nxCommandRunner& runner, const char*) {
  return Face(runner, {1, 0, 0, 0, 1, 0, 0, 0, 1});
}
bool FaceSouth(nxCommandRunner& runner, const char*) {
  // x changes sign together with z. Turning only z round would mirror the picture; with both the
  // determinant stays 1 and the matrix is a pure rotation.
  return Face(runner, {-1, 0, 0, 0, 1, 0, 0, 0, -1});
}
bool FaceWest(nxCommandRunner& runner, const char*) {
  return Face(runner, {0, 0, 1, 0, 1, 0, -1, 0, 0});
}
bool FaceEast(nxCommandRunner& runner, const char*) {
  return Face(runner, {0, 0, -1, 0, 1, 0, 1, 0, 0});
}
bool FaceDown(nxCommandRunner& runner, const char*) {
  // The middle row makes world +z the camera's +y, so north is at the top of the picture when
  // looking down. In FaceUp that row is 0, 0, -1 and south is at the top.
  return Face(runner, {1, 0, 0, 0, 0, 1, 0, -1, 0});
}
bool FaceUp(nxCommandRunner& runner, const char*) {
  return Face(runner, {1, 0, 0, 0, 0, -1, 0, 1, 0});
}

bool CoordDump(nxCommandRunner& runner, const char*) {
  nxDebugDump::DumpCamera(runner.GetCamera());
  return true;
}

bool Gamma(nxCommandRunner&, const char*) { return true; }

bool FieldOfView(nxCommandRunner& runner, const char* argument) {
  nxEngineOptions& settings = Settings(runner);
  // The command edits a float copy, but the setter takes a whole number: an accepted 75.9 is
  // stored as 75. The setter is called only when ChangeFloat reports a change.
  float fov = float(settings.FieldOfView);
  // Below 1 the field of view would truncate to 0, which has no reciprocal.
  if (nxCommandRunner::ChangeFloat(argument, &fov, "fov", kMinFieldOfView, kMaxFieldOfView))
    settings.SetFieldOfView(int(fov));
  return true;
}

// Used by SubCache both as the check ChangeInt applies to a new size and on the size already set.
// 64 passes and 48 does not; zero is let through first, as it turns the feature off.
bool SubTextureSize(const int size) { return size == 0 || IsPowerOf2(size); }

bool SubCache(nxCommandRunner& runner, const char* argument) {
  nxEngineOptions& settings = Settings(runner);
  // A copy, so that a refused size never reaches the option. "subcache 48" fails the check, and
  // since an argument was given the command returns with option and cache untouched; "subcache 64"
  // goes on to the two steps at the end.
  int size = settings.EngineSubTextureSize;
  // A size that is refused is not set, and not said to be. Shown, the size is set again, which
  // clears the texture cache.
  if (!nxCommandRunner::ChangeInt(
          argument, &size, "subcache", 0, 32768, SubTextureSize,
          "Expected a power of two or else zero to disable this feature!\n") &&
      (argument || !SubTextureSize(size)))
    return true;
  // The size is stored before the cache is cleared, so whatever is cached from then on meets the
  // new size.
  settings.EngineSubTextureSize = size;
  runner.GetDriver()->ClearCache();
  return true;
}

bool DynLightCache(nxCommandRunner& runner, const char* argument) {
  nxCommandRunner::ChangeBoolean(argument, &Settings(runner).EngineDynLightCache,
                                 "dynlight cache opt");
  return true;
}

bool DoubleBuffer(nxCommandRunner& runner, const char* argument) {
  nxDriver2D* const g2d = Driver2D(runner);
  if (!g2d) return true;
  bool current = false;
  g2d->GetDoubleBufferState(&current);
  // The state is shown and changed here by hand, because the driver can refuse the switch and the
  // user has to be told.
  if (!argument) {
    nxEnginePrintf(kMsgConsole, "Current dblbuff is %s\n", current ? "on" : "off");
    return true;
  }
  // The driver is called only for a real change: "dblbuff on" while it is on neither touches the
  // video mode nor prints the refusal.
  const bool wanted = nxCommandRunner::ParseYesNo(argument, current);
  if (wanted != current && g2d->DoubleBuffer(wanted) != 0)
    Say("Switching double buffering is not supported in current video mode!\n");
  return true;
}

// One row of the command table. The argument given to perform may be null. needs is a combination
// of the kNeeds bits, tested before the call, so perform may use the objects it names without
// testing them.
struct nxGeneralCommand {
  const char* name;
  bool (*perform)(nxCommandRunner& runner, const char* argument);
  int needs;
};

// A function that uses the runner's world, camera, driver, console or system must have the
// matching bit in its row, or it can be called with a null pointer. The table is searched from the
// top and the first matching name wins, so a second row of the same name would not be reached.
const nxGeneralCommand kCommands[] = {
    {"quit", Quit, kNeedsSystem},
    {"help", Help, 0},
    {"about", About, 0},
    {"version", Version, 0},
    {"extension", Extension, kNeedsDriver},
    {"maxpol", MaxPolygons, kNeedsDriver},
    {"cmessage", ConsoleMessage, 0},
    {"dmessage", DebugMessage, 0},
    {"cosfact", CosinusFactor, kNeedsWorld},
    {"lod", LodDetail, kNeedsWorld},
    {"dnl", DebugNewline, 0},
    {"exec", Exec, 0},
    {"dump", Dump, kNeedsWorld | kNeedsCamera},
    {"transp", Transparency, kNeedsDriver},
    {"portals", Portals, kNeedsWorld},
    {"texture", Texture, kNeedsDriver},
    {"texelflt", Filter, kNeedsDriver},
    {"things", Things, kNeedsWorld},
    {"lighting", Lighting, kNeedsDriver},
    {"gouraud", Gouraud, kNeedsDriver},
    {"ilace", Interlace, kNeedsDriver},
    {"mmx", Mmx, kNeedsDriver},
    {"cls", ClearScreen, kNeedsConsole},
    {"console", ConsoleMode, kNeedsConsole},
    {"mipmap", Mipmap, kNeedsDriver},
    {"inter", Interpolation, kNeedsDriver},
    {"cachedump", CacheDump, kNeedsDriver},
    {"cacheclr", CacheClear, kNeedsDriver},
    {"turn", Turn, kNeedsCamera},
    {"activate", Activate, kNeedsCamera},
    {"coordset", CoordSet, kNeedsWorld | kNeedsCamera},
    {"facenorth", FaceNorth, kNeedsCamera},
    {"facesouth", FaceSouth, kNeedsCamera},
    {"facewest", FaceWest, kNeedsCamera},
    {"faceeast", FaceEast, kNeedsCamera},
    {"facedown", FaceDown, kNeedsCamera},
    {"faceup", FaceUp, kNeedsCamera},
    {"coorddump", CoordDump, kNeedsCamera},
    {"gamma", Gamma, 0},
    {"fov", FieldOfView, kNeedsWorld},
    {"subcache", SubCache, kNeedsWorld | kNeedsDriver},
    {"dyncache", DynLightCache, kNeedsWorld},
    {"dblbuff", DoubleBuffer, kNeedsDriver},
};

}  // namespace

// Looks at the name alone: a command is general even when the object it works on is missing at the
// moment.
bool nxCommandRunner::IsGeneral(const char* command) {
  for (const nxGeneralCommand& c : kCommands)
    if (StrCaseCmp(command, c.name) == 0) return true;
  return false;
}

bool nxCommandRunner::PerformGeneral(const char* command, const char* argument) {
  for (const nxGeneralCommand& c : kCommands) {
    if (StrCaseCmp(command, c.name) != 0) continue;
    // A bit counts only when it is set in needs. For "dump", 1 | 2 = 3, a world without a camera
    // is still missing something; a row with 0 can always run.
    const bool missing =
        ((c.needs & kNeedsWorld) && !world) || ((c.needs & kNeedsCamera) && !camera) ||
        ((c.needs & kNeedsDriver) && !driver) || ((c.needs & kNeedsConsole) && !console) ||
        ((c.needs & kNeedsSystem) && !system);
    if (missing) {
      nxEnginePrintf(kMsgConsole, "Command '%s' is not available here!\n", c.name);
      // The name was recognised, so the result is true although nothing was performed; false would
      // make it look like an unknown command.
      return true;
    }
    return c.perform(*this, argument);
  }
  return false;
}
