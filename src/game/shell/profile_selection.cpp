/*
 * Saves the player's name, avatar and flag, and copies the name and avatar onto several menu
 * panels at once. start restores a saved name and listens to the name field; each finished edit is
 * then cleaned, shown and stored in that order. An avatar choice is checked against both the
 * picture and marker lists before anything is saved or changed. The panel is closed by its confirm
 * button, while the ad button only requests a rewarded ad.
 */
#include "game/shell/profile_selection.h"

#include "game/common/progress_keys.h"
#include "game/common/reward_names.h"
#include "game/services/ads_controller.h"
#include "platform/core/engine.h"

namespace prairie {

Handle<ProfileSelection> ProfileSelection::instance;

void ProfileSelection::bind(ClassBuilder<ProfileSelection>& b) {
  // Several text names are spelled differently from their members, such as "proflieImage" for
  // profileImages and "getAvatargindex" for getAvatarIndex. They are independent, so tidying one
  // side does not carry over to the other.
  b.field("inputfield", &ProfileSelection::inputfield)
      .field("SetnameText", &ProfileSelection::SetNameText)
      .field("HorseSelectionName", &ProfileSelection::HorseSelectionName)
      .field("ShopName", &ProfileSelection::ShopName)
      .field("DailyReawardsName", &ProfileSelection::DailyRewardsName)
      .field("Avatarpannel", &ProfileSelection::AvatarPanel)
      .field("proflieImage", &ProfileSelection::profileImages)
      .field("setprofileImage", &ProfileSelection::setProfileImage)
      .field("MainMenuProfile", &ProfileSelection::MainMenuProfile)
      .field("HorseSelectionprofile", &ProfileSelection::HorseSelectionProfile)
      .field("ShopProfile", &ProfileSelection::ShopProfile)
      .field("DailyReawardsProfile", &ProfileSelection::DailyRewardsProfile)
      .field("ProfilePanelImage", &ProfileSelection::ProfilePanelImage)
      .field("currentselector", &ProfileSelection::currentselector)
      .field("mainmenu", &ProfileSelection::mainmenu)
      .field("profilepannel", &ProfileSelection::profilePanel)
      .field("Panel", &ProfileSelection::Panel)
      .static_field("instance", &ProfileSelection::instance)
      .op("okbtn", &ProfileSelection::okbtn)
      .op("AdonClick", &ProfileSelection::AdOnClick)
      .op("getAvatargindex", &ProfileSelection::getAvatarIndex)
      .op("getFlagIndex", &ProfileSelection::getFlagIndex);
}
PRAIRIE_TYPE(ProfileSelection)

void ProfileSelection::awake() {
  instance = Handle<ProfileSelection>(this);
}

void ProfileSelection::start() {
  engine().device().set_keep_screen_awake(true);
  ProgressStore& store = progress();
  // The first start only records that it happened and leaves the main menu object as the scene has
  // it. Later starts switch it on directly.
  if (store.get_int(keys::onetime) != 0)
    set_active(mainmenu, true);
  else
    store.set_int(keys::onetime, 1);
  if (InputField* f = inputfield.get()) {
    // The listener keeps a handle instead of the raw pointer, so an edit that ends after this
    // object is gone finds null and does nothing.
    Handle<ProfileSelection> self(this);
    f->end_edit_listeners.push_back([self](const Text16& text) {
      if (ProfileSelection* p = self.get()) p->NameEntered(text);
    });
  }
  // Only a name the player actually entered is shown; until then the labels keep their text.
  // A name saved before names were cleaned on input is cleaned as it is shown.
  if (store.get_int(keys::inputfieldclick) != 0)
    show_name(
        InputField::typed_line(Text16::from_utf8(store.get_string(keys::Username)), name_limit()));
  if (InputField* f = inputfield.get()) f->game_object().set_active(true);
  for (const Handle<Text>* label :
       {&SetNameText, &ShopName, &DailyRewardsName, &HorseSelectionName})
    if (Text* t = label->get()) t->game_object().set_active(true);
}

// Both users pass this limit to typed_line, so a restored name and a newly typed one are cut to
// the same length.
int ProfileSelection::name_limit() const {
  const InputField* f = inputfield.get();
  return f ? f->character_limit : 0;
}

void ProfileSelection::show_name(const Text16& name) {
  for (const Handle<Text>* label :
       {&SetNameText, &ShopName, &DailyRewardsName, &HorseSelectionName})
    if (Text* t = label->get()) t->set_text(name);
}

void ProfileSelection::NameEntered(const Text16& typed) {
  // The field cleans what is typed; a name that reaches here another way is cleaned the same.
  Text16 name = InputField::typed_line(typed, name_limit());
  // The cleaned text is what gets shown and stored, so the labels and the saved name match.
  show_name(name);
  progress().set_string(keys::Username, name.utf8());
  // start shows the saved name only when this flag is set, so it has to be written together with
  // the name.
  progress().set_int(keys::inputfieldclick, 1);
}

void ProfileSelection::getAvatarIndex(int index) {
  // An index without both a picture and a marker would leave the panel half-changed.
  if (index < 0 || static_cast<size_t>(index) >= profileImages.size() ||
      static_cast<size_t>(index) >= currentselector.size()) {
    warn_log("ProfileSelection: no avatar " + std::to_string(index));
    return;
  }
  // Reached only after the range check. With 6 pictures and 5 markers, index 5 is refused and the
  // saved choice stays as it was.
  progress().set_int(keys::AvatarIndex, index);
  // Clearing the whole list first leaves one marker lit without having to know the previous
  // choice.
  for (auto& marker : currentselector) set_active(marker, false);
  set_active(currentselector[static_cast<size_t>(index)], true);
  Sprite* picture = profileImages[static_cast<size_t>(index)];
  for (const Handle<Image>* img : {&setProfileImage, &MainMenuProfile, &HorseSelectionProfile,
                                   &ShopProfile, &DailyRewardsProfile, &ProfilePanelImage})
    if (Image* i = img->get()) {
      i->sprite = picture;
      // The image's object is switched on too, so one that was hidden until now appears with the
      // chosen picture.
      i->game_object().set_active(true);
    }
}

// Stores the number alone; unlike an avatar choice, this changes no picture or marker.
void ProfileSelection::getFlagIndex(int index) {
  progress().set_int(keys::FlagIndex, index);
}

void ProfileSelection::okbtn() {
  set_active(mainmenu, true);
  set_active(profilePanel, false);
  // Records that the profile was confirmed by this button; the name and avatar were already saved
  // when they were chosen.
  progress().set_int(keys::Setprofile, 1);
  set_active(Panel, false);
}

void ProfileSelection::AdOnClick() {
  AdsController* ads = AdsController::Instance();
  // Without a ready ad the press has no effect and the panel stays open.
  if (ads && ads->IsRewardedAdAvailable()) ads->ShowRewardedAd(rewards::Setprofile);
}

}  // namespace prairie
