#pragma once
// Recordings of a visualisation run: the keys given while a song played, with the play time
// of each, kept per song in the folder "records" of the program (below the user's folders).
#include <string>
#include <vector>

namespace animation {

struct record_step {
    int time_ms = 0;
    unsigned char key = 0;
};

// "records/" + the song text with every character but letters, digits, "-", "_" and "."
// replaced by "_", + ".rec". A text that makes no name gives "".
std::string record_file(const std::string& song);

// Written to a temporary file and renamed into place; false when it cannot be written.
bool save_record(const std::string& song, const std::vector<record_step>& steps);
// The steps in time order; none when there is no readable record.
std::vector<record_step> load_record(const std::string& song);
void delete_record(const std::string& song);

}  // namespace animation
