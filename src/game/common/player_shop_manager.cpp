/*
 * Dresses the character by reading the outfit keys from the progress store and changing textures
 * or the pistol material on its renderers. UpdateChanges walks a fixed table of key, target and
 * texture index, and start runs it once awake has published the instance. The table is tied to the
 * order of newTexture, so reordering that list changes what each item looks like.
 */
#include "game/common/player_shop_manager.h"

#include <string_view>
#include <utility>

#include "game/common/progress_keys.h"
#include "platform/core/engine.h"

namespace prairie {

Handle<PlayerShopManager> PlayerShopManager::instance;

void PlayerShopManager::bind(ClassBuilder<PlayerShopManager>& b) {
  b.field("PlayerHat", &PlayerShopManager::PlayerHat)
      .field("OriginalHat", &PlayerShopManager::OriginalHat)
      .field("targetRenderer", &PlayerShopManager::targetRenderer)
      .field("Pistol", &PlayerShopManager::Pistol)
      .field("Hat", &PlayerShopManager::Hat)
      .field("PistolMaterial", &PlayerShopManager::PistolMaterial)
      .field("newTexture", &PlayerShopManager::newTexture)
      .static_field("instance", &PlayerShopManager::instance)
      .op("UpdateChanges", &PlayerShopManager::UpdateChanges);
}
PRAIRIE_TYPE(PlayerShopManager)

void PlayerShopManager::awake() {
  instance = Handle<PlayerShopManager>(this);
}

void PlayerShopManager::set_texture(const Handle<MeshRenderer>& r, size_t texture) {
  MeshRenderer* renderer = r.get();
  // A missing renderer or a texture list too short for the index skips this item; the others are
  // still applied.
  if (!renderer || texture >= newTexture.size()) return;
  renderer->material().set_texture(Material::kMainTex, newTexture[texture]);
}

void PlayerShopManager::UpdateChanges() {
  enum Target { kBody, kHat, kPistol };
  struct Look {
    std::string_view key;
    Target target;
    size_t texture;
  };
  // In this order, so a later worn item wins the same renderer.
  static constexpr Look kLooks[] = {
      {keys::Hat, kHat, 8},
      {keys::waistcoat, kBody, 0},
      {keys::jeans, kBody, 1},
      {keys::shoes, kBody, 2},
      {keys::gun, kPistol, 0},
      {keys::blackhat, kHat, 7},
      {keys::waistcoatmehroon, kBody, 9},
      {keys::waistcoatblue, kBody, 11},
      {keys::jeansmehroon, kBody, 13},
      {keys::jeansblue, kBody, 10},
      {keys::blueshoes, kBody, 12},
  };
  for (const Look& look : kLooks) {
    // Only the value 1 counts as worn. An item that is not worn is passed over and leaves its
    // renderer as it was.
    if (progress().get_int(look.key) != 1) continue;
    // Body items share one renderer: with waistcoat and jeans both 1, texture 0 is set first and
    // texture 1 replaces it.
    switch (look.target) {
      case kBody:
        set_texture(targetRenderer, look.texture);
        break;
      case kHat:
        set_texture(Hat, look.texture);
        break;
      case kPistol:
        // The pistol changes its whole material instead of a texture, so the index 0 in its row is
        // not read.
        if (MeshRenderer* p = Pistol.get(); p && PistolMaterial)
          p->set_shared_material(PistolMaterial);
        break;
    }
  }
}

}  // namespace prairie
