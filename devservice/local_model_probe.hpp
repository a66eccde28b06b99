// Finding a language model without configuration: the OpenAI-compatible
// servers people commonly run on their own machine, asked in a fixed order.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace orvik::devservice {

struct LocalServer {
    std::string name;
    int port;
};

// Ollama, llama.cpp's server, LM Studio, vLLM, on their default ports.
const std::vector<LocalServer>& common_local_servers();

struct FoundModel {
    std::string server;    // the server's name
    std::string base_url;  // http://127.0.0.1:PORT/v1
    std::string model;     // the first model it lists
};

// Asks each server's /v1/models on 127.0.0.1, in order, each within `timeout`;
// answers the first that lists at least one model.
std::optional<FoundModel> probe_local_servers(const std::vector<LocalServer>& servers,
                                              std::chrono::milliseconds timeout);

// The lines to print: which server was chosen, or that none answered and how to configure one.
std::string probe_report(const std::optional<FoundModel>& found, const std::vector<LocalServer>& servers);

}  // namespace orvik::devservice
