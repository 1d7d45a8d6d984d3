/*
 * Keeps the state of the held disc consistent across the drive checks the lookup driver makes.
 * Each check reads the drive's table through read_toc, and every failure forgets the disc id and
 * clears the names. Some checks also zero loaded_id, so the next lookup reloads the titles. A disc
 * counts as loaded when its table's id equals loaded_id.
 */
#include "models/cddb_info.h"

#include <algorithm>
#include <cstdio>

#include "core/file_listing.h"
#include "core/string_utils.h"
#include "platform/wait_cursor.h"

namespace orvix {
namespace {

// One blank dropped at each end, as a CDDB title has them around its "/".
std::string trim_one_blank(std::string text) {
    if (!text.empty() && text.front() == ' ') text.erase(0, 1);
    if (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

std::string cddb_id_text(std::uint32_t id) {
    char text[16];
    // Zero-padded, so id 0x29703 gives "00029703"; a 32-bit id never needs more than 8 digits.
    std::snprintf(text, sizeof text, "%08x", id);
    return text;
}

void cddb_info::clear_names() {
    title.clear();
    artist.clear();
    album.clear();
}

bool cddb_info::read_toc(const std::string& drive_name, bool reset_loaded) {
    if (toc.read(drive_name)) return true;
    toc.disc_id = 0;
    clear_names();
    if (reset_loaded) loaded_id = 0;
    return false;
}

void cddb_info::remember_failed_disc() {
    if (toc.disc_id != 0) failed_ids.push_back(toc.disc_id);
}

bool cddb_info::is_failed_disc(const std::string& drive_name) {
    if (!read_toc(drive_name, false)) return false;
    if (std::find(failed_ids.begin(), failed_ids.end(), toc.disc_id) == failed_ids.end()) return false;
    // A disc that failed before is treated as no disc, so the later steps find nothing held.
    toc.disc_id = 0;
    clear_names();
    loaded_id = 0;
    return true;
}

bool cddb_info::is_current_disc_loaded(const std::string& drive_name) {
    platform::wait_cursor busy;
    if (!read_toc(drive_name, true)) return false;
    return toc.disc_id == loaded_id;
}

int cddb_info::count_tracks(const std::string& drive_name) {
    cd_toc own;
    // A table of its own leaves toc and its disc id untouched; a single-track disc counts as no
    // disc.
    if (!own.read(drive_name) || own.track_count < 2) return -1;
    loaded_id = 0;
    return own.track_count;
}

bool cddb_info::check_audio_cd(const std::string& drive_name) {
    file_listing listing;
    listing.list_directory(drive_name);
    if (!listing.entries.empty()) {
        std::string extension = listing.entries.front().extension;
        to_lower(extension);
        if (extension == "cda") return true;
    }
    toc.disc_id = 0;
    clear_names();
    loaded_id = 0;
    return false;
}

bool cddb_info::load_from_cache(const std::string& drive_name) {
    if (!read_toc(drive_name, true)) return false;
    // Titles already held need no cache read, and drive keeps the value its earlier load set.
    if (toc.disc_id == loaded_id) return true;
    if (!read_cache(toc.disc_id)) return false;
    drive = drive_name;
    return true;
}

void cddb_info::split_title() {
    const std::size_t slash = title.find('/');
    // For "A / B" the slash sits at 2: the artist is substr(0, 1) = "A", and the album " B" trims
    // to "B".
    if (title.empty() || slash == std::string::npos || slash < 2) return;
    // The character directly before the "/" (normally a blank) belongs to neither part.
    artist = trim_one_blank(title.substr(0, slash - 1));
    album = trim_one_blank(title.substr(slash + 1));
}

}  // namespace orvix
