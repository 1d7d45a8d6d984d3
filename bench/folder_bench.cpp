// The explorer lister's model of a folder, as the lister gets it: every playable file of the
// folder listed, sorted and given its entry, then the model let go.
//
//     folder_bench PATH     PATH in the program's form ("C:\music"): processor seconds, rows
#include <cstdio>
#include <string>

#include "bench/cpu_time.h"
#include "models/explorer_model.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: folder_bench PATH\n");
        return 2;
    }
    const double start = orvix::bench::cpu_seconds();
    int rows = 0;
    {
        orvix::explorer_model model(false);
        model.fill_folder(argv[1]);
        rows = model.count();
    }
    std::printf("folder_seconds %.4f\nfolder_rows %d\n", orvix::bench::cpu_seconds() - start, rows);
    return 0;
}
