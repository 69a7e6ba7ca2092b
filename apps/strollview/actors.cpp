// Bots, missiles, explosions, drifting lights and sprites loaded at run time, and the places
// where the frame loop and the commands reach them.
#include "apps/strollview/actors.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "apps/strollview/strollview.h"
#include "demokit/viewport.h"
#include "engine/camera.h"
#include "engine/light.h"
#include "engine/sector.h"
#include "engine/texturelist.h"
#include "engine/world.h"
#include "loader/loadcontext.h"
#include "loader/templatebuilder.h"
#include "meshconv/modelconverter.h"
#include "system/iface/soundrender.h"
#include "system/system.h"
#include "util/helpers.h"
#include "util/nameobject.h"
#include "util/tokenparser.h"

// Keeps the viewer's moving things going through two structures. Bots are sprites of the world
// that are also chained from FirstBot, and MoveBots walks that chain. Missiles, explosions and
// drifting lights are records hung on dynamic lights; StepActors walks the lights and
// HandleDynLight picks the step by the record's kind. A missile that hits something swaps its
// record for an explosion on the same light, and the explosion finally deletes that light.
// DeleteDynLight also clears what bots and missiles hold, so a light with such ties has to go
// through it.
Bot* FirstBot = nullptr;

namespace {

// Longest name a command argument may give for a file, template or texture.
const int kNameSize = 256;

// The world the bot list belongs to. The world deletes the bots with its sprites; its scratch
// object then forgets the list, so that no later call walks deleted bots.
nxWorld* botListWorld = nullptr;

class nxBotListGuard : public nxWorldScratch {
 public:
  // botListWorld is cleared as well: a later world may be allocated at the same address, and
  // GuardBotList would then take it for guarded.
  ~nxBotListGuard() override {
    FirstBot = nullptr;
    botListWorld = nullptr;
  }
};

// Called for each added bot, but registers one guard per world: the second and later calls find
// the world already noted.
void GuardBotList(nxWorld* world) {
  if (botListWorld == world) return;
  world->AddScratchObject(new nxBotListGuard());
  botListWorld = world;
}

nxWorld* World() { return strollviewApp->world.get(); }
nxCamera* Camera() { return strollviewApp->view->GetCamera(); }

// The result lies between 0 and 1 as long as StrollRandom stays between 0 and 32767.
float Random01() { return float(StrollRandom()) / 32767.0f; }

// Within 1e-6 in each of x, y and z.
bool SamePoint(const nxVec3& a, const nxVec3& b) {
  return std::fabs(a.x - b.x) < 1e-6f && std::fabs(a.y - b.y) < 1e-6f &&
         std::fabs(a.z - b.z) < 1e-6f;
}

// Scales a default-constructed matrix, so it gives a uniform scale only while nxMat3 starts out as
// the identity.
nxMat3 Scaled(const float size) {
  nxMat3 m;
  m *= size;
  return m;
}

// A source playing the sound once at the point; null when there is no sound or no source.
nxSoundSource* PlaySound(nxSoundData* sound, const nxVec3& at) {
  // The caller has to release the source it gets; missile and explosion records do so in their
  // destructors.
  nxSoundRender* const render = strollviewApp->SoundRender;
  nxSoundSource* source = nullptr;
  if (!render || !sound || render->CreateSource(&source, sound) != kOk || !source) return nullptr;
  source->SetPosition(at.x, at.y, at.z);
  source->Play(0);
  return source;
}

// Takes the pointer by reference and clears it, so a second call does nothing.
void ReleaseSound(nxSoundSource*& source) {
  if (source) source->Release();
  source = nullptr;
}

// A light may carry a data object of another kind; the type test makes the cast valid, and such a
// light yields null.
nxActorRecordObject* RecordObject(const nxDynLight* light) {
  nxObject* const object = light->GetObj(nxDataObject::Type());
  return object && object->GetType().IsA(nxActorRecordObject::Type())
             ? static_cast<nxActorRecordObject*>(object)
             : nullptr;
}

nxActorRecord* Record(const nxActorRecordObject* object) {
  return object ? static_cast<nxActorRecord*>(object->GetData()) : nullptr;
}

// The record passes to the object hung on the light, so a caller that still needs it has to keep a
// raw pointer beforehand, as LaunchMissile does.
void Hang(nxDynLight* light, std::unique_ptr<nxActorRecord> record) {
  light->ObjAdd(new nxActorRecordObject(std::move(record)));
}

nxSprite3D* AsSprite(nxObject* object) {
  return object && object->GetType().IsA(nxSprite3D::Type()) ? static_cast<nxSprite3D*>(object)
                                                             : nullptr;
}

// Moves the missile one step or turns it into an explosion. The step is 2.5 units per call and
// does not depend on elapsed time.
void StepMissile(nxDynLight* light, nxActorRecordObject* object, nxMissile* missile) {
  const nxVec3 delta = missile->transform.GetT2O() * nxVec3(0, 0, 2.5f);
  const nxVec3 aim = light->GetCenter() + delta;
  nxVec3 end = aim;
  // A copy: the stored transform keeps the launch point as the start of every segment.
  nxReversibleTransform transform = missile->transform;
  bool mirror = false;
  nxSector* const sector =
      light->GetSector() ? light->GetSector()->FollowSegment(transform, end, mirror) : nullptr;
  // The way is free only if a sector comes back and the end point is still where it was aimed. A
  // shifted end point, or a light without a sector, counts as a hit.
  if (sector && SamePoint(end, aim)) {
    light->Move(sector, end);
    light->Setup(World());
    if (missile->sprite) {
      missile->sprite->SetMove(end);
      missile->sprite->MoveToSector(sector);
    }
    if (missile->sound) missile->sound->SetPosition(end.x, end.y, end.z);
    return;
  }

  // The light has not been moved in this step, so the explosion and any bots start at the last
  // free position and not at the aimed one.
  const nxVec3 centre = light->GetCenter();
  nxWorld* const world = World();
  if (nxSprite3D* const sprite = missile->sprite) {
    missile->sprite = nullptr;
    // One hit in four, and only with the bots setting on, releases 40 bots at the spot. Their
    // light radius of 0 means that no lights are added while StepActors walks the light list.
    if ((std::rand() & 3) == 1 && strollviewApp->settings.bots)
      for (int i = 0; i < 40; i++) AddBot(1.0f, light->GetSector(), centre, 0);
    sprite->RemoveFromSectors();
    world->RemoveSprite(sprite);
  }
  // The flight sound's source goes with the record.
  light->ObjRemove(object);

  std::unique_ptr<nxExplosion> explosion = std::make_unique<nxExplosion>();
  explosion->sound = PlaySound(strollviewApp->boom_sound, centre);
  Hang(light, std::move(explosion));
}

// Grows by 3 a call until the radius passes 6, then shrinks by 2 until it falls below 1. From a
// radius of 0, for instance, it would run 3, 6, 9, 7, 5, 3, 1 and end at -1.
void StepExplosion(nxDynLight* light, nxExplosion* explosion) {
  if (explosion->phase == 1) {
    explosion->radius += 3;
    if (explosion->radius > 6) explosion->phase = -1;
  } else {
    explosion->radius -= 2;
    if (explosion->radius < 1) {
      if (explosion->sound) explosion->sound->Stop();
      // Deletes the light and with it the explosion record, so the function has to return without
      // touching either.
      DeleteDynLight(World(), light);
      return;
    }
  }
  light->SetRadius(explosion->radius);
  light->Setup(World());
}

void StepDriftingLight(nxDynLight* light, nxDriftingLight* drift) {
  drift->offset += drift->dy;
  // offset follows the height travelled; once it leaves the range 0 to 2, dy changes sign and the
  // light drifts back.
  if (drift->offset < 0 || drift->offset > 2) drift->dy = -drift->dy;
  const float r = light->GetRed(), g = light->GetGreen(), b = light->GetBlue();
  // Each call closes an eighth of the gap to the target: red 0.2 with target 1 becomes (7 * 0.2 +
  // 1) / 8 = 0.3. Once all three channels are within 0.01, a new target is drawn and the colour
  // rests for that call.
  if (std::fabs(r - drift->target_r) < 0.01f && std::fabs(g - drift->target_g) < 0.01f &&
      std::fabs(b - drift->target_b) < 0.01f)
    RandomLightColor(drift->target_r, drift->target_g, drift->target_b);
  else
    light->SetColor((7 * r + drift->target_r) / 8, (7 * g + drift->target_g) / 8,
                    (7 * b + drift->target_b) / 8);
  const nxVec3& c = light->GetCenter();
  light->Move(light->GetSector(), c.x, c.y + drift->dy, c.z);
  light->Setup(World());
}

}  // namespace

// Releases only the sound. The sprite belongs to the world and is taken out by StepMissile or
// DeleteDynLight.
nxMissile::~nxMissile() { ReleaseSound(sound); }

nxExplosion::~nxExplosion() { ReleaseSound(sound); }

// One channel, chosen at random, gets 0.9 to 0.999 and the other two anything from 0 to 0.999, so
// the colour is never dark.
void RandomLightColor(float& r, float& g, float& b) {
  const float bright = float(std::rand() % 100 + 900) / 1000;
  const float low1 = float(std::rand() % 1000) / 1000;
  const float low2 = float(std::rand() % 1000) / 1000;
  switch ((std::rand() >> 3) % 3) {
  case 0: r = bright, g = low1, b = low2; break;
  case 1: r = low1, g = bright, b = low2; break;
  default: r = low1, g = low2, b = bright; break;
  }
}

// ---------------------------------------------------------------------------------------------
// Bots

Bot::Bot(nxSpriteTemplate* tmpl) {
  SetTemplate(tmpl);
  NewDirection();
}

void Bot::NewDirection() {
  nxVec3 d;
  // Draws again while the vector is almost zero, since the division by its length below would
  // otherwise blow up. The result has length 1, so Move can multiply it by a distance.
  do {
    d.x = Random01() * 6 - 3;
    d.y = Random01() * 6 - 3;
    d.z = Random01() * 6 - 3;
  } while (d * d < 0.001f);
  dir = d / d.Norm();
}

// Sets both the sprite's place and pos, the point it chases, so that a new bot starts with no gap
// between them.
void Bot::SetPosition(const nxVec3& position) {
  SetMove(position);
  pos = position;
}

// A bot is a sprite chasing an unseen point. The point pos flies straight at 8 units a second and
// turns on a hit; the sprite follows it at 3 units a second, which rounds off the turns. With 50
// ms elapsed the point moves 0.4 and the sprite 0.15.
void Bot::Move(const int elapsed) {
  const float step = 8.0f * float(elapsed) / 1000;
  // Built before pos changes, because it has to hold the start of the segment.
  nxReversibleTransform transform(GetInverseOrientation(), GetOrientation(), pos);
  nxVec3 end = pos + dir * step;
  pos = end;
  // FollowSegment may change end, so the wanted point is kept for the comparison.
  const nxVec3 wanted = end;
  bool mirror = false;
  nxSector* const reached = sector ? sector->FollowSegment(transform, end, mirror) : nullptr;
  if (reached && SamePoint(end, wanted)) {
    sector = reached;
  } else {
    // On a hit the point goes back to where it was and takes a new direction; sector is left
    // alone, so it still matches pos.
    pos -= dir * step;
    NewDirection();
  }

  const nxVec3 p = GetPosition();
  const nxVec3 toPoint = pos - p;
  const float distance = toPoint.Norm();
  // The sprite already stands on the point: there is no direction to follow.
  if (distance < 1e-6f) return;
  nxVec3 q = p + toPoint / distance * (3.0f * float(elapsed) / 1000);
  SetMove(q);

  // The sprite trails the point and may be in another sector, so its path is followed from its own
  // first sector and not from the member sector.
  nxSector* const first = GetNumSectors() > 0 ? GetSector(0) : nullptr;
  if (!first) return;
  nxReversibleTransform follow(GetInverseOrientation(), GetOrientation(), p);
  mirror = false;
  nxSector* const into = first->FollowSegment(follow, q, mirror);
  if (!into) return;
  MoveToSector(into);
  // The sprite is lit by at most two nearby lights, looked up anew at each move.
  nxLight* lights[2];
  const int count = World()->GetNearbyLights(into, q, 6, lights, 2);
  UpdateLighting(lights, count);
  // The bot's own light travels with the sprite, not with the point. It is null for a bot made
  // without one or after DeleteDynLight has removed it.
  if (light) {
    light->Move(into, q);
    light->Setup(World());
  }
}

void AddBot(const float size, nxSector* sector, const nxVec3& position, const float lightRadius) {
  nxWorld* const world = World();
  nxDynLight* light = nullptr;
  // A radius of 0 asks for a bot without a light.
  if (lightRadius != 0) {
    float r, g, b;
    RandomLightColor(r, g, b);
    light = new nxDynLight(position.x, position.y, position.z, lightRadius, r, g, b);
    world->AddDynLight(light);
    light->SetSector(sector);
    light->Setup(World());
  }
  nxSpriteTemplate* const tmpl = world->FindSpriteTemplate("bot", true);
  if (!tmpl) return;
  Bot* const bot = new Bot(tmpl);
  nxNameObject::AddName(bot, "bot");
  world->sprites.Push(bot);
  bot->MoveToSector(sector);
  bot->SetTransform(Scaled(size));
  bot->SetPosition(position);
  // This is the sector of the chased point; MoveToSector above has set the sprite's own.
  bot->sector = sector;
  if (bot->SetAction("default")) bot->SetFrame(0);
  bot->InitSprite(world->GetTime());
  GuardBotList(world);
  // New bots go to the head of the chain, so RemoveBot takes away the newest first.
  bot->next = FirstBot;
  FirstBot = bot;
  bot->light = light;
}

void RemoveBot() {
  Bot* const bot = FirstBot;
  if (!bot) return;
  // Unlinked before the world drops the sprite, so that the chain does not lead to a removed bot.
  FirstBot = bot->next;
  World()->RemoveSprite(bot);
}

// ---------------------------------------------------------------------------------------------
// Missiles, explosions and drifting lights

void LaunchMissile() {
  nxWorld* const world = World();
  nxCamera* const camera = Camera();
  const nxVec3 p = camera->GetOrigin();
  float r, g, b;
  RandomLightColor(r, g, b);
  nxDynLight* const light = new nxDynLight(p.x, p.y, p.z, 4, r, g, b);
  world->AddDynLight(light);
  light->SetSector(camera->GetSector());
  light->Setup(World());

  std::unique_ptr<nxMissile> owned = std::make_unique<nxMissile>();
  // owned is emptied when it is hung on the light, while the sprite is filled in only afterwards.
  nxMissile* const missile = owned.get();
  // The camera's orientation is fixed at launch; turning the camera later does not steer the
  // missile.
  missile->transform = nxReversibleTransform(camera->GetO2T(), camera->GetT2O(), p);
  missile->sound = PlaySound(strollviewApp->whoosh_sound, p);
  Hang(light, std::move(owned));

  char name[16];
  // Picks missile1 or missile2 with equal weight.
  std::snprintf(name, sizeof(name), "missile%d", ((std::rand() >> 3) & 1) + 1);
  nxSpriteTemplate* const tmpl = world->FindSpriteTemplate(name, true);
  // Without the template the missile still flies, as a light with a sound; StepMissile copes with
  // a null sprite.
  if (!tmpl) {
    SystemPrintf(kMsgConsole, "Could not find '%s' sprite template!\n", name);
    return;
  }
  nxSprite3D* const sprite = tmpl->NewSprite(world->GetTime());
  nxNameObject::AddName(sprite, "missile");
  world->sprites.Push(sprite);
  sprite->MoveToSector(camera->GetSector());
  missile->sprite = sprite;
  sprite->SetMove(p);
  sprite->SetTransform(camera->GetT2O());
}

// The kind is what makes the casts below valid, so each record type has to carry its own. The
// light may be gone when this returns, since an explosion's last step deletes it.
void HandleDynLight(nxDynLight* light) {
  nxActorRecordObject* const object = RecordObject(light);
  nxActorRecord* const record = Record(object);
  if (!record) return;
  switch (record->kind) {
  case kActorMissile: StepMissile(light, object, static_cast<nxMissile*>(record)); break;
  case kActorDriftingLight: StepDriftingLight(light, static_cast<nxDriftingLight*>(record)); break;
  case kActorExplosion: StepExplosion(light, static_cast<nxExplosion*>(record)); break;
  default: break;
  }
}

void AddDriftingLight(nxDynLight* light) { Hang(light, std::make_unique<nxDriftingLight>()); }

void DeleteDynLight(nxWorld* world, nxDynLight* light) {
  // Bots hold a bare pointer to their light, which Bot::Move would otherwise use after the delete.
  for (Bot* bot = FirstBot; bot; bot = bot->next)
    if (bot->light == light) bot->light = nullptr;
  // A missile without its light flies no more: its sprite leaves the world with it.
  nxActorRecordObject* const object = RecordObject(light);
  nxActorRecord* const record = Record(object);
  if (record && record->kind == kActorMissile) {
    nxMissile* const missile = static_cast<nxMissile*>(record);
    if (missile->sprite) world->RemoveSprite(missile->sprite);
    missile->sprite = nullptr;
  }
  world->RemoveDynLight(light);
  delete light;
}

// ---------------------------------------------------------------------------------------------
// Sprites from model files

void LoadSprite(const char* file, const char* templateName, const char* textureName) {
  nxWorld* const world = World();
  nxTextureList* const textures = world->GetTextures();
  // Checked before the file is read, so a missing texture costs no load and leaves no template
  // behind.
  if (!textures || !textures->FindByName(textureName)) {
    SystemPrintf(kMsgConsole, "Couldn't find texture '%s' in memory!\n", textureName);
    return;
  }
  std::unique_ptr<nxModelConverter> converter(new nxModelConverter());
  nxObject* built = nullptr;
  // What the converter says of the model (why it refused it, a number it took as 0) is told
  // as the world's loader tells it.
  nxLoadContext load(nxLoadErrors::kGoOn, world, nullptr);
  if (LoaderLoadModel(load, converter.get(), file, file)) {
    nxSpriteTemplateBuilder builder;
    built = builder.Build(load, converter.get());
  }
  converter.reset();
  // Covers both failures: a file that did not load and a template that could not be built.
  if (!built) {
    SystemPrintf(kMsgConsole, "There was an error reading the data!\n");
    return;
  }
  nxSpriteTemplate* const tmpl = static_cast<nxSpriteTemplate*>(built);
  nxNameObject::AddName(tmpl, templateName);
  tmpl->SetTexture(textures, textureName);
  // Added once it has its name and texture; from then on AddSprite can find it under templateName.
  world->spriteTemplates.Push(tmpl);
}

nxSprite3D* AddSprite(const char* templateName, const char* spriteName, nxSector* sector,
                      const nxVec3& position, const float size) {
  // Returns null for an unknown template; otherwise the sprite is already in the world's list, and
  // the pointer is there for further setup.
  nxWorld* const world = World();
  nxSpriteTemplate* const tmpl = world->FindSpriteTemplate(templateName, true);
  if (!tmpl) {
    SystemPrintf(kMsgConsole, "Unknown sprite template '%s'!\n", templateName);
    return nullptr;
  }
  nxSprite3D* const sprite = tmpl->NewSprite(world->GetTime());
  nxNameObject::AddName(sprite, spriteName);
  world->sprites.Push(sprite);
  sprite->MoveToSector(sector);
  sprite->SetMove(position);
  sprite->SetTransform(Scaled(size));
  sprite->SetLightParams(6, 10);
  return sprite;
}

// ---------------------------------------------------------------------------------------------
// The application's hooks

bool Strollview::PerformActorCommand(const char* command, const char* argument) {
  const auto is = [command](const char* name) { return StrCaseCmp(command, name) == 0; };
  nxCamera* const camera = view->GetCamera();
  nxSector* const sector = camera->GetSector();
  const nxVec3 position = camera->GetOrigin();
  if (is("fire")) {
    LaunchMissile();
  } else if (is("loadsprite")) {
    char file[kNameSize], tmpl[kNameSize], texture[kNameSize];
    // All three names are required; with fewer, nothing is loaded.
    if (!argument ||
        ScanParams(argument, "%s,%s,%s", file, kNameSize, tmpl, kNameSize, texture, kNameSize) != 3)
      SystemPrintf(kMsgConsole, "Expected parameters 'file','template','texture'!\n");
    else LoadSprite(file, tmpl, texture);
  } else if (is("addsprite")) {
    char name[kNameSize] = "";
    float size = 1.0f;
    if (argument) ScanParams(argument, "%s,%f", name, kNameSize, &size);
    // One name serves both to find the template and to name the new sprite.
    AddSprite(name, name, sector, position, size);
  } else if (is("addskel") || is("addghost")) {
    const bool tree = is("addskel");
    // Defaults for a skeleton tree are depth 3 and width 3, for a ghost 5 and 8; the argument may
    // replace them.
    int treeDepth = tree ? 3 : 5, width = tree ? 3 : 8;
    if (argument) ScanParams(argument, "%d,%d", &treeDepth, &width);
    if (tree) AddSkeletonTree(sector, position, treeDepth, width);
    else AddGhost(sector, position, treeDepth, width);
  } else if (is("addbot")) {
    float radius = 0;
    if (argument) ScanParams(argument, "%f", &radius);
    AddBot(2.0f, sector, position, radius);
  } else if (is("delbot")) {
    RemoveBot();
  } else {
    // False means that the name is no actor command. A known command returns true even when it
    // could not do its work.
    return false;
  }
  return true;
}

void Strollview::SpawnBots(int) {
  nxCamera* const camera = view->GetCamera();
  AddBot(2.0f, camera->GetSector(), camera->GetOrigin(), 0);
}

void Strollview::MoveBots(const int elapsedTime) {
  for (Bot* bot = FirstBot; bot; bot = bot->next) bot->Move(elapsedTime);
}

void Strollview::StepActors() {
  // A step deletes no light other than its own, so the next pointer taken beforehand stays valid.
  for (nxDynLight* light = world->GetFirstDynLight(); light;) {
    // The step may delete the light.
    nxDynLight* const next = light->GetNext();
    if (light->GetObj(nxDataObject::Type())) HandleDynLight(light);
    light = next;
  }
  for (int i = 0; i < world->sprites.Length(); i++) {
    nxSprite3D* const sprite = AsSprite(world->sprites.GetObject(i));
    if (!sprite) continue;
    const char* const name = nxNamedObjVector::GetName(sprite);
    // A ghost is recognised by its sprite name and needs a skeleton state to be moved.
    if (name && std::strcmp(name, kGhostSpriteName) == 0 && sprite->GetSkeletonState())
      MoveGhost(sprite);
    // Applied to each sprite on every call, so sprites that did not come from AddSprite get the
    // same light parameters.
    sprite->SetLightParams(6, 10);
  }
}
