// Times the launcher's download transfer (the request, then the body written to a file in
// the download's pieces) for one address. Prints "bytes seconds".
//
//   download_bench URL OUTPUT_FILE
#include <chrono>
#include <cstdio>
#include <string>

#include "base/fileutil.h"
#include "update/http.h"
#include "update/updatefile.h"
#include "update/updatemodule.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: download_bench URL OUTPUT_FILE\n");
        return 2;
    }
    const std::string url = argv[1], out = argv[2];
    qelmar::RemoveFile(out);
    const auto start = std::chrono::steady_clock::now();
    qelmar::HttpGet request;
    if (!request.Open(url, qelmar::kDownloadTimeouts)) {
        std::fprintf(stderr, "download_bench: %s\n", request.Error().c_str());
        return 1;
    }
    std::string error;
    qelmar::DownloadedLauncher file;
    if (!file.Create(out)) {
        std::fprintf(stderr, "download_bench: cannot create %s\n", out.c_str());
        return 1;
    }
    long long received = qelmar::ReceiveBody(request, file, qelmar::kMaxDownloadSize, &error);
    file.Close();
    request.Close();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (received < 0) {
        std::fprintf(stderr, "download_bench: %s\n", error.c_str());
        return 1;
    }
    std::printf("%lld %.6f\n", received, seconds);
    return 0;
}
