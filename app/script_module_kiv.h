#pragma once
// The built-in script module "enginec_kiv", through which scripts fill TreeView node trees
// and ask for the length of a song.
#include <vector>

#include "app/python_interpreter.h"

namespace orvix {

// BuildFileSystemNode(control, address, namespace) and BuildPlaylistNode(control, address,
// namespace) answer "true" whatever they built; GetSongLength(path) answers the companion
// library's length of the song.
std::vector<script_function> enginec_kiv_table();

}  // namespace orvix
