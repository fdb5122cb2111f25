#pragma once
// The break between levels: the main interstitial when the ad service has one ready, else
// nothing (no wait, no load).

namespace prairie {

void interstitial_if_available();

}  // namespace prairie
