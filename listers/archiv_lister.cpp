/*
 * Builds ArchivLister on the shared lister_control through a traits record. The record holds a
 * factory for an archive model in lister mode, fill and refill hooks, the button state "Archiv",
 * the path digit "1" and a timer-song string shared by all archive listers.
 */
#include "listers/archiv_lister.h"

#include "framework/class_registry.h"
#include "models/folder_tree_model.h"

namespace orvix {

namespace {

// The playing song the archive listers' timer saw last; shared by the class.
std::string archiv_timer_song;

std::unique_ptr<model> make_archiv_model() { return std::make_unique<archiv_model>(false); }

// The casts rely on the model having come from make_archiv_model.
void fill_archiv(model& m, const std::string& path) { static_cast<archiv_model&>(m).fill_folder(path); }

void refill_archiv(model& m) { static_cast<archiv_model&>(m).refresh(); }

const lister_traits archiv_traits{&make_archiv_model, &fill_archiv, &refill_archiv, "Archiv", "1",
                                  &archiv_timer_song, lister_keyboard::family};

}  // namespace

ArchivLister::ArchivLister() : lister_control(archiv_traits) {
    bind_family();
    // Only this lister adds NextSong to the family's actions.
    bind("NextSong", &ArchivLister::NextSong);
}

}  // namespace orvix

ORVIX_REGISTER_CONTROL_CLASS("ArchivLister", orvix::ArchivLister);
