#include "listers/explorer_lister.h"

#include "framework/class_registry.h"
#include "trees/explorer_model.h"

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
                                    &explorer_timer_song};

using lister_action = bool (lister_control::*)(const std::string&, const std::string&);

const std::pair<const char*, lister_action> explorer_actions[] = {
    {"Visible", &lister_control::Visible},
    {"Engine", &lister_control::Engine},
    {"Fill", &lister_control::Fill},
    {"DragDrop", &lister_control::DragDrop},
    {"Selection", &lister_control::Selection},
    {"Model", &lister_control::Model},
    {"Goto", &lister_control::Goto},
    {"SavePosition", &lister_control::SavePosition},
    {"LoadPosition", &lister_control::LoadPosition},
};

}  // namespace

ExplorerLister::ExplorerLister() : lister_control(explorer_traits) {
    for (const auto& [property, handler] : explorer_actions) bind(property, handler);
    set_handler(base::type_of<base::mousedownevent>(), &ExplorerLister::on_mousedown);
    set_handler(base::type_of<base::keydownevent>(), &ExplorerLister::on_keydown);
    set_handler(base::type_of<base::dragevent>(), &ExplorerLister::on_drag);
    set_handler(base::type_of<base::dropevent>(), &ExplorerLister::on_drop);
    set_handler(base::type_of<base::fokusevent>(), &ExplorerLister::on_fokus);
    set_handler(base::type_of<base::commandevent>(), &ExplorerLister::on_command);
    set_handler(base::type_of<base::mousewheelevent>(), &ExplorerLister::on_mousewheel);
}

}  // namespace orvix

ORVIX_REGISTER_CONTROL_CLASS("ExplorerLister", orvix::ExplorerLister);
