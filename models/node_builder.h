#pragma once
// Builds TreeView nodes for drives, folders and files into a node namespace: a branch of
// data_nodes below the database entry of a live control, the TreeView's model control.
//
// A built node is a child of the target named by its node key, with its properties as text
// children written in a fixed order per kind. The namespace settings of the control's entry
// give the icons ("Namespace.<name>.Icons": MIME type text -> Bitmap control) and the
// accepted file extensions ("Namespace.<name>.FileFilter"). The builder only writes nodes: it
// never draws and never removes a node; a missing control, node or folder builds nothing.
#include <map>
#include <string>
#include <vector>

#include "core/data_node.h"
#include "core/file_listing.h"

namespace orvix {

class control;

// The node of `address` below the entry of the live control `control_name`; null when
// either is missing. `owner` receives the control.
data_node* find_build_target(const std::string& control_name, const std::string& address, control*& owner);
// The "FullPath" of a node; empty when the node or its "FullPath" is missing.
std::string full_path_of(const data_node* node);
// The namespace's icon map and FileFilter list; empty when the settings are missing.
std::map<std::string, std::string> namespace_icons(const control& owner, const std::string& namespace_name);
std::vector<std::string> namespace_file_filter(const control& owner, const std::string& namespace_name);
// The icon of a MIME type text; "" when the map has none.
std::string icon_for(const std::map<std::string, std::string>& icons, const std::string& mime_text);

// The data_node name of a built node: the text lower-cased, every "." turned into "_" (a "."
// would cut the dotted path).
std::string node_key(const std::string& text);

// Fills the addressed node with the drives (its "FullPath" is "Drives") or with the content
// of the folder its "FullPath" names: one level, sub-folders as closed nodes.
void build_file_system_node(const std::string& control_name, const std::string& address,
                            const std::string& namespace_name);
// A dropped file becomes one node; a dropped folder (or anything that is not an existing
// file) the nodes of all MP3 and WAV files below it, flat.
void build_nodes_for_path(const std::string& path, const std::string& control_name, const std::string& address,
                          const std::string& namespace_name);
// One child node of target per accepted record; files only when the filter names their
// lower-cased extension exactly.
void build_listing_nodes(data_node& target, const std::string& namespace_name, const std::vector<file_entry>& listing,
                         const std::map<std::string, std::string>& icons, const std::vector<std::string>& filter);
// Appends the records of the files below folder whose lower-cased extension matches the
// expression as a whole: depth-first, the files of every sub-folder before the folder's own.
// Linked folders are never entered, so a link loop cannot recurse forever.
void collect_files(std::vector<file_entry>& out, const std::string& folder, const std::string& expression,
                   bool recursive);

// Puts both builders into the TreeView's hooks (trees/node_builder_link.h).
void install_node_builder_links();

}  // namespace orvix
