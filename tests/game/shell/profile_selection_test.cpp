// The profile panel: the first start, the name shown only once entered, the avatar markers
// and pictures, and the confirmations.
#include "game/shell/profile_selection.h"

#include "game/common/progress_keys.h"
#include "game/shell/menu_fixture.h"

namespace prairie {
namespace {

using Profile = testing::MenuLaunch;

// Exercises the profile panel inside the menu scene, entering names through the input field and
// choosing avatars and flags as a player would. These three labels show the player's name on
// different screens, and most name checks go over them together. The results are read from the
// store, the labels and the pictures, and a relaunch on the same directory shows what was kept.
const char* const kNameLabels[] = {"/MenuCanvas/ProfilePanel/NameLabel",
                                   "/ShopCanvas/ShopPanel/ShopName",
                                   "/HorseCanvas/HorseSelectionName"};

TEST_F(Profile, FirstStartLeavesTheMenuAsTheSceneHasItLaterStartsShowIt) {
  open();
  // The scene is loaded by hand because start_menu() would step frames before the canvas could be
  // switched off.
  e->load_scene_now(1);
  at("/MenuCanvas").set_active(false);  // before the first frame, so start sees it off
  play(0.05);
  EXPECT_EQ(e->store().get_int(keys::onetime), 1);
  EXPECT_FALSE(active("/MenuCanvas"));
  EXPECT_TRUE(e->device().keep_screen_awake());

  // The save now holds onetime as 1, so this start takes the later path and switches the canvas
  // back on.
  open();
  e->load_scene_now(1);
  at("/MenuCanvas").set_active(false);
  play(0.05);
  EXPECT_TRUE(active("/MenuCanvas"));
}

TEST_F(Profile, TheStoredNameIsShownOnlyOnceOneWasEntered) {
  open();
  // Only the name is stored and inputfieldclick is left unset, so the labels must ignore it and
  // keep "Rider".
  e->store().set_string(keys::Username, "Stale");
  start_menu();
  for (const char* path : kNameLabels) EXPECT_EQ(label(path), "Rider") << path;

  click("/MenuCanvas/ProfileButton");
  GameObject& field = at("/MenuCanvas/ProfilePanel/NameInput");
  e->run_as_input([&] {
    auto* f = field.get_component<InputField>();
    f->set_text(Text16::from_utf8("Calamity"));
    f->end_edit();
  });
  for (const char* path : kNameLabels) EXPECT_EQ(label(path), "Calamity") << path;
  EXPECT_EQ(e->store().get_string(keys::Username), "Calamity");
  EXPECT_EQ(e->store().get_int(keys::inputfieldclick), 1);

  launch();
  for (const char* path : kNameLabels) EXPECT_EQ(label(path), "Calamity") << path;
}

// Control characters typed into the name (ESC, NUL, a newline) are dropped, the 16-unit limit
// never cuts a character in half, and a name saved dirty by an older version shows clean.
TEST_F(Profile, NamesKeepNoControlCharactersAndWholeCharactersOnly) {
  launch();
  auto* f = at("/MenuCanvas/ProfilePanel/NameInput").get_component<InputField>();
  const std::string horse = "\xF0\x9F\x90\xB4";  // outside the basic plane: two units
  struct Case {
    std::string typed, stored;
  };
  // The first case loses ESC, the newline, NUL, DEL and U+0085 but keeps the printable "[31m"; its
  // NUL is added separately because a literal would end there. In the second, 15 letters and a
  // two-unit horse make 17 units, so the horse goes whole. In the third, 14 letters and the horse
  // fill all 16, and only the Z is dropped.
  for (const Case& c : {Case{"A\x1b[31mB\nC" + std::string(1, '\0') + "D\x7f\xC2\x85", "A[31mBCD"},
                        Case{"ABCDEFGHIJKLMNO" + horse, "ABCDEFGHIJKLMNO"},
                        Case{"ABCDEFGHIJKLMN" + horse + "Z", "ABCDEFGHIJKLMN" + horse},
                        Case{"Calamity Jane", "Calamity Jane"}}) {
    SCOPED_TRACE(c.stored);
    e->run_as_input([&] {
      f->set_text(Text16::from_utf8(c.typed));
      f->end_edit();
    });
    EXPECT_EQ(e->store().get_string(keys::Username), c.stored);
    for (const char* path : kNameLabels) EXPECT_EQ(label(path), c.stored) << path;
  }

  // This name goes straight into the store, past the input field, so it must also be cleaned when
  // shown. The cases above have already marked a name as entered; without that the labels would
  // read "Rider".
  e->store().set_string(keys::Username, "Old\x1b]0;title\x07Name");
  launch();
  for (const char* path : kNameLabels) EXPECT_EQ(label(path), "Old]0;titleName") << path;
}

TEST_F(Profile, AnEmptyNameIsStoredLikeAnyOther) {
  launch();
  auto* f = at("/MenuCanvas/ProfilePanel/NameInput").get_component<InputField>();
  e->run_as_input([&] {
    f->set_text(Text16());
    f->end_edit();
  });
  EXPECT_EQ(e->store().get_int(keys::inputfieldclick), 1);
  // The key's presence is checked because reading the text alone might not tell a stored empty
  // name from a missing one.
  EXPECT_TRUE(e->store().has(keys::Username));
  EXPECT_EQ(label(kNameLabels[0]), "");
}

TEST_F(Profile, ChoosingAnAvatarMarksOnlyItAndShowsItsPictureEverywhere) {
  launch();
  click("/MenuCanvas/ProfileButton");
  // Avatar 0 is chosen first so that its marker has to go off again when avatar 2 is picked.
  click("/MenuCanvas/ProfilePanel/AvatarPanel/Avatar0");
  click("/MenuCanvas/ProfilePanel/AvatarPanel/Avatar2");
  EXPECT_EQ(e->store().get_int(keys::AvatarIndex), 2);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(
        active("/MenuCanvas/ProfilePanel/AvatarPanel/Avatar" + std::to_string(i) + "/Selector"),
        i == 2)
        << i;
  auto* p = ProfileSelection::instance.get();
  ASSERT_TRUE(p);
  for (Handle<Image>* img : {&p->setProfileImage, &p->MainMenuProfile, &p->HorseSelectionProfile,
                             &p->ShopProfile, &p->ProfilePanelImage}) {
    ASSERT_TRUE(img->get());
    EXPECT_EQ((*img)->sprite, p->profileImages[2]);
    // Only the picture's own flag is checked, since some of these pictures sit on screens that are
    // closed at this point.
    EXPECT_TRUE((*img)->game_object().active_self());
  }
}

TEST_F(Profile, AnAvatarWithoutPictureOrMarkerChangesNothing) {
  launch();
  auto* p = ProfileSelection::instance.get();
  e->run_as_input([&] { p->getAvatarIndex(1); });
  // Indexes 7 and -1 lie on either side of the valid range; after both, the stored index and the
  // marker must still be those of avatar 1.
  e->run_as_input([&] { p->getAvatarIndex(7); });
  e->run_as_input([&] { p->getAvatarIndex(-1); });
  EXPECT_EQ(e->store().get_int(keys::AvatarIndex), 1);
  EXPECT_TRUE(p->currentselector[1]->active_self());
}

TEST_F(Profile, FlagIsStoredAndOkClosesTheProfile) {
  launch();
  click("/MenuCanvas/PlayButton");  // the first play opens the panel
  ASSERT_TRUE(active("/MenuCanvas/ProfilePanel"));
  click("/MenuCanvas/ProfilePanel/Flags/Flag3");
  EXPECT_EQ(e->store().get_int(keys::FlagIndex), 3);
  click("/MenuCanvas/ProfilePanel/OkButton");
  EXPECT_FALSE(active("/MenuCanvas/ProfilePanel"));
  EXPECT_TRUE(active("/MenuCanvas"));
  EXPECT_EQ(e->store().get_int(keys::Setprofile), 1);
  // The hint's own flag is read because the panel above it is closed, and active() would be false
  // whatever the hint's state.
  EXPECT_FALSE(at("/MenuCanvas/ProfilePanel/WelcomeHint").active_self());
}

TEST_F(Profile, ConfirmByAdWithoutAnAdLeavesThePanelOpen) {
  launch();
  click("/MenuCanvas/PlayButton");
  click("/MenuCanvas/ProfilePanel/AdButton");
  // A second passes so that a late confirmation would still be noticed.
  play(1);
  EXPECT_TRUE(active("/MenuCanvas/ProfilePanel"));
  EXPECT_EQ(e->store().get_int(keys::Setprofile), 0);
}

}  // namespace
}  // namespace prairie
