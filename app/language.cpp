#include "app/language.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

#include "core/string_utils.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/settings_trouble.h"

namespace orvix {
namespace {

constexpr std::uint16_t english = 0x09;
constexpr std::uint16_t default_sublanguage = 0x0400;

// Primary language numbers of the locale's language names.
struct locale_language {
    std::string_view name;
    std::uint16_t primary;
};
constexpr locale_language locale_languages[] = {
    {"de", 0x07}, {"en", 0x09}, {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C}, {"hu", 0x0E},
    {"it", 0x10}, {"ja", 0x11}, {"nl", 0x13}, {"no", 0x14}, {"nb", 0x14}, {"nn", 0x14},
    {"pl", 0x15}, {"pt", 0x16}, {"ru", 0x19}, {"sv", 0x1D}, {"tr", 0x1F}, {"zh", 0x04},
};

// Primary language (two upper-case hex digits) -> code.
struct language_entry {
    std::string_view key;
    std::string_view code;
};
constexpr language_entry language_table[] = {
    {"07", "de"}, {"14", "no"}, {"09", "en"}, {"0A", "es"}, {"0B", "fi"}, {"0C", "fr"},
    {"0E", "hu"}, {"10", "it"}, {"13", "nl"}, {"15", "pl"}, {"16", "po"}, {"1D", "se"},
};

std::string locale_setting() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return value;
    }
    return "";
}

// What the last copies took, one line per target: the target, its source and a fingerprint
// of the source's bytes. A later start copies again only when the program's file changed, so
// a user's edit of the copy stays until an upgrade brings new texts.
constexpr const char* copies_stamp = "texte.stamp";

struct language_copy {
    std::string from, to;
};

std::vector<language_copy> language_copies(const std::string& code) {
    // The help is a web page: the desktop opens it by its name.
    return {{"lang\\texte." + code, "texte.txt"},
            {code == "de" ? "lang\\ombrel.de.html" : "lang\\ombrel.en.html", "ombrel.html"}};
}

// The source's name and an FNV-1a hash of its bytes; "" when it cannot be read.
std::string stamp_line(const language_copy& copy) {
    std::ifstream in(platform::to_native(copy.from), std::ios::binary);
    if (!in) return "";
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (int c; (c = in.get()) != EOF;) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    if (in.bad()) return "";
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return copy.to + " " + copy.from + " " + hex;
}

std::vector<std::string> stamp_lines() {
    std::vector<std::string> lines;
    std::ifstream in(platform::to_native(copies_stamp), std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The line of the stamp that names `target`, or "".
std::string stamped_line(const std::vector<std::string>& stamp, const std::string& target) {
    for (const std::string& line : stamp)
        if (line.starts_with(target + " ")) return line;
    return "";
}

// Copies each file whose source is not the one stamped (or whose copy is gone), or every
// file when `always`; a missing source leaves the old target and its line. The stamp then
// names what the targets hold.
void copy_files(const std::string& code, bool always) {
    const std::vector<std::string> before = stamp_lines();
    std::string had, stamp;
    for (const std::string& line : before) had += line + "\n";
    for (const language_copy& copy : language_copies(code)) {
        std::string line = stamp_line(copy);
        const bool current = !line.empty() && stamped_line(before, copy.to) == line && platform::file_exists(copy.to);
        if ((always || !current) && !platform::copy_file(copy.from, copy.to, true))
            line = stamped_line(before, copy.to);
        if (!line.empty()) stamp += line + "\n";
    }
    if (stamp != had) platform::write_file(copies_stamp, stamp);
}

// A copy cut to 0 bytes (no table is empty) is damaged: kept aside and told, so that it is
// copied anew instead of showing every text as missing.
void keep_aside_cut_copies() {
    for (const char* copy : {"texte.txt", "ombrel.html"}) {
        std::uint64_t size = 0;
        if (platform::file_size(copy, size) && size == 0) platform::keep_damaged_aside(platform::to_native(copy));
    }
}

// The first line of "language"; nothing when the file is not there (no earlier start). A code
// typed by hand ("DE ") is taken in lower case, without the blanks around it.
std::optional<std::string> remembered_language() {
    std::ifstream remembered(platform::to_native("language"), std::ios::binary);
    if (!remembered) return std::nullopt;
    std::string line;
    std::getline(remembered, line);
    const auto first = line.find_first_not_of(" \t\r");
    line = first == std::string::npos ? std::string() : line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
    to_lower(line);
    return line;
}

// A code of the language table or of a locale's language, or one the program folder has a
// text table for.
bool names_a_language(const std::string& code) {
    for (const auto& entry : language_table)
        if (entry.code == code) return true;
    for (const auto& language : locale_languages)
        if (language.name == code) return true;
    const bool letters =
        !code.empty() && std::all_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    return letters && platform::file_exists("lang\\texte." + code);
}

// The language whose table the user's "texte.txt" was copied from, as the stamp names it; ""
// when it names none.
std::string stamped_language() {
    const std::string line = stamped_line(stamp_lines(), "texte.txt");
    const std::string source = std::string(" lang\\texte.");
    const auto at = line.find(source);
    if (at == std::string::npos) return "";
    const std::string code = line.substr(at + source.size(), line.find(' ', at + source.size()) - at - source.size());
    return language_with_texts(code) == code ? code : "";
}

// A later start keeps the remembered code, its texts copied anew when the program folder's
// changed since the last copy, so that an upgraded program shows its own and a user's edit
// stays meanwhile. A code without a table keeps the texts there are, or, with none, gets
// English, so the texts do not all show as missing.
std::string later_start(const std::string& line) {
    if (language_with_texts(line) == line) {
        copy_files(line, false);
        return line;
    }
    if (platform::file_exists("texte.txt")) return line;
    std::string code = language_with_texts(line);
    copy_language_files(code);
    if (code != line) platform::write_file("language", code + "\r\n");
    return code;
}

}  // namespace

std::uint16_t user_language_id() {
    std::string setting = locale_setting();
    std::string name = setting.substr(0, setting.find_first_of("_.@"));
    to_lower(name);
    for (const auto& l : locale_languages)
        if (name == l.name) return default_sublanguage | l.primary;
    return default_sublanguage | english;
}

std::string language_code(std::uint16_t language_id) {
    char key[3];
    std::snprintf(key, sizeof key, "%02X", language_id & 0xFF);
    for (const auto& entry : language_table)
        if (entry.key == key) return std::string(entry.code);
    return "en";
}

void copy_language_files(const std::string& code) { copy_files(code, true); }

std::string language_with_texts(const std::string& code) {
    return platform::file_exists("lang\\texte." + code) ? code : "en";
}

std::string select_language() {
    keep_aside_cut_copies();
    if (std::optional<std::string> line = remembered_language()) {
        if (names_a_language(*line)) return later_start(*line);
        // A file naming no language is damaged: kept aside and told, and the start goes on as
        // the first one, in the language of the texts there are: the user's edit of them stays.
        platform::keep_damaged_aside(platform::to_native("language"));
        if (const std::string code = stamped_language(); !code.empty()) {
            if (!platform::write_file("language", code + "\r\n")) return "en";
            copy_files(code, false);
            return code;
        }
    }
    // First start: a folder that cannot take "language" gets English and no copies.
    std::string code = language_with_texts(language_code(user_language_id()));
    if (!platform::write_file("language", code + "\r\n")) return "en";
    copy_language_files(code);
    return code;
}

std::string text_table(const std::string& code) {
    return platform::file_exists("texte.txt") ? "texte.txt" : "lang\\texte." + language_with_texts(code);
}

}  // namespace orvix
