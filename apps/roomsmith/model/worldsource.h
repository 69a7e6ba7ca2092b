// What a world file says that the editor's models do not hold: its statements, read out of the
// text as they stand, by where they belong, so that a save writes them back unchanged; and the
// names of the few statements that the editor leaves out.
#ifndef NX_ROOMSMITH_MODEL_WORLDSOURCE_H
#define NX_ROOMSMITH_MODEL_WORLDSOURCE_H

#include <map>
#include <string>
#include <vector>

typedef std::vector<std::string> nxKeptStatements;

class nxWorldSource {
 public:
  // Reads the text of a world file (a WORLD statement). False when it holds none; what was
  // found up to a fault stays.
  bool Scan(const char* text);
  // Reads the text of a library (the LIBRARY statement of its member "library"): its texture
  // entries go to textures, its sounds and templates to before, as a world holding them would
  // write them.
  bool ScanLibrary(const char* text);

  // The name the WORLD statement gave ("" for none).
  std::string name;
  // Whether comments stood between the statements that the editor writes anew: a save loses
  // them.
  bool comments = false;

  // The entries of the TEXTURES statements: MAX_TEXTURES and every TEXTURE with its options,
  // used or not.
  nxKeptStatements textures;
  // Top-level statements that the models do not stand for: libraries, planes, sounds, scripts
  // and light animations (written before the models, which may name them), and collections
  // (after them, since they name sectors and things).
  nxKeptStatements before, after;
  // By sector name: fog, the things and sprites placed in the sector, triggers and tree
  // settings.
  std::map<std::string, nxKeptStatements> sectors;
  // By sector name and polygon name (SectorPolygonKey): shading, colours, texture coordinates
  // and the like of a SECTOR's polygon.
  std::map<std::string, nxKeptStatements> polygons;
  // By template name: a thing template's curves and fog, a sprite template's skeleton.
  std::map<std::string, nxKeptStatements> thingTemplates, spriteTemplates;
  // By SectorPolygonKey: the sector a SECTOR's polygon has its portal to, as the file named it.
  std::map<std::string, std::string> portals;
  // What a save leaves out, one entry each ("TEXTURE_LIGHTING of room 'yard'").
  std::vector<std::string> dropped;

  static std::string SectorPolygonKey(const std::string& sector, const std::string& polygon) {
    return sector + '\n' + polygon;
  }
};

#endif
