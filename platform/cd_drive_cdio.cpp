#include "platform/cd_drive_sources.h"

#include <cdio/cdtext.h>

#include "platform/cdio_handle.h"
#include "platform/text_encoding.h"

namespace platform {

bool read_cdio_cd(const std::string& target, bool image, cd_contents& out) {
    cdio_handle cd = open_cdio(target, image);
    if (!cd) return false;
    const track_t first = cdio_get_first_track_num(cd.get());
    const track_t count = cdio_get_num_tracks(cd.get());
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0) return false;
    // Addresses count from the start of the disc, two seconds before track 1 normally starts,
    // as a drive reports its positions.
    for (int t = first; t < first + count; ++t) {
        const lba_t start = cdio_get_track_lba(cd.get(), static_cast<track_t>(t));
        if (start == CDIO_INVALID_LBA) return false;
        cd_track_entry track;
        track.start = frames_to_msf(start);
        track.audio = cdio_get_track_format(cd.get(), static_cast<track_t>(t)) == TRACK_FORMAT_AUDIO;
        out.tracks.push_back(track);
    }
    const lba_t lead_out = cdio_get_track_lba(cd.get(), CDIO_CDROM_LEADOUT_TRACK);
    if (lead_out == CDIO_INVALID_LBA) return false;
    out.lead_out = frames_to_msf(lead_out);
    set_cd_track_lengths(out);
    if (const cdtext_t* text = cdio_get_cdtext(cd.get())) {
        // libcdio gives UTF-8: a disc's CD-Text recoded from the character set it declares,
        // a sheet's read as Latin-1, while Linux tools write sheets in UTF-8.
        auto field_of = [&](cdtext_field_t field, int track, std::string& to) {
            if (const char* value = cdtext_get_const(text, field, static_cast<track_t>(track)))
                to = image ? undo_latin1_recoding(value) : value;
        };
        field_of(CDTEXT_FIELD_TITLE, 0, out.title);
        field_of(CDTEXT_FIELD_PERFORMER, 0, out.performer);
        for (int t = first; t < first + count; ++t)
            field_of(CDTEXT_FIELD_TITLE, t, out.tracks[static_cast<std::size_t>(t - first)].title);
    }
    return true;
}

}  // namespace platform
