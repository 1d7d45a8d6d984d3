#pragma once
// One engine of each kind runs: a second start beside a running engine ends at once. An engine
// that was killed refuses connections to its window a moment before the system drops its
// lock, so the engine started in its place waits for that lock while no window shows.
#include <string>

#include "platform/instance_lock.h"

namespace technik {

// Takes the engine lock `name` into `lock`. False when another engine of the kind runs (its
// window `class_name`/`title` is found), or holds the lock without a window for longer than an
// ending engine does.
bool take_engine_lock(platform::instance_lock& lock, const std::string& name, const std::string& class_name,
                      const std::string& title);

}  // namespace technik
