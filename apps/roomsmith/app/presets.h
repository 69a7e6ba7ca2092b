// The shape presets of the draft views: regular polygons made in one drag (triangle to N-gon)
// and solids made in two (box, prism, pyramid, torus; the sphere in one), the outlines drawn
// while dragging, and the geometry they add to the current model and, for a sector model, to its
// engine sector. The draft view hands its presses, moves, releases, cancels and draws to the
// Preset* calls below; the drag state is shared by every draft view, since the second drag of a
// solid may be made in another view than the first.
#ifndef NX_ROOMSMITH_APP_PRESETS_H
#define NX_ROOMSMITH_APP_PRESETS_H

#include <vector>

class nxDraftView;

struct nxPresetDrag {
  bool flat_preset_active = false;
  bool solid_preset_active = false;
  // Sides of the preset being dragged (the box leaves it as it was).
  int preset_sides = 0;
  // 0 first drag, 1 first release, 3 waiting for the second press, 4 second drag, 5 second
  // release: a press clears the two low bits and adds 4, a release adds 1.
  int solid_stage = 0;
  // x1, y1, x2, y2 of the first drag in pixels of solid_view (the box keeps it sorted).
  int solid_base[4] = {0, 0, 0, 0};
  // Anchor and point of the second drag.
  int solid_depth_line[4] = {0, 0, 0, 0};
  // The view of the first drag; every vertex is computed with its mapping.
  nxDraftView* solid_view = nullptr;
  // Format of the current step's hint, with one %.3f for the distance dragged.
  const char* solid_hint = nullptr;
  // The 3D mode the drag was started in: another one abandons it.
  int solidMode = 0;
  // The view of the latest press of a drag; the steps act only there, since other views that
  // redraw meanwhile hold stale anchors.
  nxDraftView* flatView = nullptr;
  nxDraftView* pressView = nullptr;
};

extern nxPresetDrag presetDrag;

bool IsFlatPresetMode(int mode);
bool IsSolidPresetMode(int mode);

// Outline of a regular polygon of preset_sides sides about (cx, cy) through (px, py).
void DrawPresetOutline(nxDraftView* view, int cx, int cy, int px, int py);
// A regular polygon of preset_sides corners at the depth (view pixels) in the current model,
// split into pieces of at most 16 corners; its corner indices go to out when one is given.
void CreateFlatPreset(nxDraftView* view, int cx, int cy, int px, int py, float depth, bool reverse,
                      std::vector<int>* out);
// What the view's Draw shows of the 3D preset drag's stage: outlines and the hint, no more.
void SolidPresetStep(nxDraftView* view, int ax, int ay, int px, int py);
// The step a release has completed, in the view of the drag's press: the first drag's release
// keeps the base and asks for the second drag (the sphere is made), the second drag's release
// ends the drag and builds the solid.
void SolidPresetAdvance(nxDraftView* view);

// The builders; coordinates and depths are pixels of the view.
void BuildBox(nxDraftView* view, int x1, int y1, int x2, int y2, float depth);
void BuildPrism(nxDraftView* view, int cx, int cy, int px, int py, float depth);
void BuildPyramid(nxDraftView* view, int cx, int cy, int px, int py, float depth);
void BuildTorus(nxDraftView* view, int cx, int cy, int px, int py, float inner, float outer);
void BuildSphere(nxDraftView* view, int cx, int cy, int px, int py);

// The draft view's event steps in a preset mode.
// A button-1 press (or double click) starts or advances the drag.
void PresetPress(nxDraftView* view, int mode, int x, int y);
// A button-1 release: a 2D preset is made, a 3D drag moves to its next step.
void PresetRelease(nxDraftView* view, int mode);
// The drag point follows the pointer while a drag is open.
void PresetMove(nxDraftView* view, int mode, int x, int y);
// Cancel: the drag of the mode ends, nothing is added.
void PresetCancel(int mode);
// Every event first: a 3D drag ends when the mode left the 3D presets.
void PresetEntry(nxDraftView* view, int mode);
// The outline or the 3D step of this view, from its Draw.
void PresetDraw(nxDraftView* view);

#endif
