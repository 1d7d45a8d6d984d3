#pragma once
// The names of the audio CD whose titles were last found (disc title, artist, album, one
// title per track), the drive that disc was in, and the discs whose lookup failed. The
// sources are the title cache "cddb.db" (cddb_cache.cpp), the local title database "pdata"
// (local_title_database.cpp) and CDDB servers over HTTP (cddb_online.cpp); the lookup
// driver (cddb_lookup.h) chooses among them. Main thread only.
//
// Every operation that takes a drive ("d:") reads that drive's table of contents first; a
// failed read forgets the disc (toc.disc_id := 0) and clears the names.
#include <chrono>
#include <cstdint>
#include <istream>
#include <map>
#include <string>
#include <vector>

#include "models/cd_toc.h"

namespace orvix {

class cddb_info {
public:
    // The id joins failed_ids when it is not 0.
    void remember_failed_disc();
    // True (names cleared, loaded_id 0) when the disc in the drive failed before.
    bool is_failed_disc(const std::string& drive);
    // True when the titles of the disc in the drive are held. Shows the wait cursor.
    bool is_current_disc_loaded(const std::string& drive);
    // The disc's track count (from a table of its own), or -1 when there is no disc with at
    // least two tracks. A count resets loaded_id, so the next lookup reloads the titles.
    int count_tracks(const std::string& drive);
    // True when the first entry of the drive's root listing is a ".cda" track.
    bool check_audio_cd(const std::string& drive);

    // The title cache "cddb.db" in the working folder.
    bool load_from_cache(const std::string& drive);
    bool read_cache(std::uint32_t id);
    // Positions the stream just after the first "ID:" line of the id; false at its end.
    static bool find_cache_id(std::istream& in, std::uint32_t id);
    // Appends the held titles as one entry for loaded_id; nothing without track titles.
    void append_cache();

    // The disc's own CD-Text titles, when it names at least one track (a track it leaves
    // unnamed reads "Track NN"). Leaves loaded_id 0: these are no lookup's answer.
    bool load_from_cd_text(const std::string& drive);

    // The local title database "pdata" in the working folder. Shows the wait cursor.
    bool load_from_local_database(const std::string& drive);

    // CDDB over HTTP: the category of the disc's first match ("" on any failure), and the
    // titles read from that category. Both return when the exchange ends, at most the
    // server limit, or the deadline of a live deadline_scope when that comes first: a lookup
    // (its query and its read) fails once its limit has passed. The exchange runs off the
    // main thread, which meanwhile pumps messages; an exchange asked for while another
    // waits fails.
    std::string query(const std::string& server, int port, const std::string& drive);
    bool lookup_online(const std::string& server, int port, const std::string& drive);
    static void set_server_limit(std::chrono::milliseconds limit);

    // One deadline for every exchange of the lookups made while it lives (the driver's, for
    // all its servers).
    class deadline_scope {
    public:
        explicit deadline_scope(std::chrono::steady_clock::time_point deadline);
        ~deadline_scope();
        deadline_scope(const deadline_scope&) = delete;
        deadline_scope& operator=(const deadline_scope&) = delete;
    };

    // artist and album from title, split at its first "/" (at position 2 or later).
    void split_title();

    std::string title;
    std::string artist;
    std::string album;
    std::string drive;
    std::uint32_t loaded_id = 0;
    std::vector<std::uint32_t> failed_ids;
    cd_toc toc;
    std::map<std::int32_t, std::string> track_titles;  // key 0 is track 1

private:
    // Reads the toc; on failure forgets the disc and clears the names (and with
    // `reset_loaded` also loaded_id).
    bool read_toc(const std::string& drive, bool reset_loaded);
    void clear_names();
};

// The cache key of a disc id: 8 lower-case hexadecimal digits.
std::string cddb_id_text(std::uint32_t id);

}  // namespace orvix
