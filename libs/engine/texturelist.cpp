/*
 * Owns texture handles in order and finds them by a linear search over their attached names.
 * NewTexture adds through AddTexture, the one place where the list grows.
 */
#include "engine/texturelist.h"

#include <cstring>

#include "engine/texture.h"
#include "util/nameobject.h"

static constexpr int kInitialCapacity = 10;
static constexpr int kGrowth = 8;

nxTextureList::nxTextureList() : capacity(kInitialCapacity) { textures.reserve(capacity); }

nxTextureList::~nxTextureList() = default;

void nxTextureList::Clear() {
  textures.clear();
  capacity = kInitialCapacity;
}

int nxTextureList::FindIndex(const char* name) const {
  if (!name) return -1;
  for (size_t i = 0; i < textures.size(); i++) {
    const char* const own = nxNameObject::GetName(textures[i].get());
    if (own && strcmp(own, name) == 0) return static_cast<int>(i);
  }
  return -1;
}

nxTextureHandle* nxTextureList::FindByName(const char* name) const {
  const int i = FindIndex(name);
  return i < 0 ? nullptr : textures[i].get();
}

void nxTextureList::AddTexture(nxTextureHandle* handle) {
  // The counter is kept apart from the vector, whose own capacity may be larger: the 11th texture
  // moves it from 10 to 18.
  if (GetCount() == capacity) {
    capacity += kGrowth;
    textures.reserve(capacity);
  }
  textures.emplace_back(handle);
}

nxTextureHandle* nxTextureList::Detach(int i) {
  if (i < 0 || i >= GetCount()) return nullptr;
  // Released before the erase, which would otherwise delete the handle.
  nxTextureHandle* const handle = textures[i].release();
  textures.erase(textures.begin() + i);
  return handle;
}

nxTextureHandle* nxTextureList::NewTexture(nxRGBImage* image) {
  auto handle = std::make_unique<nxTextureHandle>(image);
  nxTextureHandle* const made = handle.get();
  // handle is empty after the release, hence the pointer saved above.
  AddTexture(handle.release());
  return made;
}
