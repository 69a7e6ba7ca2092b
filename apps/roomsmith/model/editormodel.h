// An editable model: one room, sector, thing or sprite of the world being edited. It holds one
// or more animation frames of vertices, the polygons that connect them by index, lights,
// sprite actions and the engine objects it was made from; it draws itself into a draft view,
// writes its world-file statements, and is filled from engine sectors and templates.
#ifndef NX_ROOMSMITH_MODEL_EDITORMODEL_H
#define NX_ROOMSMITH_MODEL_EDITORMODEL_H

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "roomsmith/model/editorparts.h"

class nxModelView;
class nxObject;
class nxSector;
class nxSpriteTemplate;
class nxTextureHandle;
class nxThing;
class nxThingTemplate;

// Where the writer's text goes: an archive member, a file or memory. False when the text could
// not be stored whole.
class nxModelSink {
 public:
  virtual bool Write(const char* text, size_t length) = 0;

 protected:
  ~nxModelSink() = default;
};

// Collects the text in memory.
class nxMemorySink final : public nxModelSink {
 public:
  bool Write(const char* text, size_t length) override {
    this->text.append(text, length);
    return true;
  }
  std::string text;
};

// What a sector's import knows beyond the engine sector: the kept statements of the file's
// polygons (by nxWorldSource::SectorPolygonKey) and the names of the world's shared texture
// planes.
struct nxSectorImport {
  const std::map<std::string, std::vector<std::string>>* keptPolygons = nullptr;
  // The target sector each polygon's portal names in the file (nxWorldSource::portals): a merge
  // reads on when the file does not hold it.
  const std::map<std::string, std::string>* portals = nullptr;
  std::map<const void*, std::string> planes;
  // The name of the model each sector of the world becomes or joins, by sector name
  // (nxEditorModel::PlanSectorNames): portals name it, and a new model takes it.
  std::map<std::string, std::string> sectorNames;
};

// Texture statements of one save, in the order of first use.
typedef std::vector<std::string> nxTextureStatements;

class nxEditorModel {
 public:
  enum Kind { kRoom = 1, kSector = 2, kThing = 3, kSprite = 4 };

  // One empty frame named f0 as current; the default name of the kind ("o%d" rooms, "s%d"
  // sectors, "t%d" things, "s%d" sprites, each kind counting on its own for the whole run).
  nxEditorModel(int kind, const char* fileName);
  virtual ~nxEditorModel();
  nxEditorModel(const nxEditorModel&) = delete;
  nxEditorModel& operator=(const nxEditorModel&) = delete;

  // Draws the polygons and vertex marks in a draft view (isCurrent: the model the tools edit;
  // transforming: a tool transform is pending; showUntransformed: also draw where the marked
  // vertices were).
  virtual void Draw(nxModelView* view, bool isCurrent, bool transforming, bool showUntransformed);
  // Does nothing; kinds of model may give it a meaning.
  virtual void Idle() {}

  int GetKind() const { return kind; }
  // A room or a sector: a place the world can start in.
  bool IsPlace() const { return kind == kRoom || kind == kSector; }
  // Nothing to write: no vertex, polygon, light or kept statement.
  bool IsEmpty() const {
    return VertexCount() == 0 && polygons.empty() && lights.empty() && kept.empty();
  }
  // The first name of the model's statements that the reader could not read back, or null.
  const char* UnwritableName() const;
  // False, the name kept, for a name the reader could not read back; so a model is never
  // named what a save cannot write. Null clears the name.
  bool SetName(const char* text);
  const char* GetName() const { return name.c_str(); }
  void SetFileName(const char* text);  // null clears
  const char* GetFileName() const { return hasFileName ? fileName.c_str() : nullptr; }
  void SetTexture(nxTextureHandle* handle) { texture = handle; }
  nxTextureHandle* GetTexture() const { return texture; }

  // Frames. Only sprites have more than one; an index above the frame count is refused.
  bool SelectFrame(int index, const char* frameName);
  void DeleteFrame(int index);
  bool SetFrameName(int index, const char* text);
  const char* GetFrameName(int index) const { return frames[index]->name.c_str(); }
  int GetCurrentFrame() const { return currentFrame; }
  int FrameCount() const { return static_cast<int>(frames.size()); }

  // Vertices. AddVertex refuses (false) a position that the current frame holds already and
  // reports that vertex's index instead; otherwise the vertex joins every frame.
  bool AddVertex(const nxEditorVertex& vertex, int* index);
  // Removes the vertex from every frame and every polygon that used it.
  bool DeleteVertex(int index);
  // frame -1: the current frame.
  nxEditorVertex& GetVertex(int index, int frame = -1);
  const nxEditorVertex& GetVertex(int index, int frame = -1) const;
  int VertexCount(int frame = -1) const;

  // Polygons, lights and actions: each Add takes ownership, refuses (deletes) an element equal
  // to one the model has and reports the index of the entry that holds it.
  bool AddPolygon(nxEditorPolygon* polygon, int* index);
  bool DeletePolygon(int index);
  nxEditorPolygon* GetPolygon(int index) const { return polygons[index].get(); }
  int PolygonCount() const { return static_cast<int>(polygons.size()); }
  bool AddLight(nxEditorLight* light, int* index);
  bool DeleteLight(int index);
  nxEditorLight* GetLight(int index) const { return lights[index].get(); }
  int LightCount() const { return static_cast<int>(lights.size()); }
  bool AddAction(nxEditorAction* action, int* index);
  bool DeleteAction(int index);
  nxEditorAction* GetAction(int index) const { return actions[index].get(); }
  int ActionCount() const { return static_cast<int>(actions.size()); }

  // Engine objects. One handed over is deleted with the model; one given by pointer belongs to
  // an imported world and is only referred to.
  bool AddThing(std::unique_ptr<nxThing> thing, int* index);
  bool AddThing(nxThing* thing, int* index);
  bool DeleteThing(int index);
  nxThing* GetThing(int index) const;
  int ThingCount() const { return static_cast<int>(things.size()); }
  bool AddSector(std::unique_ptr<nxSector> sector, int* index);
  bool AddSector(nxSector* sector, int* index);
  bool DeleteSector(int index);
  nxSector* GetSector(int index) const;
  // True when the model owns its engine sector at the index (an imported one is the file's).
  bool OwnsSector(int index) const;
  int SectorCount() const { return static_cast<int>(sectors.size()); }
  bool AddSpriteTemplate(std::unique_ptr<nxSpriteTemplate> spriteTemplate, int* index);
  bool AddSpriteTemplate(nxSpriteTemplate* spriteTemplate, int* index);
  nxSpriteTemplate* GetSpriteTemplate(int index) const;
  int SpriteTemplateCount() const { return static_cast<int>(spriteTemplates.size()); }

  // Editing many elements at once. The command codes are those of the menus and tool pads.
  void SelectVertices(uint32_t command);
  void SelectPolygons(uint32_t command);
  void DeleteSelectedVertices();
  void DeleteSelectedPolygons();
  bool HasSelection() const;
  // Moves the marked vertices (own flag, or corner of a selected polygon) by the view's pending
  // transform; with copy, moves copies of them and of the selected polygons instead.
  void TransformSelection(const nxModelView* view, bool copy);
  // True when every vertex of the current frame (at least one) is marked: a transform then
  // moves the whole model, and what lies in it moves along.
  bool MarksEverything() const;
  // Moves what the model holds besides its vertices by the view's pending transform: its
  // lights, the things of its engine sector and the things and sprites its kept statements
  // place (their MOVE vector; an orientation stays as it is).
  void TransformContents(const nxModelView* view);
  void SelectionBounds(nxVec3& min, nxVec3& max, bool markedOnly) const;
  void ScreenBounds(const nxModelView* view, nxVec3& min, nxVec3& max, bool markedOnly) const;
  // Clearing the frames without the vertices also deletes the polygons, which would name
  // vertices that no longer exist.
  void Clear(bool vertices, bool polygons, bool lights, bool frames, bool actions);

  // The world writer: the model's statements through the sink. False as soon as the sink
  // fails, for a kind outside 1 to 4 and for a name the reader could not read back (nothing
  // more is written then).
  bool Write(nxModelSink& sink) const;
  // The texture statements of the polygons (a sprite: of its texture); each recorded texture
  // becomes the current texture.
  void CollectTextures(nxTextureStatements& list);
  void CollectTexture(nxTextureStatements& list, nxTextureHandle* handle);

  // Conversion of engine objects into the model. The imported world keeps owning them.
  bool ImportSector(nxSector* sector, const nxSectorImport* context = nullptr);
  // The model names of the sectors of one import, in the order they are converted, by sector
  // name. A sector named after an earlier model (modelNames, then the models of the sectors
  // before it) with "#" and digits joins that model; any other becomes a model named as the
  // sector without such endings and, when a model or another sector has that name, with "_"
  // and a number that makes it unique. No two models share a name, and a saved model keeps its
  // name when it is read again.
  static std::map<std::string, std::string> PlanSectorNames(
      const std::vector<std::string>& modelNames, const std::vector<std::string>& sectorNames);
  // Without force, only a sector named after the model with "#" and digits is taken in.
  bool ConvertSector(nxSector* sector, bool force, const nxSectorImport* context = nullptr);
  bool ImportThingTemplate(const nxThingTemplate* source);
  void ConvertThingTemplate(const nxThingTemplate* source);
  bool ImportSpriteTemplate(nxSpriteTemplate* source);
  bool ConvertSpriteTemplate(const nxSpriteTemplate* source);

  // Statements of the file the model was read from that it has no fields for (a sector's
  // fog, things and sprites, a thing's curves, a sprite's skeleton), written back as read at
  // the end of the model's statement.
  std::vector<std::string> kept;
  int color = -1;                             // polygon colour in a draft view, -1 for none
  nxTextureHandle* currentTexture = nullptr;  // given to new polygons by the tools
  int sectorIndex = 0;  // entry of the sector list whose things a sector model writes
  int thingIndex = 0;
  int templateIndex = 0;

 private:
  // An engine object the model uses, and its owner: the same object when the model owns it,
  // empty when it belongs to an imported world.
  struct EngineRef {
    nxObject* object;
    std::unique_ptr<nxObject> owned;
  };

  // The marked set of the current frame: own flag or corner of a selected polygon.
  std::vector<uint8_t> Marked() const;
  void DeleteEngineRef(std::vector<EngineRef>& list, int index);
  // Appends the entry; index, when not null, receives its place.
  static bool AddEngineRef(std::vector<EngineRef>& list, EngineRef ref, int* index);
  // Takes the texture space of every polygon whose corners all moved along with them, from the
  // corners' positions before the transform.
  void CarryTextureSpaces(const nxModelView* view, const std::vector<uint8_t>& marked,
                          const std::vector<nxVec3>& before);
  // Everything but the engine lists, as an import starts.
  void Empty();
  bool WriteRoom(nxModelSink& sink) const;
  bool WriteSectorThings(nxModelSink& sink) const;
  bool WriteGeometry(nxModelSink& sink) const;
  bool WriteSprite(nxModelSink& sink) const;

  std::vector<std::unique_ptr<nxEditorFrame>> frames;
  std::vector<std::unique_ptr<nxEditorPolygon>> polygons;
  std::vector<std::unique_ptr<nxEditorLight>> lights;
  std::vector<std::unique_ptr<nxEditorAction>> actions;
  std::vector<EngineRef> spriteTemplates;
  std::vector<EngineRef> things;
  std::vector<EngineRef> sectors;
  std::string fileName;
  bool hasFileName = false;
  int currentFrame = -1;
  nxTextureHandle* texture = nullptr;  // a sprite's texture, shared
  int kind;
  std::string name;
};

// The shortest form of a number for the writer and the dialogs (at most 16 decimals).
void FormatNumber(char* buffer, size_t size, float value);
// The two-decimal form: "%.2f" without trailing zeros and point.
std::string FormatDecimal(float value);
// The fewest digits that read back as the same float, without an exponent.
std::string FormatExact(float value);
// A coordinate as a saved world gives it back: the number of the writer's text for it.
float WrittenPosition(float value);

#endif
