#pragma once
// The player's character dressed in the worn outfit items: body textures, hat textures and
// the pistol finish, applied when the scene starts and whenever a story level advances.
#include <vector>

#include "platform/core/asset.h"
#include "platform/core/behaviour.h"
#include "platform/media/renderer.h"

namespace prairie {

class PlayerShopManager : public Behaviour {
 public:
  Handle<GameObject> PlayerHat, OriginalHat;
  Handle<MeshRenderer> targetRenderer, Pistol, Hat;
  Material* PistolMaterial = nullptr;
  std::vector<Texture*> newTexture;
  static Handle<PlayerShopManager> instance;

  static void bind(ClassBuilder<PlayerShopManager>& b);
  void awake() override;
  void start() override { UpdateChanges(); }
  void UpdateChanges();

 private:
  void set_texture(const Handle<MeshRenderer>& r, size_t texture);
};

}  // namespace prairie
