#pragma once
// The tree-node builders as the TreeView calls them: a dropped file, folder or playlist,
// and the current playlist, become nodes of a node namespace. The builders fill these hooks
// once (at static initialisation or start-up); an empty hook builds nothing, so the
// TreeView works without them.
#include <functional>
#include <string>

namespace orvix {

// Each builder takes: the path of a file or folder (an M3U file for the playlist one), the
// Name of the control whose entry holds the namespace, the Address of the node that
// receives the new nodes, and the namespace name.
using node_builder = std::function<void(const std::string& path, const std::string& control_name,
                                        const std::string& address, const std::string& namespace_name)>;

struct node_builder_link {
    // A file becomes one node; a folder the nodes of the audio files below it.
    node_builder build_nodes_for_path;
    // One node per entry of the M3U file.
    node_builder build_playlist_file_nodes;
};

inline node_builder_link& node_builder_links() {
    static node_builder_link link;
    return link;
}

}  // namespace orvix
