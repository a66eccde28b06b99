// Any bytes as store.json (and as its last good copy): loading never fails the
// program, and whatever was loaded can be saved and loaded back unchanged.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "shell/json_file_store.hpp"
#include "support/manual_scheduler.hpp"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path dir = fs::temp_directory_path() / ("orvik-fuzz-store-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "store.json";
    // The first byte picks whether the input is the store or its backup.
    const bool as_backup = size > 0 && (data[0] & 1);
    {
        std::ofstream out(as_backup ? fs::path(file) += ".bak" : file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    if (as_backup) std::ofstream(file, std::ios::binary) << "{broken";

    orvik::testing::ManualScheduler scheduler;
    orvik::Json loaded;
    {
        orvik::shell::JsonFileStore store(file, scheduler, nullptr);
        if (auto v = store.get("x"); !v) std::abort();
        if (!store.save()) std::abort();
    }
    std::ifstream in(file, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), {});
    orvik::testing::ManualScheduler again_scheduler;
    orvik::shell::JsonFileStore again(file, again_scheduler, nullptr);
    if (!again.save()) std::abort();
    std::ifstream in2(file, std::ios::binary);
    const std::string resaved((std::istreambuf_iterator<char>(in2)), {});
    if (saved != resaved) std::abort();
    return 0;
}
