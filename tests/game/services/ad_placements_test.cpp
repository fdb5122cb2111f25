// The large-banner panel and the ad trigger volume.
#include <gtest/gtest.h>

#include "game/services/ad_trigger.h"
#include "game/services/ads_fixture.h"
#include "game/services/mrec_banner.h"
#include "platform/world/collider.h"

namespace prairie {
namespace {

using Placements = testing::AdsFixture;

TEST_F(Placements, TwoPanelsShareTheLargeBannerAndClosingEitherHidesIt) {
  AdsController* ads = add_ads();
  play(1.1);
  GameObject* a = e->create_object("PanelA");
  GameObject* b = e->create_object("PanelB");
  a->set_active(false);
  // Both panels are off while their components are added, so switching a panel on is what shows
  // the banner.
  b->set_active(false);
  a->add_component<MrecBanner>();
  b->add_component<MrecBanner>();
  a->set_active(true);
  EXPECT_TRUE(ads->_largeBannerView->on_screen());
  b->set_active(true);
  // Panel A is still open at this point. The panels do not count their users, so closing B takes
  // the banner away from A as well.
  b->set_active(false);
  EXPECT_FALSE(ads->_largeBannerView->on_screen()) << "one shared banner, hidden by either";
}

TEST_F(Placements, APanelOpenedWithoutALargeBannerShowsNothingAfterTheConnectionReturns) {
  e->device().set_reachable(false);
  AdsController* ads = add_ads();
  // The controller starts during these frames, while offline, and requests nothing. The start is
  // not repeated when the connection returns, so the panel opened later finds no large banner to
  // show.
  play(0.1);
  e->device().set_reachable(true);
  GameObject* panel = e->create_object("Panel");
  panel->add_component<MrecBanner>();
  play(1);
  EXPECT_FALSE(ads->_largeBannerView);
  EXPECT_TRUE(net().banners_on_screen().empty());
}

TEST_F(Placements, TheTriggerFiresForThePlayerOnlyAndIsSpentWithOrWithoutAnAd) {
  AdsController* ads = add_ads();
  GameObject* zone = e->create_object("AdZone");
  zone->add_component<AdTrigger>();
  GameObject* enemy = e->create_object("Enemy");
  enemy->set_tag("Enemy");
  GameObject* player = e->create_object("Player");
  player->set_tag("Player");
  auto* enemy_col = enemy->add_component<SphereCollider>();
  auto* player_col = player->add_component<SphereCollider>();

  // Before anything has loaded: no ad, but the trigger is spent.
  zone->get_component<AdTrigger>()->on_trigger_enter(*enemy_col);
  EXPECT_TRUE(zone->active_self()) << "an enemy does nothing";
  zone->get_component<AdTrigger>()->on_trigger_enter(*player_col);
  EXPECT_FALSE(zone->active_self());
  EXPECT_EQ(net().shown_count(AdFormat::kInterstitial), 0);

  // Gives the interstitial time to load, so the second entry differs from the first only in having
  // an ad ready.
  play(1.1);
  ASSERT_TRUE(ads->IsInterstitialAvailable());
  // Being spent means that the zone's object is switched off. Switching it on again arms the
  // trigger for another entry.
  zone->set_active(true);
  zone->get_component<AdTrigger>()->on_trigger_enter(*player_col);
  EXPECT_EQ(net().shown_count(AdFormat::kInterstitial), 1);
  EXPECT_FALSE(zone->active_self());
}

}  // namespace
}  // namespace prairie
