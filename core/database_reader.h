#pragma once
// Reads one control-database text file into the control database.
//
// The file is a stream of statements; between them every character but "#", "(", ")",
// "." and ":" is skipped:
//   # comment        the rest of the line is ignored
//   (Name            opens a scope (a name with dots opens several)
//   )                closes the innermost scope and sets the list counter to 0
//   .Name = value    stores the rest of the line after "=", minus its first character,
//                    under the scope path + Name; a value beginning with "$" is replaced
//                    by its locale text (or "MISSING")
//   : value          stores the rest of the line minus its first character under the
//                    scope path + the list counter, incremented first, as eight digits
// A carriage return before a line feed is not part of the line.
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/control_database.h"

namespace orvix {

// Raised by database_reader::parse when a property line ends right after its "=" or a
// list item right after its ":". The parse stops there; what was read before stays in the
// database. The caller (the control manager) shows its fatal box.
class database_format_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The locale texts of "texte.txt": a "$" key line (whole) to the line after it.
class locale_texts {
public:
    // Adds the keys of a file; a missing file adds nothing. A later key replaces an
    // earlier one; a key whose text line ends the file without a line feed is not kept.
    void load(const std::string& file_name);
    // The text of a key, or null when the key is unknown.
    const std::string* find(std::string_view key) const;
    std::size_t size() const { return texts_.size(); }

private:
    struct hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::string, hash, std::equal_to<>> texts_;
};

class database_reader {
public:
    // Reads `data_folder` + file_name and the locale texts (use_locale_texts). A file that
    // cannot be read ends the program with the box "cannot load file " + name.
    explicit database_reader(std::string file_name);

    // Reads the whole file into `db`. Ends the program when a property's "=" is missing;
    // throws database_format_error when a value is missing after "=" or ":".
    void parse(control_database& db);

    // Fills the locale text table from a file (see locale_texts::load).
    void load_texts(const std::string& file_name);

    const std::string& file_name() const { return file_name_; }
    const locale_texts& texts() const { return texts_; }

private:
    class parser;

    std::string file_name_;
    std::string content_;
    locale_texts texts_;
};

// The locale text table the readers take from now on ("texte.txt" until then): the start
// names the program folder's own table when the user's copy could not be made.
void use_locale_texts(std::string file_name);

// Reads a whole file as bytes through the path boundary; false when it cannot be read.
bool read_whole_file(const std::string& file_name, std::string& content);

}  // namespace orvix
