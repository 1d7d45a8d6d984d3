#include "platform/cdio_handle.h"

#include <cdio/logging.h>

#include <cctype>
#include <mutex>

namespace platform {
namespace {

void quiet(cdio_log_level_t, const char*) {}

// The image's kind by its extension, as the drive table tells images apart.
driver_id_t image_driver(const std::string& path) {
    std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : "";
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".toc") return DRIVER_CDRDAO;
    if (ext == ".nrg") return DRIVER_NRG;
    return DRIVER_BINCUE;
}

}  // namespace

cdio_handle open_cdio(const std::string& target, bool image) {
    static std::once_flag silenced;
    std::call_once(silenced, [] { cdio_log_set_handler(quiet); });
    return cdio_handle(cdio_open(target.c_str(), image ? image_driver(target) : DRIVER_DEVICE));
}

}  // namespace platform
