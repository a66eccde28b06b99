/*
 * Builds the service's HTML pages as strings, each body wrapped by html_page with a title. Every
 * value appended outside the literal markup goes through html_escape before it is added. That
 * covers the upstream summary, the login key, the e-mail, the plan names, the preset source and
 * the preset fields. It applies both in element text and in attribute values. The sign-in form
 * posts the key back as a hidden field, together with the chosen e-mail and plan, to
 * /obtain-login-token.
 */
#include "pages.hpp"

#include "account.hpp"
#include "html.hpp"

namespace orvik::devservice {

std::string home_page(std::string_view upstream_summary) {
    std::string body = R"(<h1>Orvik AI development service</h1>
<p>This service signs the app in, lists presets and streams answers from a language model.</p>
<p>Language model: )";
    body += html_escape(upstream_summary);
    body += R"(</p>
<p class="note">Run <code>orvik-devservice --help</code> for its options.</p>)";
    return html_page("Home", body);
}

std::string sign_in_page(std::string_view key) {
    std::string body = R"(<h1>Sign in to Orvik AI</h1>
<p>The app is waiting for this sign-in. Approve it to finish.</p>
<form method="post" action="/obtain-login-token">
<input type="hidden" name="key" value=")";
    // The hidden key field returns the key with the approval, which ties this form to the sign-in
    // the app is waiting for.
    body += html_escape(key);
    body += R"(">
<label for="email">E-mail</label>
<input id="email" name="email" type="email" value=")";
    body += html_escape(kDefaultEmail);
    body += R"(">
<label for="plan">Subscription</label>
<select id="plan" name="plan">)";
    // Writes one option per plan in kPlans, and only the one equal to kDefaultPlan is marked
    // selected. If none matches, the browser shows the first option.
    for (std::string_view plan : kPlans) {
        body += "<option value=\"";
        body += html_escape(plan);
        body += plan == kDefaultPlan ? "\" selected>" : "\">";
        body += html_escape(plan);
        body += "</option>";
    }
    body += R"(</select>
<button id="approve" type="submit">Approve sign-in</button>
</form>)";
    return html_page("Sign in", body);
}

std::string signed_in_page(std::string_view email) {
    std::string body = "<h1>You are signed in</h1>\n<p>Signed in as <strong>";
    body += html_escape(email);
    body += "</strong>. Go back to Orvik AI; you can close this tab.</p>";
    return html_page("Signed in", body);
}

std::string already_approved_page() {
    return html_page("Signed in", "<h1>Already approved</h1>\n<p>This sign-in was approved before. Go back to Orvik AI.</p>");
}

std::string invalid_key_page() {
    return html_page("Sign in",
                     "<h1>This sign-in link is not valid</h1>\n<p>Start the sign-in again from Orvik AI.</p>");
}

std::string dashboard_page() {
    return html_page("Dashboard", R"(<h1>Dashboard</h1>
<ul>
<li><a href="/dashboard/presets">Prompt presets</a></li>
<li><a href="/dashboard/billing">Billing</a></li>
</ul>)");
}

std::string billing_page() {
    return html_page("Billing", R"(<h1>Billing</h1>
<p>The development service does not bill. The subscription shown in the app is the one chosen on the sign-in page.</p>)");
}

std::string presets_page(const Json& presets, std::string_view source) {
    std::string body = "<h1>Prompt presets</h1>\n<p class=\"note\">From ";
    body += html_escape(source);
    body += ". Edit that file to change them; the app picks the changes up at its next refresh.</p>\n";
    // A value that is not an array, and an empty list, both show "No presets." instead of an empty
    // definition list.
    if (!presets.is_array() || presets.empty()) {
        body += "<p>No presets.</p>";
        return html_page("Presets", body);
    }
    body += "<dl>\n";
    for (const auto& p : presets) {
        // Reads a member as text: a string as it is, and any other JSON value dumped compactly, so
        // {"name": 3} shows 3. A missing member or a non-object entry gives an empty string.
        // error_handler_t::replace substitutes invalid UTF-8 inside a dumped value instead of
        // throwing.
        auto text = [&](const char* member) {
            if (!p.is_object() || !p.contains(member)) return std::string();
            const auto& v = p[member];
            return v.is_string() ? v.get<std::string>()
                                 : v.dump(-1, ' ', false, Json::error_handler_t::replace);
        };
        // An entry without a name still produces a dt, with empty strong text.
        body += "<dt><strong>" + html_escape(text("name")) + "</strong></dt><dd>" +
                html_escape(text("prompt")) + "</dd>\n";
    }
    body += "</dl>";
    return html_page("Presets", body);
}

std::string community_page() {
    return html_page("Community", R"(<h1>Community</h1>
<p>The feedback community lives outside the development service. Send feedback through your project's usual channel.</p>)");
}

std::string not_found_page() {
    return html_page("Not found", "<h1>Not found</h1>\n<p>There is no page here.</p>");
}

std::string sign_in_required_page() {
    return html_page("Sign in required",
                     "<h1>Sign in required</h1>\n<p>The preset list is shown to a signed-in account only.</p>");
}

}  // namespace orvik::devservice
