// The pages' HTTP facility on libcurl workers, with results posted back to
// the GTK main loop.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/http_facility.hpp"
#include "shell/http_origin.hpp"
#include "shell/http_stream.hpp"

namespace orvik::gtk {

class GtkShell;

class HttpFacilityGtk final : public shell::HttpFacility {
public:
    HttpFacilityGtk(GtkShell& shell, const std::vector<std::string>& allowed_base_urls);
    // Cancels the transfers still running (at quit) and waits briefly for them to end.
    ~HttpFacilityGtk() override;

    void fetch(shell::Window& caller, shell::HttpFetch request, Reply reply) override;
    void abort(double id) override;
    void abort_ticket(const shell::Window& caller, const std::string& ticket) override;

private:
    using Ticket = std::pair<std::string, std::string>;  // window label, the page's name


    GtkShell& shell_;
    shell::OriginPolicy policy_;
    double next_id_ = 1;
    std::map<double, std::shared_ptr<shell::HttpStream>> streams_;
    std::map<Ticket, double> tickets_;
};

}  // namespace orvik::gtk
