// Words for a box that the engine makes without knowing the interface's language, put in it
// by the player: nested values, texts that hold the marks the line uses, a key the table
// lacks, and a line that is no words at all.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "audio/carried_words.h"

namespace orvix::test {
namespace {

// A German table: each %s takes the next value.
std::string german(const std::string& key, const std::vector<std::string>& values) {
    static const std::map<std::string, std::string> table{
        {"Seconds", "%s,%s s"}, {"After", "%s nach"}, {"Around", "%s der Änderung bei %s"}, {"Whole", "ganz (%s)"}};
    const auto found = table.find(key);
    if (found == table.end()) return "";
    std::string out = found->second;
    for (const std::string& v : values)
        if (const auto at = out.find("%s"); at != std::string::npos) out.replace(at, 2, v);
    return out;
}

TEST(CarriedWords, TheyAreToldInTheTablesLanguage) {
    const struct {
        const char* name;
        std::string line, told;
    } rows[] = {
        {"nested", words("Around", {words("After", {words("Seconds", {"0", "3"})}), plain("0:01")}),
         "0,3 s nach der Änderung bei 0:01"},
        {"two sentences", words("After", {plain("a")}) + words("Whole", {words("Missing")}), "a nach; ganz (Missing)"},
        {"marks in a text", words("Whole", {plain("{a|b}\\c")}), "ganz ({a|b}\\c)"},
        {"a key the table lacks", words("Missing", {plain("1"), plain("2")}), "Missing 1 2"},
        {"no words", "its rate differs", "its rate differs"},
        {"nothing", "", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(in_words(r.line, german), r.told);
    }
}

}  // namespace
}  // namespace orvix::test
