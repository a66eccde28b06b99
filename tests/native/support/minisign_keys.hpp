// Real minisign key pairs and signatures made by the `minisign` tool, in a temporary folder.
#pragma once

#include <string>
#include <vector>

namespace orvik::test {

class MinisignKeys {
public:
    MinisignKeys();
    ~MinisignKeys();
    MinisignKeys(const MinisignKeys&) = delete;
    MinisignKeys& operator=(const MinisignKeys&) = delete;

    const std::string& dir() const { return dir_; }
    // Makes a key pair `name` (no password); answers the public-key file's text.
    std::string make_key(const std::string& name);
    // The build setting's form of key `name`: the base64 of its public-key file.
    std::string key_setting(const std::string& name);
    // Signs `file` with key `name`; answers the .minisig text. `legacy` makes an unhashed signature.
    std::string sign(const std::string& name, const std::string& file, const std::string& trusted_comment,
                     bool legacy = false);
    std::string write(const std::string& name, const std::string& bytes);

private:
    std::string dir_;
};

std::string read_file_text(const std::string& path);

}  // namespace orvik::test
