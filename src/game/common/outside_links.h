#pragma once
// The settings that hold the addresses the game opens outside itself (content/settings.json).
namespace prairie::links {

inline constexpr const char* kPrivacyPolicyUrlSetting = "privacy_policy_url";
inline constexpr const char* kDeveloperPageUrlSetting = "developer_page_url";
inline constexpr const char* kStorePageUrlSetting = "store_page_url";

}  // namespace prairie::links
