/*
 * Builds the script functions of the "enginec_kiv" module: builder wraps a node builder of three
 * texts into an entry that answers "true", and enginec_kiv_table adds GetSongLength, which answers
 * SoundDuration of its one path as a long.
 */
#include "app/script_module_kiv.h"

#include "companion/zun_kom.h"
#include "models/node_builder.h"
#include "models/playlist_node_builder.h"

namespace orvix {
namespace {

// A builder call of three texts; scripts get "true" also when nothing was built.
script_function builder(const char* name, void (*build)(const std::string&, const std::string&, const std::string&)) {
    script_function function;
    function.name = name;
    function.arguments = 3;
    function.keywords_ignored = true;
    // The builder pointer is captured by value, so each entry calls its own builder with the first
    // three texts.
    function.call = [build](const std::vector<std::string>& args) -> script_value {
        build(args[0], args[1], args[2]);
        return std::string("true");
    };
    return function;
}

}  // namespace

std::vector<script_function> enginec_kiv_table() {
    script_function length;
    length.name = "GetSongLength";
    length.arguments = 1;
    // Unlike the builder entries, this one leaves keywords_ignored as default-constructed.
    length.call = [](const std::vector<std::string>& args) -> script_value {
        return static_cast<long>(SoundDuration(args[0].c_str()));
    };
    return {builder("BuildFileSystemNode", build_file_system_node), builder("BuildPlaylistNode", build_playlist_node),
            length};
}

}  // namespace orvix
