#include "listers/archiv_lister.h"

#include "framework/class_registry.h"
#include "trees/folder_tree_model.h"

namespace orvix {

namespace {

// The playing song the archive listers' timer saw last; shared by the class.
std::string archiv_timer_song;

std::unique_ptr<model> make_archiv_model() { return std::make_unique<archiv_model>(false); }

void fill_archiv(model& m, const std::string& path) { static_cast<archiv_model&>(m).fill_folder(path); }

void refill_archiv(model& m) { static_cast<archiv_model&>(m).refresh(); }

const lister_traits archiv_traits{&make_archiv_model, &fill_archiv, &refill_archiv, "Archiv", "1",
                                  &archiv_timer_song};

using lister_action = bool (lister_control::*)(const std::string&, const std::string&);

const std::pair<const char*, lister_action> archiv_actions[] = {
    {"Visible", &lister_control::Visible},
    {"Engine", &lister_control::Engine},
    {"Fill", &lister_control::Fill},
    {"DragDrop", &lister_control::DragDrop},
    {"Selection", &lister_control::Selection},
    {"Model", &lister_control::Model},
    {"SavePosition", &lister_control::SavePosition},
    {"LoadPosition", &lister_control::LoadPosition},
    {"Goto", &lister_control::Goto},
};

}  // namespace

ArchivLister::ArchivLister() : lister_control(archiv_traits) {
    for (const auto& [property, handler] : archiv_actions) bind(property, handler);
    set_handler(base::type_of<base::mousedownevent>(), &ArchivLister::on_mousedown);
    set_handler(base::type_of<base::dragevent>(), &ArchivLister::on_drag);
    set_handler(base::type_of<base::dropevent>(), &ArchivLister::on_drop);
    set_handler(base::type_of<base::keydownevent>(), &ArchivLister::on_keydown);
    set_handler(base::type_of<base::fokusevent>(), &ArchivLister::on_fokus);
    set_handler(base::type_of<base::commandevent>(), &ArchivLister::on_command);
    set_handler(base::type_of<base::mousewheelevent>(), &ArchivLister::on_mousewheel);
    // Bound after the events.
    bind("NextSong", &ArchivLister::NextSong);
}

}  // namespace orvix

ORVIX_REGISTER_CONTROL_CLASS("ArchivLister", orvix::ArchivLister);
