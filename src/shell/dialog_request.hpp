// A native confirmation asked on behalf of a page: its kind, texts and two buttons.
#pragma once

#include <string>

namespace orvik::shell {

enum class DialogKind { Info, Warning, Error };

struct DialogRequest {
    std::string title;
    std::string message;
    DialogKind kind = DialogKind::Info;
    std::string ok_label;
    std::string cancel_label;
};

}  // namespace orvik::shell
