#pragma once
// Font files chosen through fontconfig: the face a font names and, for each character that
// face lacks, an installed face that has it. Internal to the text renderer; main thread only.
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace orvix {

struct face_file {
    std::string path;
    int index = 0;
    bool embolden = false;
};

// The installed face that best matches the name, weight and slant; "Tahoma.ttf" in the
// working folder for "Tahoma".
face_file resolve_face(const std::string& face, int weight, bool italic);

// The faces that drew what a font's own face lacks, in the order they were found; one list
// for every size of the font, so a script's range costs one search.
struct fallback_files {
    std::string face;
    int weight = 400;
    bool italic = false;
    std::vector<face_file> files;
    std::unordered_set<char32_t> missing;  // no installed face has these
};

std::shared_ptr<fallback_files> fallback_files_of(const std::string& face, int weight, bool italic);

// Appends a face that has the character, the closest to the font's face; false when no face
// beyond those listed has it (the character is then noted as missing).
bool add_fallback_file(fallback_files& list, char32_t code);

}  // namespace orvix
