// The world's textures, in the order they were added.
#ifndef NX_ENGINE_TEXTURELIST_H
#define NX_ENGINE_TEXTURELIST_H

#include <memory>
#include <vector>

class nxTextureHandle;
class nxRGBImage;

class nxTextureList {
 public:
  nxTextureList();
  nxTextureList(const nxTextureList&) = delete;
  nxTextureList& operator=(const nxTextureList&) = delete;
  virtual ~nxTextureList();

  // First handle whose name equals the text exactly; null when none.
  nxTextureHandle* FindByName(const char* name) const;
  int FindIndex(const char* name) const;  // -1 when none

  // Appends (the list owns the handle from now on); a full list grows by 8 entries.
  void AddTexture(nxTextureHandle* handle);
  // The new handle takes a reference to the image of its own.
  nxTextureHandle* NewTexture(nxRGBImage* image);

  nxTextureHandle* Get(int i) const { return textures[i].get(); }
  int GetCount() const { return static_cast<int>(textures.size()); }
  int GetCapacity() const { return capacity; }

  // Takes handle i out of the list without deleting it (the later ones move up) and returns
  // it, so that a handle shared with another list has one owner; null for an index outside.
  nxTextureHandle* Detach(int i);

  // Deletes every handle and starts again empty with room for 10.
  void Clear();

 private:
  std::vector<std::unique_ptr<nxTextureHandle>> textures;
  int capacity;  // what the list has room for before it grows by 8 again
};

#endif
