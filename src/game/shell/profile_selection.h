#pragma once
// The player's profile on the menu: a typed name, an avatar and a flag. The name and avatar
// are copied onto the menu's panels; the panel is confirmed by its button or a rewarded ad.
#include <vector>

#include "platform/core/asset.h"
#include "platform/core/behaviour.h"
#include "platform/media/ui.h"

namespace prairie {

class ProfileSelection : public Behaviour {
 public:
  Handle<InputField> inputfield;
  Handle<Text> SetNameText, HorseSelectionName, ShopName, DailyRewardsName;
  Handle<GameObject> AvatarPanel;
  std::vector<Sprite*> profileImages;
  Handle<Image> setProfileImage, MainMenuProfile, HorseSelectionProfile, ShopProfile,
      DailyRewardsProfile, ProfilePanelImage;
  std::vector<Handle<GameObject>> currentselector;
  Handle<GameObject> mainmenu, profilePanel, Panel;

  static Handle<ProfileSelection> instance;

  static void bind(ClassBuilder<ProfileSelection>& b);
  void awake() override;
  void start() override;

  void okbtn();
  void AdOnClick();
  void getAvatarIndex(int index);
  void getFlagIndex(int index);
  // The end of editing of the name field.
  void NameEntered(const Text16& name);

 private:
  void show_name(const Text16& name);
  int name_limit() const;  // the name field's, 0 for none
};

}  // namespace prairie
