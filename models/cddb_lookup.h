#pragma once
// The CDDB lookup driver: where the titles of the audio CD in a drive come from, in this
// order: the discs that failed before, the titles held, the cache file "cddb.db", the local
// title database "pdata" (when offline lookups are allowed), then the CDDB servers of the
// database node "CDDB.CDDB" (when online lookups are allowed and the user agrees).
// Main thread only; it may ask a question and show a message. While a server is asked the
// window goes on drawing and answering (messages are pumped); a lookup asked for meanwhile
// returns false and records nothing.
//
// Settings read from the control database at every call:
//     Script.PY_Options.Option.Toggle.CDDBOffline   "true": the local title database
//     Script.PY_Options.Option.Toggle.CDDBOnline    "true": the servers
//     CDDB.CDDB.Cursor    cursor file shown while the servers are asked
//     CDDB.CDDB.Timeout   milliseconds after which no further server is tried (3000); also
//                         the deadline of every exchange (at least a second)
//     CDDB.CDDB.Server    its children's values: the servers in order, each a host name
//                         (asked on the settings' port) or "host:port"; a bad port is
//                         logged and that server skipped
#include <string>

#include "models/cddb_info.h"

namespace orvix {

// The system's settings for the servers: the one asked when the database names none, and
// the port a server is asked on when its value names none.
struct cddb_server_settings {
    std::string default_server = "gnudb.gnudb.org";
    int port = 80;
};
cddb_server_settings& cddb_servers();

// True when "info" holds the titles of the disc in the drive ("d:") afterwards.
bool cddb_lookup_disc(cddb_info& info, const std::string& drive);

bool cddb_offline_allowed();
// With `ask`, the user is asked "OnlineQuery" first, until answering No; a device removal
// brings the question back.
bool cddb_online_allowed(bool ask);

}  // namespace orvix
