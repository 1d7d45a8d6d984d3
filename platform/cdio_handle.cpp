#include "platform/cdio_handle.h"

#include <cdio/logging.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <vector>

namespace platform {
namespace {

void quiet(cdio_log_level_t, const char*) {}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The image's kind by its extension, as the drive table tells images apart.
driver_id_t image_driver(const std::string& path) {
    const std::string ext = lower(path.size() >= 4 ? path.substr(path.size() - 4) : "");
    if (ext == ".toc") return DRIVER_CDRDAO;
    if (ext == ".nrg") return DRIVER_NRG;
    return DRIVER_BINCUE;
}

// The lines of a cdrdao toc as libcdio's reader takes them: at most 511 bytes at a time,
// each ending at its first NUL.
std::vector<std::string> toc_lines(const std::string& text) {
    constexpr std::size_t chunk = 511;
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t nl = text.find('\n', at);
        const std::size_t end = std::min({nl == std::string::npos ? text.size() : nl + 1, at + chunk});
        std::string line = text.substr(at, end - at);
        line.resize(std::min(line.size(), line.find('\0')));
        lines.push_back(std::move(line));
        at = end;
    }
    return lines;
}

// A length written as samples ("0") or minutes:seconds:frames ("00:00:00") that is not zero;
// anything else (no length, zero, words) counts as none.
bool nonzero_length(const std::string& word) {
    if (word.empty() || word.find_first_not_of("0123456789:") != std::string::npos) return false;
    return word.find_first_not_of("0:") != std::string::npos;
}

// A FILE/AUDIOFILE/DATAFILE statement's words after its keyword: the file name (quoted, it
// may hold blanks), then the rest.
std::vector<std::string> statement_words(std::istringstream& in) {
    std::vector<std::string> words;
    in >> std::ws;
    std::string name;
    if (in.peek() == '"') {
        in.get();
        std::getline(in, name, '"');
    } else {
        in >> name;
    }
    words.push_back(name);
    for (std::string w; in >> w && w.rfind("//", 0) != 0;) words.push_back(w);
    return words;
}

// libcdio divides by a zero sector size when a MODE2, MODE2_FORM1 or MODE2_FORM2 track takes
// its data from a DATAFILE, or from a FILE or AUDIOFILE without a length (it then measures the
// file). Such an image is refused before libcdio sees it.
bool cdrdao_toc_safe(const std::string& text) {
    // libcdio reads the lines as C strings: after a NUL it no longer reads what this check
    // reads (a damaged toc with NULs divided by zero there too). A toc is text.
    if (text.find('\0') != std::string::npos) return false;
    bool mode2 = false;
    for (const std::string& line : toc_lines(text)) {
        std::istringstream in(line);
        std::string keyword;
        in >> keyword;
        keyword = lower(keyword);
        if (keyword == "track") {
            std::string mode;
            in >> mode;
            mode = lower(mode);
            mode2 = mode == "mode2" || mode == "mode2_form1" || mode == "mode2_form2";
        } else if (mode2 && keyword == "datafile") {
            return false;
        } else if (mode2 && (keyword == "file" || keyword == "audiofile")) {
            const std::vector<std::string> words = statement_words(in);
            if (words.size() < 3 || !nonzero_length(words[2])) return false;
        }
    }
    return true;
}

std::uint64_t big_endian(const std::string& text, std::size_t at, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | static_cast<unsigned char>(text[at + i]);
    return value;
}

// libcdio walks a Nero image's chunks as their heads say: a chunk named by no name, or one that
// runs past the footer, sends it reading where nothing is. Each chunk must lie before the
// footer, up to the "END!" that closes the list.
bool nrg_safe(const std::string& text) {
    std::uint64_t at = 0, footer = 0;
    if (text.size() >= 12 && text.compare(text.size() - 12, 4, "NER5") == 0) {
        footer = text.size() - 12;
        at = big_endian(text, text.size() - 8, 8);
    } else if (text.size() >= 8 && text.compare(text.size() - 8, 4, "NERO") == 0) {
        footer = text.size() - 8;
        at = big_endian(text, text.size() - 4, 4);
    } else {
        return true;  // no Nero footer: libcdio refuses the file itself
    }
    while (at < footer && footer - at >= 8) {
        const std::string id = text.substr(at, 4);
        if (!std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isalnum(c) || c == '!'; }))
            return false;
        if (id == "END!") return true;
        const std::uint64_t size = big_endian(text, at + 4, 4);
        if (size > footer - at - 8) return false;
        at += 8 + size;
    }
    return false;
}

bool image_safe(const std::string& path, driver_id_t driver) {
    if (driver != DRIVER_CDRDAO && driver != DRIVER_NRG) return true;
    std::ifstream in(path, std::ios::binary);
    if (!in) return true;  // libcdio reports the missing file itself
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return driver == DRIVER_NRG ? nrg_safe(text) : cdrdao_toc_safe(text);
}

}  // namespace

cdio_handle open_cdio(const std::string& target, bool image) {
    static std::once_flag silenced;
    std::call_once(silenced, [] { cdio_log_set_handler(quiet); });
    const driver_id_t driver = image ? image_driver(target) : DRIVER_DEVICE;
    if (image && !image_safe(target, driver)) return nullptr;
    return cdio_handle(cdio_open(target.c_str(), driver));
}

}  // namespace platform
