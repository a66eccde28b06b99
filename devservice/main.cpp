// orvik-devservice: the development and test backend of Orvik AI.
#include <curl/curl.h>
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "base/stderr_line.hpp"
#include "local_model_probe.hpp"
#include "options.hpp"
#include "service.hpp"

using namespace orvik::devservice;

int main(int argc, char** argv) {
    auto options = parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (!options) {
        orvik::stderr_line("orvik-devservice: ", options.error() + " (see --help)");
        return 2;
    }
    if (options->help) {
        std::fputs(usage_text().c_str(), stdout);
        return 0;
    }

    // Every thread started from here on leaves these signals to the waiter below.
    signal(SIGPIPE, SIG_IGN);
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    curl_global_init(CURL_GLOBAL_DEFAULT);
    // Scripted runs answer from their script; an explicit upstream needs no search.
    if (!options->upstream_url && !options->test_control && !options->no_probe) {
        const auto& servers = common_local_servers();
        auto found = probe_local_servers(servers, std::chrono::milliseconds(500));
        orvik::stderr_line("orvik-devservice: ", probe_report(found, servers));
        if (found) {
            options->upstream_url = found->base_url;
            if (!options->model) options->model = found->model;
        }
    }
    auto service = Service::create(*options);
    if (!service) {
        orvik::stderr_line("orvik-devservice: ", service.error());
        return 1;
    }
    auto port = (*service)->bind();
    if (!port) {
        orvik::stderr_line("orvik-devservice: ", port.error());
        return 1;
    }

    std::string host = options->host.find(':') != std::string::npos ? "[" + options->host + "]" : options->host;
    // Tests read this first line to learn the port.
    std::printf("orvik-devservice listening on http://%s:%d\n", host.c_str(), *port);
    std::fflush(stdout);
    orvik::stderr_line("orvik-devservice: language model: ", (*service)->context().upstream_summary());
    if (options->test_control) orvik::stderr_line("orvik-devservice: ", "test control routes under /__test/ are on");

    Service& svc = **service;
    std::thread waiter([&svc, &stop_signals] {
        int sig = 0;
        sigwait(&stop_signals, &sig);
        svc.stop();
    });
    bool served = svc.run();
    pthread_kill(waiter.native_handle(), SIGTERM);  // wakes the waiter if the server ended on its own
    waiter.join();
    curl_global_cleanup();
    return served ? 0 : 1;
}
