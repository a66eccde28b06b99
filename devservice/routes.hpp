// The service's routes, by area.
#pragma once

#include <httplib.h>

#include "service_context.hpp"

namespace orvik::devservice {

void add_sign_in_routes(httplib::Server& server, ServiceContext& ctx);    // /obtain-login-token, /api/exchange-key
void add_account_routes(httplib::Server& server, ServiceContext& ctx);    // /api/me, /api/presets
void add_generate_route(httplib::Server& server, ServiceContext& ctx);    // /api/generate
void add_page_routes(httplib::Server& server, ServiceContext& ctx);       // /, /dashboard/*, /discord
void add_release_routes(httplib::Server& server, ServiceContext& ctx);    // /api/update, /latest.json, /releases/*
void add_test_control_routes(httplib::Server& server, ServiceContext& ctx);  // /__test/*
// Last: everything else is "not found" (and, in the scripted mode, recorded and scriptable).
void add_fallback_routes(httplib::Server& server, ServiceContext& ctx);

}  // namespace orvik::devservice
