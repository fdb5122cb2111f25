/*
 * Carries out device requests on a desktop by starting external programs, and keeps a record of
 * them that scripts can check. Links and vibrations are recorded and noted in the transcript in
 * every mode, while headless runs start no program. Reachability comes from a fixed value or from
 * a cached look at the network interfaces.
 */
#include "device.h"

#include <chrono>

#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>

#include <spdlog/spdlog.h>

#include "transcript.h"

// POSIX leaves this declaration to the program; it is passed on so that children inherit our
// environment.
extern char** environ;

namespace prairie {
namespace {

// Looks up argv[0] on the PATH and passes each string as one argument, with no shell in between.
// True means the program started, not that it did its work.
bool spawn_detached(const std::vector<std::string>& argv) {
  // The pointers borrow from argv, which must outlive the call; the closing null marks the end of
  // the list.
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, WNOHANG);  // xdg-open returns quickly; an unreaped child is harmless here
  return true;
}

// True when an interface with an address is up, running and not loopback. This says the machine
// has a link, not that a given server answers.
bool has_non_loopback_interface() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool up = false;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr) continue;
    if ((a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING) && !(a->ifa_flags & IFF_LOOPBACK))
      up = true;
  }
  freeifaddrs(list);
  return up;
}

}  // namespace

void Device::open_url(const std::string& url) {
  bool allowed =
      url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0 || url.rfind("mailto:", 0) == 0;
  if (!allowed) {
    spdlog::warn("device: refused to open '{}': only http, https and mailto links are opened", url);
    return;
  }
  // Recorded before the launch, so opened_urls includes links in headless runs and links whose
  // launch fails.
  urls_.push_back(url);
  spdlog::info("device: open link {}", url);
  transcript_note("link", url);
  if (!headless_ && !spawn_detached({"xdg-open", url}))
    spdlog::warn("device: could not start xdg-open for {}", url);
}

void Device::vibrate() {
  ++vibrations_;
  transcript_note("device", "vibrate (" + std::to_string(vibrations_) + " since start)");
}

bool Device::reachable() const {
  if (reachable_fixed_ || headless_) return reachable_;
  // Asking the system for its interfaces costs tens of microseconds: not every frame.
  double now =
      std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  // A poll at 10.0 s serves calls until 11.0 s. The steady clock keeps changes to the system time
  // from stretching or cutting that second.
  if (polled_at_ < 0 || now - polled_at_ >= 1.0) {
    polled_reachable_ = has_non_loopback_interface();
    polled_at_ = now;
  }
  return polled_reachable_;
}

void Device::open_settings_screen() {
  ++settings_opened_;
  if (headless_) {
    spdlog::info("device: settings screen requested (headless)");
    return;
  }
  // Desktops differ; try the common network-settings tools and say so when none is there.
  for (const char* tool : {"gnome-control-center", "nm-connection-editor", "systemsettings"}) {
    std::vector<std::string> argv{tool};
    if (std::string(tool) == "gnome-control-center") argv.push_back("network");
    // Stops at the first tool that starts; a failed start moves on to the next name.
    if (spawn_detached(argv)) return;
  }
  spdlog::info(
      "device: no known network settings tool on this desktop; open your network settings by hand");
}

}  // namespace prairie
