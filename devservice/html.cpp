/*
 * Escapes text for HTML and wraps body markup in a full page with an inline style sheet and a
 * fixed navigation bar.
 */
#include "html.hpp"

namespace orvik::devservice {

// Escapes the five characters that can end text or a quoted attribute value, both quote kinds
// included, so the result fits either quoting; e.g. "a<b" becomes "a&lt;b". All other bytes,
// non-ASCII ones too, pass through unchanged.
std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string html_page(std::string_view title, std::string_view body_html) {
    std::string out = R"(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>)";
    // The title is escaped here, but body_html is appended as given, so callers must escape any
    // text they put in it.
    out += html_escape(title);
    out += R"( · Orvik AI (development)</title>
<style>
  body { font: 15px/1.5 system-ui, sans-serif; max-width: 40rem; margin: 3rem auto; padding: 0 1rem; color: #1c1c1e; }
  h1 { font-size: 1.4rem; }
  nav a { margin-right: 1rem; }
  label { display: block; margin: .75rem 0 .25rem; }
  input, select { font: inherit; padding: .3rem .4rem; width: 100%; box-sizing: border-box; }
  button { font: inherit; margin-top: 1rem; padding: .5rem 1.2rem; border-radius: .4rem; border: 0; background: #2f6fed; color: #fff; cursor: pointer; }
  code { background: #f0f0f3; padding: 0 .25rem; border-radius: .2rem; }
  .note { color: #6b6b70; font-size: .9rem; }
</style>
</head>
<body>
<nav><a href="/">Home</a><a href="/dashboard">Dashboard</a><a href="/dashboard/presets">Presets</a><a href="/dashboard/billing">Billing</a><a href="/discord">Community</a></nav>
)";
    out += body_html;
    out += "\n</body>\n</html>\n";
    return out;
}

}  // namespace orvik::devservice
