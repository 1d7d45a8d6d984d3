#include "listers/explorer_lister.h"

#include "framework/class_registry.h"
#include "models/explorer_model.h"

namespace orvix {

namespace {

// The playing song the explorer listers' timer saw last; shared by the class, apart from
// the archive lister's.
std::string explorer_timer_song;

std::unique_ptr<model> make_explorer_model() { return std::make_unique<explorer_model>(false); }

void fill_explorer(model& m, const std::string& path) { static_cast<explorer_model&>(m).fill_folder(path); }

// Rebuilt from the folder or drive of the last "Fill": a CD's tracks come back with their names.
void refill_explorer(model& m) { static_cast<explorer_model&>(m).fill_children(); }

const lister_traits explorer_traits{&make_explorer_model, &fill_explorer, &refill_explorer, "Passiv", "0",
                                    &explorer_timer_song, lister_keyboard::family};

}  // namespace

ExplorerLister::ExplorerLister() : lister_control(explorer_traits) { bind_family(); }

}  // namespace orvix

ORVIX_REGISTER_CONTROL_CLASS("ExplorerLister", orvix::ExplorerLister);
