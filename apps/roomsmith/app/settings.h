// The editor's program-wide settings: one set for the whole program, changed by the dialogs and
// the window manager's grid and axes buttons, read by every draft view and tool. They are not
// written back to the configuration file.
#ifndef NX_ROOMSMITH_APP_SETTINGS_H
#define NX_ROOMSMITH_APP_SETTINGS_H

#include <cstdint>

struct nxEditorSettings {
  bool show_axes = true;
  bool show_grid = true;
  bool show_mod_center = true;
  bool vertices_as_crosses = true;
  bool show_inactive = true;
  bool snap_to_grid = false;
  float grid_spacing = 0.25f;     // world units
  float pick_distance_sq = 9.0f;  // pixels squared
  int32_t ngon_sides = 12;
  int32_t prism_sides = 8;
  int32_t pyramid_sides = 8;
  int32_t torus_radial = 12;
  int32_t torus_cross = 8;
  int32_t sphere_detail = 16;
  // The clear dialog's remembered choices.
  bool clear_vertices = true;
  bool clear_faces = true;
  bool clear_lights = true;
  bool clear_frames = false;
  bool clear_actions = false;
};

extern nxEditorSettings editorSettings;

// Where move, scale, rotate and the axis tool put their centre.
struct nxAxisPlacement {
  // 0 the user-defined point; 1-9 the positions of the selection's box in the view, row by row
  // from Top-Left to Bottom-Right.
  int32_t location_2d = 5;
  // Depth: 0 view plane, 1 near, 2 centred, 3 far.
  int32_t location_3d = 0;
  bool selection_only = false;
  float user_point[3] = {0, 0, 0};
};

#endif
