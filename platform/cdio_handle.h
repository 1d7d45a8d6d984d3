#pragma once
// An open libcdio source, a CD-ROM device or a disc image, for the CD readers of this folder
// (not for use outside platform/). libcdio's own messages are kept off the terminal.
#include <cdio/cdio.h>

#include <memory>
#include <string>

namespace platform {

struct cdio_closer {
    void operator()(CdIo_t* cd) const { cdio_destroy(cd); }
};
using cdio_handle = std::unique_ptr<CdIo_t, cdio_closer>;

// A device ("/dev/sr0") or, with `image`, a ".cue", ".toc" or ".nrg" file; null when it
// cannot be opened (no disc, no such file, a broken image).
cdio_handle open_cdio(const std::string& target, bool image);

}  // namespace platform
