/*
 * Makes a private temporary folder on construction and drives the `minisign` command-line tool
 * through the shell to make key pairs and signatures inside it, reading the files it writes back
 * as text. Every path given to the shell goes through `quote`, and any command that exits non-zero
 * throws. The destructor deletes the folder with everything in it, ignoring errors.
 */
#include "support/minisign_keys.hpp"

#include <sodium.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orvik::test {
namespace {

// Wraps the text in single quotes and turns each embedded quote into '\'' (close, escaped quote,
// reopen); e.g. it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Output is discarded and input comes from /dev/null, so the tool never waits on the terminal.
void run(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1 </dev/null").c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

}  // namespace

std::string read_file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

MinisignKeys::MinisignKeys() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvik-minisign-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer in place, which is why the string's own storage is
    // passed.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    dir_ = pattern;
}

MinisignKeys::~MinisignKeys() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string MinisignKeys::make_key(const std::string& name) {
    // -W makes the key without a password and -f overwrites an existing pair of the same name.
    run("minisign -G -W -f -p " + quote(dir_ + "/" + name + ".pub") + " -s " + quote(dir_ + "/" + name + ".key"));
    return read_file_text(dir_ + "/" + name + ".pub");
}

std::string MinisignKeys::key_setting(const std::string& name) {
    std::string file = read_file_text(dir_ + "/" + name + ".pub");
    // libsodium's length includes room for a terminating NUL.
    std::string out(sodium_base64_encoded_len(file.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(file.data()), file.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.pop_back();  // the terminating NUL
    return out;
}

std::string MinisignKeys::sign(const std::string& name, const std::string& file, const std::string& trusted_comment,
                               bool legacy) {
    // The signature is written beside the signed file, not in the temporary folder.
    std::string sig = file + ".minisig";
    run("minisign -S " + std::string(legacy ? "-l " : "") + "-s " + quote(dir_ + "/" + name + ".key") + " -m " +
        quote(file) + " -x " + quote(sig) + " -t " + quote(trusted_comment));
    return read_file_text(sig);
}

std::string MinisignKeys::write(const std::string& name, const std::string& bytes) {
    std::string path = dir_ + "/" + name;
    // Overwrites any file of that name in the folder; the answer is its full path.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

}  // namespace orvik::test
