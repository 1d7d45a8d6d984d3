#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/data_node.h"
#include "framework/control.h"
#include "models/scripted_model.h"
#include "tests/fuzz/parser_checks.h"

namespace orvix::test {
namespace {

using row = std::vector<std::pair<std::string, std::string>>;

// A script control that answers the model from text: "Count" with the count text, "Get i"
// with the fields of row i, stored below "Model" as a script stores them. It notes the name
// each entry should show.
class text_script : public control {
public:
    text_script(data_node& record, std::string count, std::vector<row> rows)
        : count_(std::move(count)), rows_(std::move(rows)) {
        entry = &record;
        subscribed = true;  // no window, no events
        bind("Count", &text_script::Count);
        bind("Get", &text_script::Get);
    }
    bool Count(const std::string&, const std::string&) {
        set("Count", count_);
        return true;
    }
    bool Get(const std::string&, const std::string& value) {
        const int i = decimal_value(value);
        if (i >= 0 && static_cast<std::size_t>(i) < rows_.size())
            for (const auto& [field, text] : rows_[i]) set_path("Model." + field, text);
        const auto fields = get_map("Model");
        const auto name = fields.find("Name");
        names.push_back(name == fields.end() ? std::string() : name->second);
        return true;
    }
    std::vector<std::string> names;

private:
    std::string count_;
    std::vector<row> rows_;
};

// "field=value" pairs split at tabs.
row read_row(const std::string& line) {
    row fields;
    std::istringstream in(line);
    for (std::string pair; std::getline(in, pair, '\t');) {
        const auto equals = pair.find('=');
        if (equals != std::string::npos) fields.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
    }
    return fields;
}

}  // namespace

// The first line is the script's count, every further line a row of tab-separated
// "field=value" pairs; the lines are also asked as the lister asks for an entry.
void check_scripted_rows_input(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::string count_text, line;
    std::getline(in, count_text);
    std::vector<std::string> lines;
    std::vector<row> rows;
    while (std::getline(in, line)) {
        lines.push_back(line);
        rows.push_back(read_row(line));
    }
    data_node record;
    text_script script(record, count_text, rows);
    // The script's count is trusted; a large one is slow to build, not wrong.
    script.set("Count", count_text);
    const int count = script.get_int("Count", 0);
    if (count > 256) return;

    scripted_model entries(&script);
    if (entries.count() != std::max(count, 0) || script.names.size() != static_cast<std::size_t>(entries.count()))
        std::abort();
    // Every entry shows the name the script held after its "Get", in order.
    std::size_t seen = 0;
    for (entries.first(); !entries.at_end(); entries.next(), ++seen)
        if (seen >= script.names.size() || entries.text() != script.names[seen]) std::abort();
    if (seen != script.names.size()) std::abort();
    for (const std::string& query : lines) {
        entries.go_to_text(query);
        entries.get(query);
        entries.set(query, query);
    }
    entries.refresh();
    if (entries.count() != std::max(count, 0)) std::abort();
}

}  // namespace orvix::test
