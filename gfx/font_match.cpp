/*
 * Picks font files through fontconfig for the text renderer. resolve_face finds the file of a
 * font's own face. fallback_files_of and add_fallback_file grow a list of further files, one list
 * per face, weight and slant, that cover characters the face lacks. Both results are cached in
 * process-wide maps keyed by the lower-cased face name, weight and slant. add_font_resource and
 * remove_font_resource change the fonts fontconfig sees, so they empty both caches and later
 * lookups query fontconfig again.
 */
#include "gfx/font_match.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <tuple>

#include <fontconfig/fontconfig.h>

#include "gfx/font.h"

namespace orvix {

namespace {

// Each byte goes through std::tolower, so "ARIAL" and "Arial" share one cache key.
std::string lower_bytes(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

using face_key = std::tuple<std::string, int, bool>;

// Allocated once and never deleted, so the map stays usable even during static destruction.
std::map<face_key, face_file>& resolved_faces() {
    static auto* m = new std::map<face_key, face_file>;
    return *m;
}

std::map<face_key, std::shared_ptr<fallback_files>>& fallback_lists() {
    static auto* m = new std::map<face_key, std::shared_ptr<fallback_files>>;
    return *m;
}

// A request for the face, weight and slant, completed by the configuration; `code`, when
// given, is a character the face must have.
FcPattern* face_pattern(const std::string& face, int weight, bool italic, const FcCharSet* code) {
    static const bool cleanup = [] { return std::atexit(FcFini) == 0; }();
    (void)cleanup;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
    // Weight is taken on the OpenType scale and converted to fontconfig's; zero or a negative
    // weight falls back to 400.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight > 0 ? weight : 400));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    if (code) FcPatternAddCharSet(pattern, FC_CHARSET, code);
    // Configuration rules are applied before the defaults, as fontconfig needs before FcFontMatch;
    // the caller destroys the returned pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

face_file file_of(const FcPattern* match) {
    face_file found;
    FcChar8* file = nullptr;
    // A match without a file leaves the path empty, which callers treat as no face.
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) found.path = reinterpret_cast<char*>(file);
    FcPatternGetInteger(match, FC_INDEX, 0, &found.index);
    FcBool embolden = FcFalse;
    FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
    found.embolden = embolden;
    return found;
}

// fontconfig's best installed match for the face, weight and slant.
face_file match_face(const std::string& face, int weight, bool italic) {
    face_file found;
    FcPattern* pattern = face_pattern(face, weight, italic, nullptr);
    FcResult result;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        found = file_of(match);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return found;
}

// The installed face closest to the font's that has the character; none when no face has it.
// fontconfig ranks coverage of the asked characters above the family.
face_file match_face_with(const fallback_files& list, char32_t code) {
    face_file found;
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, code);
    FcPattern* pattern = face_pattern(list.face, list.weight, list.italic, wanted);
    FcResult result;
    // FcFontMatch returns its best face even when none covers the character, so the match's own
    // character set is checked before it is taken.
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcCharSet* has = nullptr;
        if (FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch && FcCharSetHasChar(has, code))
            found = file_of(match);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcCharSetDestroy(wanted);
    return found;
}

void forget_matches() {
    resolved_faces().clear();
    fallback_lists().clear();
}

}  // namespace

face_file resolve_face(const std::string& face, int weight, bool italic) {
    const std::string lower = lower_bytes(face);
    // Checked before the cache on every call, so Tahoma.ttf in the working folder wins as soon as
    // it exists, at any weight and slant.
    if (lower == "tahoma" && std::filesystem::exists("Tahoma.ttf")) return {"Tahoma.ttf", 0, false};
    face_key key{lower, weight, italic};
    auto& cache = resolved_faces();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    // The key is lower-cased but the query keeps the caller's spelling; a failed match is cached
    // too, as an empty path.
    return cache[key] = match_face(face, weight, italic);
}

std::shared_ptr<fallback_files> fallback_files_of(const std::string& face, int weight, bool italic) {
    auto& lists = fallback_lists();
    auto& list = lists[face_key{lower_bytes(face), weight, italic}];
    // Made on first request; later calls with the same key share this one list.
    if (!list) list = std::make_shared<fallback_files>(fallback_files{face, weight, italic, {}, {}});
    return list;
}

bool add_fallback_file(fallback_files& list, char32_t code) {
    // A character already noted as uncovered is not searched again.
    if (list.missing.contains(code)) return false;
    const face_file found = match_face_with(list, code);
    const bool listed = std::any_of(list.files.begin(), list.files.end(),
                                    [&](const face_file& f) { return f.path == found.path && f.index == found.index; });
    // No face, or one already listed, counts as a miss; at 4096 remembered misses the whole set is
    // emptied, so it never grows past that.
    if (found.path.empty() || listed) {
        if (list.missing.size() >= 4096) list.missing.clear();
        list.missing.insert(code);
        return false;
    }
    list.files.push_back(found);
    return true;
}

void prepare_fonts() { FcInit(); }

bool add_font_resource(const std::string& file) {
    if (!FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(file.c_str()))) return false;
    // Cached matches may now name different files, so every cached face and fallback list is
    // dropped.
    forget_matches();
    return true;
}

void remove_font_resource(const std::string&) {
    // Clears every file added to the application font set, whatever file is named, then drops the
    // caches.
    FcConfigAppFontClear(nullptr);
    forget_matches();
}

}  // namespace orvix
