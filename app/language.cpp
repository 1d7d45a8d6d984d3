#include "app/language.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "core/string_utils.h"
#include "platform/file_system.h"
#include "platform/paths.h"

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

void copy_over(const std::string& from, const std::string& to) {
    platform::copy_file(from, to, true);  // a missing source leaves the old target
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

void copy_language_files(const std::string& code) {
    copy_over("lang\\texte." + code, "texte.txt");
    // The help is a web page: the desktop opens it by its name.
    copy_over(code == "de" ? "lang\\ombrel.de.html" : "lang\\ombrel.en.html", "ombrel.html");
}

std::string language_with_texts(const std::string& code) {
    return platform::file_exists("lang\\texte." + code) ? code : "en";
}

std::string select_language() {
    // Later starts: the remembered code, its texts copied anew from the program folder, so
    // that an upgraded program shows its own. A code without a table keeps the texts there
    // are, or, with none, gets English, so the texts do not all show as missing.
    if (std::ifstream remembered(platform::to_native("language"), std::ios::binary); remembered) {
        std::string line;
        std::getline(remembered, line);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (language_with_texts(line) == line) {
            copy_language_files(line);
            return line;
        }
        if (platform::file_exists("texte.txt")) return line;
        std::string code = language_with_texts(line);
        copy_language_files(code);
        if (code != line) platform::write_file("language", code + "\r\n");
        return code;
    }
    // First start: a folder that cannot take "language" gets English and no copies.
    std::string code = language_with_texts(language_code(user_language_id()));
    if (!platform::write_file("language", code + "\r\n")) return "en";
    copy_language_files(code);
    return code;
}

}  // namespace orvix
