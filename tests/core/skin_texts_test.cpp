// The default skin names no text that a language lacks: every "$KEY" of its database files and
// scripts stands in the English and the German text table, and the two tables hold the same
// keys, each once and with a text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace orvix::test {
namespace {

namespace fs = std::filesystem;

const fs::path skin = fs::path(ORVIX_SOURCE_DIR) / "data";

std::string read_all(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A text table: "$KEY" lines, each followed by its text; the count of each key.
std::map<std::string, int> table_keys(const fs::path& file, std::vector<std::string>& empty_texts) {
    std::map<std::string, int> keys;
    std::istringstream in(read_all(file));
    std::string key, text;
    while (std::getline(in, key)) {
        if (!key.empty() && key.back() == '\r') key.pop_back();
        if (key.empty()) continue;
        std::getline(in, text);
        if (!text.empty() && text.back() == '\r') text.pop_back();
        ++keys[key];
        if (text.empty()) empty_texts.push_back(key);
    }
    return keys;
}

// The keys the skin uses: database values ("= $KEY", the form the loader translates) and
// string constants of the scripts ("$KEY").
std::set<std::string> used_keys() {
    static const std::regex in_database(R"(=\s*(\$[A-Za-z0-9_]+)\s*$)");
    static const std::regex in_script(R"(["'](\$[A-Za-z0-9_]+)["'])");
    std::set<std::string> keys;
    for (const auto& item : fs::recursive_directory_iterator(skin)) {
        const std::string extension = item.path().extension().string();
        if (extension != ".txt" && extension != ".py") continue;
        if (item.path().parent_path().filename() == "tools") continue;
        std::istringstream in(read_all(item.path()));
        std::string line;
        std::smatch m;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (extension == ".txt" && std::regex_search(line, m, in_database)) keys.insert(m[1]);
            for (auto it = std::sregex_iterator(line.begin(), line.end(), in_script);
                 extension == ".py" && it != std::sregex_iterator(); ++it)
                keys.insert((*it)[1]);
        }
    }
    return keys;
}

TEST(skin_texts, every_key_the_skin_uses_stands_in_both_tables_once_with_a_text) {
    const std::set<std::string> used = used_keys();
    ASSERT_FALSE(used.empty());
    std::map<std::string, std::map<std::string, int>> tables;
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        std::vector<std::string> empty_texts;
        tables[language] = table_keys(skin / "lang" / (std::string("texte.") + language), empty_texts);
        EXPECT_TRUE(empty_texts.empty()) << empty_texts.front();
        for (const std::string& key : used) EXPECT_TRUE(tables[language].count(key)) << key << " missing";
        for (const auto& [key, count] : tables[language]) EXPECT_EQ(count, 1) << key;
    }
    for (const auto& [key, count] : tables["en"]) EXPECT_TRUE(tables["de"].count(key)) << key << " only in English";
    for (const auto& [key, count] : tables["de"]) EXPECT_TRUE(tables["en"].count(key)) << key << " only in German";
}

}  // namespace
}  // namespace orvix::test
