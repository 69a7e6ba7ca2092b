#include "nxws/application.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/globals.h"
#include "engine/texture.h"
#include "engine/texturelist.h"
#include "engine/texturepixmap.h"
#include "engine/world.h"
#include "loader/worldfile.h"
#include "nxws/mouse.h"
#include "nxws/timer.h"
#include "nxws/windowlist.h"
#include "nxws/nxgfxppl/graphicspipeline.h"
#include "nxws/wssystemdriver.h"
#include "system/eventring.h"
#include "system/iface/driver2d.h"
#include "system/iface/driver3d.h"
#include "system/iface/eventwait.h"
#include "system/iface/texturemanager.h"
#include "system/keyboardinput.h"
#include "system/mouseinput.h"
#include "system/system.h"
#include "util/cfgfile.h"
#include "util/strarray.h"
#include "util/tokenparser.h"
#include "util/ziparchive.h"

namespace {

struct nxPenRGB {
  int r, g, b;
};
const nxPenRGB kPenTable[kPenCount] = {
    {0, 0, 0},     {255, 255, 255}, {128, 128, 128}, {160, 160, 160}, {204, 204, 204},
    {0, 20, 80},   {0, 44, 176},    {0, 64, 255},    {20, 80, 20},    {44, 176, 44},
    {64, 255, 64}, {80, 0, 0},      {176, 0, 0},     {255, 0, 0},     {0, 60, 80},
    {0, 132, 176}, {0, 192, 255},   {80, 60, 20},    {176, 132, 44},  {255, 192, 64}};

enum {
  kPointerImage = 1,
  kPointer = 2,
  kTitleButtonImage = 3,
  kTitleButton = 4,
  kDialogButtonImage = 5,
  kDialogButton = 6,
  kCustomTexture = 7
};
// Keywords match as prefixes: each image statement stands before the statement it begins.
const nxTokenEntry kSkinTable[] = {{kPointerImage, "MOUSECURSORIMAGEFILE"},
                                   {kPointer, "MOUSECURSOR"},
                                   {kTitleButtonImage, "TITLEBUTTONIMAGEFILE"},
                                   {kTitleButton, "TITLEBUTTON"},
                                   {kDialogButtonImage, "DIALOGBUTTONIMAGEFILE"},
                                   {kDialogButton, "DIALOGBUTTON"},
                                   {kCustomTexture, "CUSTOMTEXTURE"},
                                   {0, nullptr}};

char* CopyString(const char* s) {
  if (!s) s = "";
  const size_t n = std::strlen(s);
  char* const copy = new char[n + 1];
  std::memcpy(copy, s, n + 1);
  return copy;
}

void Replace(std::string& field, const char* value) { field = value ? value : ""; }

bool IsMouse(const int type) { return type >= kEvMouseMove && type <= kEvDoubleClick; }
bool IsKey(const int type) { return type == kEvKeyDown || type == kEvKeyUp; }
bool IsInput(const int type) { return type >= kEvKeyDown && type <= kEvDoubleClick; }

// A copy of a mouse event in the component's coordinates; other events are copied as they are.
nxInputEvent LocalCopy(const nxInputEvent& event, const nxComponent* component) {
  nxInputEvent local = event;
  if (IsMouse(event.Type)) component->GlobalToLocal(local.x, local.y);
  return local;
}

}  // namespace

nxApplication::nxApplication(const char* title, const int argc, const char* const* argv,
                             const int background)
    : nxComponent(nullptr),
      eventQueue(nullptr),
      backgroundStyle(background),
      windowListWidth(0),
      windowListHeight(0),
      pointerId(0),
      shownPointerId(-1),
      modalDepth(0),
      dismissCode(nxcmdCancel),
      mouseCapture(nullptr),
      keyboardCapture(nullptr),
      modal(nullptr),
      redrawPending(true),
      windowListChanged(false),
      insertMode(true) {
  for (int& pen : pens) pen = 0;
  app = this;
  SetText(title);
  SetPalette(kPalApplication);
  state |= NXS_VISIBLE | NXS_FOCUSED | NXS_SELECTABLE;

  mouse = std::make_unique<nxMouse>(this);
  pipeline = std::make_unique<nxGraphicsPipeline>();
  world = std::make_unique<nxWorld>();
  system = std::make_unique<nxWsSystemDriver>(this, world.get());

  const bool initialized = system->Initialize(argc, argv, world->GetConfig());
  startStatus = system->StartStatus();
  if (!initialized || startStatus != nxStartStatus::kStarted) {
    // After -help, or an error the system printed and handed to the fatal-error hook, there is
    // nothing to add.
    if (startStatus == nxStartStatus::kStarted) {
      SystemPrintf(kMsgStdout, "Error initializing system!\n");
      startStatus = nxStartStatus::kFailed;
    }
    ReleaseAll();
    return;
  }
  const char* const skin =
      SystemConfig ? SystemConfig->GetStr("World", "WORLDFILE", "nxws.zip") : "nxws.zip";
  if (!OpenSkinFile(world.get(), skin)) {
    SystemPrintf(kMsgStdout, "Cannot open the skin archive '%s'!\n", skin);
    startStatus = nxStartStatus::kFailed;
    ReleaseAll();
    return;
  }

  eventQueue = system->eventQueue.get();
  int width = 0, height = 0;
  system->driver2DInfo->GetWidth(&width);
  system->driver2DInfo->GetHeight(&height);
  bound.Set(0, 0, width, height);
  dirty = bound;
  windowListWidth = width / 3;
  windowListHeight = width / 6;
  system->SystemShowNotices = true;
}

nxApplication::~nxApplication() {
  DeletePending(0);
  DeleteAll();
  ReleaseAll();
}

void nxApplication::ReleaseAll() {
  nxWsForgetApplication(this);
  world.reset();
  for (std::string* s : {&pointerImage, &pointerImageData, &titleButtonImage, &titleButtonImageData,
                         &dialogButtonImage, &dialogButtonImageData})
    s->clear();
  for (std::unique_ptr<nxStringArray>* list :
       {&titleButtonDefs, &dialogButtonDefs, &customTextureNames, &customTextureData})
    list->reset();
  mouse.reset();
  pipeline.reset();
  system.reset();
  eventQueue = nullptr;
}

// --- skin ---------------------------------------------------------------------------------

bool nxApplication::Initialize() {
  if (startStatus != nxStartStatus::kStarted) return false;
  skinRefused = false;
  LoadConfig();
  if (skinRefused) return false;
  LoadSkinTextures();
  SetWorld(world.get());
  return true;
}

void nxApplication::LoadConfig() {
  for (std::unique_ptr<nxStringArray>* list :
       {&titleButtonDefs, &dialogButtonDefs, &customTextureNames, &customTextureData})
    if (!*list) *list = std::make_unique<nxStringArray>(16, 16);

  nxZipArchive* const archive = world ? world->GetArchive() : nullptr;
  const std::unique_ptr<char[]> text(archive ? archive->Read("sys/nxws.cfg") : nullptr);
  if (!text) return;
  char* cursor = text.get();
  for (;;) {
    char* name = nullptr;
    char* data = nullptr;
    const nxTokenResult found = nxTokenParser::NextObject(&cursor, kSkinTable, &name, &data);
    const int id = found.id;
    if (id == kTokenEnd) break;
    if (id == kTokenUnknown) {
      const char* const bad = found.LastBadToken();
      SystemPrintf(kMsgDebug0, "Unknown token in nxws.cfg! (%s)\n", bad);
      SystemFail(kMsgStdout, "Unknown token in nxws.cfg! (%s)\n", bad);
      skinRefused = true;
      break;  // the cursor does not move past an unknown keyword
    }
    switch (id) {
    case kPointerImage:
      Replace(pointerImage, name);
      Replace(pointerImageData, data);
      break;
    case kPointer: mouse->NewPointer(name, data); break;
    case kTitleButtonImage:
      Replace(titleButtonImage, name);
      Replace(titleButtonImageData, data);
      break;
    case kDialogButtonImage:
      Replace(dialogButtonImage, name);
      Replace(dialogButtonImageData, data);
      break;
    case kTitleButton:
    case kDialogButton: {
      const std::string def = std::string(name ? name : "") + " " + (data ? data : "");
      (id == kTitleButton ? titleButtonDefs : dialogButtonDefs)->Push(CopyString(def.c_str()));
      break;
    }
    case kCustomTexture:
      customTextureNames->Push(CopyString(name));
      customTextureData->Push(CopyString(data));
      break;
    default: break;
    }
  }
}

void nxApplication::LoadSkinTextures() {
  std::string list;
  const auto add = [&list](const char* name, const char* data) {
    // A statement the skin lacks makes no entry (an entry without a name cannot be loaded).
    if (!name || !*name) return;
    list += "TEXTURE '";
    list += name;
    list += "' (";
    list += data ? data : "";
    list += ")\n";
  };
  add(pointerImage.c_str(), pointerImageData.c_str());
  add(titleButtonImage.c_str(), titleButtonImageData.c_str());
  add(dialogButtonImage.c_str(), dialogButtonImageData.c_str());
  for (int i = 0; customTextureNames && i < customTextureNames->Length(); i++)
    add(static_cast<const char*>(customTextureNames->Get(i)),
        i < customTextureData->Length() ? static_cast<const char*>(customTextureData->Get(i)) : "");
  if (!list.empty()) {
    std::vector<char> text(list.begin(), list.end());
    text.push_back(0);
    // Reading on past a bad entry, each has been reported; the skin draws without the images
    // that did not load.
    (void)ParseTexturesStatement(world->GetTextures(), text.data(), world.get(), nullptr);
  }
  nxTextureList* const textures = world->GetTextures();
  for (int i = 0; i < textures->GetCount(); i++) {
    textures->Get(i)->for2D = true;
    textures->Get(i)->for3D = false;
  }
  mouse->AttachTextures();
}

void nxApplication::SetWorld(nxWorld* const newWorld) {
  if (newWorld != world.get()) world.reset(newWorld);
  if (!system || !system->driver3D) return;
  nxDriver3D* const g3d = system->driver3D;
  nxTextureManager* textures = nullptr;
  if (nxFailed(g3d->GetTextureManager(&textures))) textures = nullptr;
  if (world->sectors.Length() > 0) {
    // The skin archive is read-only data: its lightmap cache description is neither checked
    // nor written, so that starting a program leaves the archive as it was; and before the
    // skin is read, the lighting pass makes no cache archive of its own in the current folder.
    nxEngineOptions& options = world->options;
    const bool inhibit = options.InhibitRecalc, force = options.ForceRecalc;
    const bool cache = world->IsLightingCacheEnabled();
    options.InhibitRecalc = true;
    if (!world->HasArchive()) world->EnableLightingCache(false);
    world->Prepare(g3d);
    world->EnableLightingCache(cache);
    options.InhibitRecalc = inhibit;
    options.ForceRecalc = force;
  } else {
    // The skin's textures and no sector: there are no lightmaps to shine or cache, and a
    // lighting pass would only announce that there are none.
    world->PrepareTextures(g3d);
    if (textures) textures->PrepareDone();
    g3d->ClearCache();
  }
  if (textures) textures->AllocPalette();
  SetupPens();
}

void nxApplication::SetupPens() {
  nxTextureManager* textures = nullptr;
  if (!system || !system->driver3D || nxFailed(system->driver3D->GetTextureManager(&textures)) ||
      !textures)
    return;
  for (int i = 0; i < kPenCount; i++)
    textures->FindRGB(kPenTable[i].r, kPenTable[i].g, kPenTable[i].b, &pens[i]);
}

int nxApplication::GetPen(const int pen) const {
  return pens[pen >= 0 && pen < kPenCount ? pen : 13];
}

nxTextureHandle* nxApplication::GetTexture(const char* const name) const {
  return world && name ? world->GetTextures()->FindByName(name) : nullptr;
}

nxTextureList* nxApplication::GetTextures() const { return world ? world->GetTextures() : nullptr; }

nxZipArchive* nxApplication::GetArchive() const { return world ? world->GetArchive() : nullptr; }

// --- the event pump -----------------------------------------------------------------------

void nxApplication::Dispatch(nxInputEvent& event, const bool stages) {
  const bool quit = event.Type == kEvCommand && event.code == nxcmdQuit;
  // A Quit that comes while another is still being answered (a program that asks before it
  // ends runs its question box modally) is a repeat of it: the window system sends a close
  // request twice, the user clicks the close button again. The open question decides.
  if (quit && quitting) return;
  // One that comes while anything else is being handled (a question box open, a command's own
  // frames) waits until that is over: handled in the middle of it, its question would stack on
  // the open one, or the program would end under it.
  if (quit && (dispatchDepth > 0 || modalDepth > 0)) {
    quitWaiting = true;
    return;
  }
  if (quit) quitWaiting = false;
  quitting = quitting || quit;
  dispatchDepth++;
  if (!stages) HandleEvent(event);
  else if (!PreHandleEvent(event) && !HandleEvent(event)) PostHandleEvent(event);
  dispatchDepth--;
  if (quit) quitting = false;
  DeletePending(dispatchDepth + 1);
}

void nxApplication::Broadcast(const int code, const intptr_t info) {
  nxInputEvent event(SystemGetTime(), kEvBroadcast, code, info);
  Dispatch(event, false);
}

void nxApplication::ProcessEvents() {
  if (!PumpOnce()) Idle();
}

bool nxApplication::PumpOnce() {
  bool active = false;
  Broadcast(nxcmdPumpStart);
  // A Quit held back while something else was being handled comes first once nothing is.
  if (quitWaiting && dispatchDepth == 0 && modalDepth == 0) {
    nxInputEvent quit(SystemGetTime(), kEvCommand, nxcmdQuit, 0);
    Dispatch(quit, true);
    active = true;
  }
  while (eventQueue) {
    // The queue hands over each event it gives.
    const std::unique_ptr<nxInputEvent> event(eventQueue->Get());
    if (!event) break;
    Dispatch(*event, true);
    active = true;
  }
  Broadcast(nxcmdPumpEnd);
  // Drawing may invalidate more; a component that keeps doing so waits for the next frame.
  for (int pass = 0; redrawPending && pass < kMaxRepaintPasses; pass++) {
    redrawPending = false;
    Broadcast(nxcmdRepaint);
    active = true;
  }
  if (dispatchDepth == 0) DeletePending(0);
  return active;
}

void nxApplication::Idle() {
  if (system) system->Sleep(1);
}

bool nxApplication::FrameNeeded() const {
  if (!pipeline || !mouse) return true;
  return redrawPending || pointerId != shownPointerId || pipeline->IsClearPending() ||
         pipeline->GetCount() > mouse->QueuedEntries() || !mouse->Unchanged();
}

bool nxApplication::WaitForEvents() {
  nxDriver2D* const g2d = system ? system->driver2D : nullptr;
  void* found = nullptr;
  if (!g2d || nxFailed(g2d->QueryInterface(IID_nxDriverEventWait, &found)) || !found) return false;
  nxDriverEventWait* const wait = static_cast<nxDriverEventWait*>(found);
  const uint32_t ms = nxTimer::TimeToNextTick(static_cast<uint32_t>(SystemGetTime()), kMaxIdleWait);
  const bool waited = nxSucceeded(wait->WaitForEvents(static_cast<int>(ms)));
  wait->Release();
  return waited;
}

void nxApplication::NextFrame() {
  if (!PumpOnce()) {
    // Nothing happened and the screen shows everything: sleep until the window has an event
    // or a timer is due, and leave the frame undrawn.
    if (!FrameNeeded() && WaitForEvents()) return;
    Idle();
  }
  if (pipeline->BeginDraw()) {
    Flush();
    pipeline->FinishFrame();
  }
}

void nxApplication::Flush() {
  if (pointerId != shownPointerId) {
    mouse->SetCursor(pointerId);
    shownPointerId = pointerId;
  }
  mouse->Draw();
  FlushToPage();
  mouse->AfterFlush();
}

void nxApplication::FlushToPage() {
  int page = 0;
  if (system && system->driver2DInfo) system->driver2DInfo->GetPage(&page);
  pipeline->Flush(page);
}

void nxApplication::DrawQueued() {
  if (!pipeline->BeginDraw()) return;
  FlushToPage();
  pipeline->FinishFrame();
}

void nxApplication::DrawWhenQueueFull() {
  pipeline->SetFullHandler([this]() { DrawQueued(); });
}

void nxApplication::Loop() {
  if (system) system->Loop();
}

void nxApplication::PutEvent(nxInputEvent* const event) {
  if (eventQueue && event) eventQueue->Put(event);
  else delete event;
}

bool nxApplication::IsKeyDown(const int key) const {
  return system && system->keyboard && system->keyboard->GetKeyState(key);
}

// --- routing ------------------------------------------------------------------------------

bool nxApplication::HandleEvent(nxInputEvent& event) {
  mouse->HandleEvent(event);
  if (event.Type == kEvKeyDown && event.key == kKeyIns) insertMode = !insertMode;
  if (event.Type == kEvMouseMove) pointerId = kPtrArrow;

  // The mouse capture also takes the keys: a drag is cancelled with Escape.
  if (mouseCapture && IsInput(event.Type)) {
    nxInputEvent local = LocalCopy(event, mouseCapture);
    return mouseCapture->HandleEvent(local);
  }
  if (keyboardCapture && IsKey(event.Type)) return keyboardCapture->HandleEvent(event);
  if (modal && IsInput(event.Type)) {
    nxInputEvent local = LocalCopy(event, modal);
    return modal->HandleEvent(local);
  }
  if (nxComponent::HandleEvent(event)) return true;
  if (event.Type == kEvButtonDown) {
    nxMouseInput* const input = system ? system->mouse.get() : nullptr;
    if (event.button == 3 || (input && input->IsPressed(1) && input->IsPressed(2))) {
      ShowWindowList();
      return true;
    }
  }
  return false;
}

bool nxApplication::PreHandleEvent(nxInputEvent& event) {
  if (mouseCapture && IsMouse(event.Type)) {
    nxInputEvent local = LocalCopy(event, mouseCapture);
    return mouseCapture->PreHandleEvent(local);
  }
  if (keyboardCapture && IsKey(event.Type)) return keyboardCapture->PreHandleEvent(event);
  if (modal) {
    nxInputEvent local = LocalCopy(event, modal);
    return modal->PreHandleEvent(local);
  }
  return nxComponent::PreHandleEvent(event);
}

bool nxApplication::PostHandleEvent(nxInputEvent& event) {
  if (mouseCapture && IsMouse(event.Type)) {
    nxInputEvent local = LocalCopy(event, mouseCapture);
    return mouseCapture->PostHandleEvent(local);
  }
  if (keyboardCapture && IsKey(event.Type)) return keyboardCapture->PostHandleEvent(event);
  if (modal) {
    nxInputEvent local = LocalCopy(event, modal);
    return modal->PostHandleEvent(local);
  }
  return nxComponent::PostHandleEvent(event);
}

void nxApplication::Draw() {
  if (backgroundStyle == kBgFill) nxComponent::Box(0, 0, Width(), Height(), 0);
  nxComponent::Draw();
}

void nxApplication::Insert(nxComponent* const child) {
  nxComponent::Insert(child);
  windowListChanged = true;
}

void nxApplication::Delete(nxComponent* const child) {
  nxComponent::Delete(child);
  windowListChanged = true;
}

// --- modal runs ---------------------------------------------------------------------------

int nxApplication::Execute(nxComponent* const component) {
  if (!component) return nxcmdCancel;
  nxComponent* const outerModal = modal;
  const bool outerLeave = SystemLeaveLoopFlag;
  modal = component;
  SystemLeaveLoopFlag = false;
  component->Select();
  component->SetState(NXS_MODAL, true);
  modalDepth++;
  Loop();
  // Without a Dismiss of this run (the program is shutting down) the run was cancelled.
  const int code = SystemLeaveLoopFlag ? dismissCode : nxcmdCancel;
  SystemLeaveLoopFlag = outerLeave;
  modalDepth--;
  // The component may have been deleted meanwhile; its destructor then cleared the pointer.
  if (modal == component) component->SetState(NXS_MODAL, false);
  modal = outerModal;
  // The keys go back to the run this one was nested in (the box underneath), not to whatever
  // the closing component's place in the ring hands the focus to.
  if (outerModal) outerModal->Select();
  return code;
}

void nxApplication::Dismiss(const int code) {
  if (modalDepth <= 0) return;
  dismissCode = code;
  SystemLeaveLoopFlag = true;
}

nxComponent* nxApplication::CaptureMouse(nxComponent* const component) {
  nxComponent* const old = mouseCapture;
  mouseCapture = component;
  return old;
}

nxComponent* nxApplication::CaptureKeyboard(nxComponent* const component) {
  nxComponent* const old = keyboardCapture;
  keyboardCapture = component;
  return old;
}

nxComponent* nxApplication::SetModal(nxComponent* const component) {
  nxComponent* const old = modal;
  modal = component;
  return old;
}

void nxApplication::SetWindowListSize(const int w, const int h) {
  windowListWidth = w;
  windowListHeight = h;
}

void nxApplication::Shutdown(const bool flag) { SystemShutdownFlag = flag; }

nxComponent* nxApplication::NewWindowList() { return new nxWindowList(this); }

void nxApplication::ShowWindowList() {
  nxComponent* const list = NewWindowList();
  if (!list) return;
  if (list->parent != this) Insert(list);
  const int w = windowListWidth, h = windowListHeight;
  int x = mouse->x - w / 2, y = mouse->y - h / 2;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (x + w > Width()) x = Width() - w;
  if (y + h > Height()) y = Height() - h;
  list->SetRect(x, y, x + w, y + h);
  list->Select();
}

// --- components that close themselves ------------------------------------------------------

void nxApplication::DeferDelete(nxComponent* const component) {
  if (!component || component == this) return;
  for (const PendingDelete& p : pendingDelete)
    if (p.component.get() == component) return;
  // Taken out of its parent, the component is owned by the list until its deletion.
  if (component->parent) component->parent->Delete(component);
  else if (component->clipParent) component->clipParent->RemoveClipChild(component);
  pendingDelete.push_back({std::unique_ptr<nxComponent>(component), dispatchDepth});
}

void nxApplication::DeletePending(const int fromDepth) {
  for (;;) {
    auto it = std::find_if(pendingDelete.begin(), pendingDelete.end(),
                           [fromDepth](const PendingDelete& p) { return p.depth >= fromDepth; });
    if (it == pendingDelete.end()) return;
    std::unique_ptr<nxComponent> component = std::move(it->component);
    pendingDelete.erase(it);
    component.reset();
  }
}

void nxApplication::ForgetComponent(nxComponent* const component) {
  if (mouseCapture == component) mouseCapture = nullptr;
  if (keyboardCapture == component) keyboardCapture = nullptr;
  if (modal == component) modal = nullptr;
  // Deleted by someone else while it waited: the list no longer owns it.
  for (PendingDelete& p : pendingDelete)
    if (p.component.get() == component) static_cast<void>(p.component.release());
  pendingDelete.erase(std::remove_if(pendingDelete.begin(), pendingDelete.end(),
                                     [](const PendingDelete& p) { return !p.component; }),
                      pendingDelete.end());
}

// --- drawing in screen coordinates ---------------------------------------------------------

void nxApplication::Box(const int xmin, const int ymin, const int xmax, const int ymax,
                        const int pen) {
  pipeline->Box(xmin, ymin, xmax, ymax, GetPen(pen));
}

void nxApplication::Line(const float x1, const float y1, const float x2, const float y2,
                         const int pen) {
  pipeline->Line(x1, y1, x2, y2, GetPen(pen));
}

void nxApplication::Pixel(const int x, const int y, const int pen) {
  pipeline->Pixel(x, y, GetPen(pen));
}

void nxApplication::Text(const int x, const int y, const int fg, const int bg, const int textFont,
                         const char* const s) {
  pipeline->Text(x, y, GetPen(fg), bg == -1 ? -1 : GetPen(bg), textFont, s);
}

void nxApplication::Pixmap(nxTexturePixmap* const pixmap, const int x, const int y, const int w,
                           const int h) {
  pipeline->Pixmap(pixmap, x, y, w, h);
}

void nxApplication::SaveArea(nxDriverArea** const where, const int x, const int y, const int w,
                             const int h) {
  pipeline->SaveArea(where, x, y, w, h);
}

void nxApplication::RestoreArea(nxDriverArea* const area, const bool free) {
  pipeline->RestoreArea(area, free);
}

void nxApplication::SetClipRect(const int xmin, const int ymin, const int xmax, const int ymax) {
  pipeline->SetClipRect(xmin, ymin, xmax, ymax);
}

void nxApplication::RestoreClipRect() { pipeline->RestoreClipRect(); }

void nxApplication::Clear(const int pen) { pipeline->Clear(GetPen(pen)); }

int nxApplication::TextWidth(const char* const s, const int textFont) {
  return pipeline->TextWidth(s, textFont);
}

int nxApplication::TextHeight(const int textFont) { return pipeline->TextHeight(textFont); }

void nxApplication::FreeArea(nxDriverArea* const area) { pipeline->FreeArea(area); }
