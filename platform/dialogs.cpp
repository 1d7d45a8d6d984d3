// Backend-neutral parts of the dialog service.
#include "platform/dialogs.h"

namespace platform {

std::vector<file_filter> parse_filter_list(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::vector<file_filter> filters;
    for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) {
        // An empty name ends the list, like the double terminator of the classic form.
        if (pieces[i].empty()) break;
        filters.push_back({pieces[i], pieces[i + 1]});
    }
    return filters;
}

}  // namespace platform
