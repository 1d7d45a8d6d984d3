#pragma once
// Builds TreeView nodes for the entries of an M3U playlist, with the conventions of the
// file-system builder (trees/node_builder.h): the target is a node of a live control's entry,
// each node hangs below it under its node key, and the namespace gives the icons. Every entry
// gets a node (the FileFilter does not apply); songs, CD tracks and HTTP streams carry their
// fades. The playlist is read into a document of the call's own: the current playlist is
// never touched.
#include <map>
#include <string>

#include "core/data_node.h"
#include "models/m3u_file.h"

namespace orvix {

// One node per entry of the M3U file, below the addressed node.
void build_playlist_file_nodes(const std::string& m3u_path, const std::string& control_name,
                               const std::string& address, const std::string& namespace_name);
// The same for the M3U file named by the addressed node's "FullPath".
void build_playlist_node(const std::string& control_name, const std::string& address,
                         const std::string& namespace_name);
// Writes the node of one entry below target.
void build_playlist_entry_node(data_node& target, const playlist_entry& entry,
                               const std::map<std::string, std::string>& icons, const std::string& namespace_name,
                               const std::string& m3u_path);

}  // namespace orvix
