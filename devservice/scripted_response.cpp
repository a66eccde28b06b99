/*
 * Checks a test script's JSON description of one response and builds a ScriptedResponse from it.
 * parse_scripted_response first refuses unknown members. It then reads the flags, status, headers,
 * at most one body form, the content type, chunking, delays and head gate, and last checks which
 * members cannot be combined. Each failure returns a message naming the member at fault.
 * parse_step reads the chunks one by one and shares the Base64 and delay checks with the top-level
 * members.
 */
#include "scripted_response.hpp"

#include "base/ascii_lower.hpp"

#include <sodium.h>

#include <initializer_list>
#include <set>

namespace orvik::devservice {
namespace {

// The upper bound for every delay: two minutes in milliseconds.
constexpr int kMaxDelayMs = 120'000;

Result<std::string> base64_bytes(const Json& v, const std::string& where) {
    if (!v.is_string()) return error(where + " must be a Base64 string");
    const auto& text = v.get_ref<const std::string&>();
    // Room for the decoded bytes: each 4 Base64 characters give at most 3 bytes, plus 3 spare.
    // E.g. 8 characters get a 9-byte buffer.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    size_t len = 0;
    // No characters are listed to ignore, so whitespace or any other non-Base64 character makes
    // the text invalid.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                          &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return error(where + " is not valid Base64");
    // Shrinks the buffer to the number of bytes actually decoded.
    out.resize(len);
    return out;
}

Result<int> delay_value(const Json& v, const std::string& where) {
    // The type is checked before the value is read, so fractions and strings are refused. E.g.
    // 1500 passes, while 1.5 and 120001 do not.
    if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > kMaxDelayMs)
        return error(where + " must be a whole number of milliseconds from 0 to " + std::to_string(kMaxDelayMs));
    return static_cast<int>(v.get<long long>());
}

// Names must be non-empty and free of colons and spaces. Neither names nor values may contain CR,
// LF or NUL, any of which could split a header line.
bool header_text_ok(const std::string& s, bool name) {
    if (s.empty() && name) return false;
    for (char c : s)
        if (c == '\r' || c == '\n' || c == '\0' || (name && (c == ':' || c == ' '))) return false;
    return true;
}

Result<ScriptStep> parse_step(const Json& v, size_t index) {
    std::string where = "chunks[" + std::to_string(index) + "]";
    // A plain string chunk is sent as its bytes.
    if (v.is_string()) return ScriptStep{ScriptStep::Kind::Bytes, v.get<std::string>(), 0, {}};
    // An object step must have exactly one member, so {"delay_ms":5,"wait":"g"} is refused.
    if (!v.is_object() || v.size() != 1)
        return error(where + " must be a string or one of {\"base64\"}, {\"delay_ms\"}, {\"wait\"}");
    if (v.contains("base64")) {
        auto bytes = base64_bytes(v["base64"], where + ".base64");
        if (!bytes) return bytes.take_error();
        return ScriptStep{ScriptStep::Kind::Bytes, std::move(*bytes), 0, {}};
    }
    if (v.contains("delay_ms")) {
        auto d = delay_value(v["delay_ms"], where + ".delay_ms");
        if (!d) return d.take_error();
        return ScriptStep{ScriptStep::Kind::Delay, {}, *d, {}};
    }
    // wait needs a non-empty gate name; any other single member falls through to the error.
    if (v.contains("wait") && v["wait"].is_string() && !v["wait"].get_ref<const std::string&>().empty())
        return ScriptStep{ScriptStep::Kind::Wait, {}, 0, v["wait"].get<std::string>()};
    return error(where + " must be a string or one of {\"base64\"}, {\"delay_ms\"}, {\"wait\": gate name}");
}

}  // namespace

Result<ScriptedResponse> parse_scripted_response(const Json& spec) {
    if (!spec.is_object()) return error("a scripted response must be an object");
    // Any name outside this set is refused, so a misspelled member fails instead of being silently
    // ignored.
    static const std::set<std::string> known = {"status",   "headers",       "content_type", "json",
                                                "body",     "body_base64",   "chunks",       "chunk_size",
                                                "delay_ms", "head_delay_ms", "head_wait",    "cut",
                                                "drop",     "repeat",        "usual"};
    for (const auto& [name, value] : spec.items())
        if (!known.count(name)) return error("unknown member \"" + name + "\" in a scripted response");

    ScriptedResponse r;
    // A missing flag keeps the ScriptedResponse default; a present one must be a boolean.
    auto flag = [&](const char* name, bool& target) -> Status {
        if (!spec.contains(name)) return {};
        if (!spec[name].is_boolean()) return error(std::string("\"") + name + "\" must be true or false");
        target = spec[name].get<bool>();
        return {};
    };
    for (auto [name, target] : std::initializer_list<std::pair<const char*, bool*>>{
             {"cut", &r.cut}, {"drop", &r.drop}, {"repeat", &r.repeat}, {"usual", &r.usual}})
        if (Status st = flag(name, *target); !st) return st.take_error();

    if (spec.contains("status")) {
        const Json& s = spec["status"];
        // Only statuses from 200 to 599 can be scripted.
        if (!s.is_number_integer() || s.get<long long>() < 200 || s.get<long long>() > 599)
            return error("\"status\" must be a number from 200 to 599");
        r.status = static_cast<int>(s.get<long long>());
    }
    if (spec.contains("headers")) {
        const Json& h = spec["headers"];
        if (!h.is_object()) return error("\"headers\" must be an object of strings");
        for (const auto& [name, value] : h.items()) {
            if (!value.is_string() || !header_text_ok(name, true) || !header_text_ok(value.get<std::string>(), false))
                return error("header \"" + name + "\" must be a plain name with a one-line string value");
            std::string l = ascii_lower(name);
            // The server writes these three headers itself.
            if (l == "content-length" || l == "transfer-encoding" || l == "connection")
                return error("header \"" + name + "\" is set by the server itself");
            // Content-Type goes to content_type instead of the header list, so a later "json" or
            // "content_type" member replaces it.
            if (l == "content-type") r.content_type = value.get<std::string>();
            else r.headers.emplace_back(name, value.get<std::string>());
        }
    }

    // Each contains is 0 or 1, so the sum counts how many body forms were given.
    int bodies = spec.contains("json") + spec.contains("body") + spec.contains("body_base64") + spec.contains("chunks");
    if (bodies > 1) return error("give only one of \"json\", \"body\", \"body_base64\" and \"chunks\"");
    if (spec.contains("json")) {
        // The JSON is written compactly, with invalid UTF-8 replaced, and sets the type unless
        // "content_type" below overrides it.
        r.body = spec["json"].dump(-1, ' ', false, Json::error_handler_t::replace);
        r.content_type = "application/json";
    } else if (spec.contains("body")) {
        if (!spec["body"].is_string()) return error("\"body\" must be a string");
        r.body = spec["body"].get<std::string>();
    } else if (spec.contains("body_base64")) {
        auto bytes = base64_bytes(spec["body_base64"], "\"body_base64\"");
        if (!bytes) return bytes.take_error();
        r.body = std::move(*bytes);
    } else if (spec.contains("chunks")) {
        if (!spec["chunks"].is_array()) return error("\"chunks\" must be an array");
        // steps becomes an empty list before the loop, so even an empty array counts as chunks
        // when "cut" is checked.
        r.steps.emplace();
        for (size_t i = 0; i < spec["chunks"].size(); ++i) {
            auto step = parse_step(spec["chunks"][i], i);
            if (!step) return step.take_error();
            r.steps->push_back(std::move(*step));
        }
    }
    if (spec.contains("content_type")) {
        if (!spec["content_type"].is_string() || !header_text_ok(spec["content_type"].get<std::string>(), false))
            return error("\"content_type\" must be a one-line string");
        r.content_type = spec["content_type"].get<std::string>();
    }

    if (spec.contains("chunk_size")) {
        const Json& n = spec["chunk_size"];
        // chunk_size needs a fixed body to split; the body is then moved into Bytes steps and
        // cleared. E.g. a 10-byte body with chunk_size 4 gives steps of 4, 4 and 2 bytes.
        if (!r.body || !n.is_number_integer() || n.get<long long>() < 1)
            return error("\"chunk_size\" must be a positive number and comes with \"json\", \"body\" or \"body_base64\"");
        size_t size = static_cast<size_t>(n.get<long long>());
        r.steps.emplace();
        for (size_t at = 0; at < r.body->size(); at += size)
            r.steps->push_back(ScriptStep{ScriptStep::Kind::Bytes, r.body->substr(at, size), 0, {}});
        r.body.reset();
    }
    // delay_ms and head_delay_ms share the same range check.
    for (auto [name, target] : std::initializer_list<std::pair<const char*, int*>>{
             {"delay_ms", &r.delay_ms}, {"head_delay_ms", &r.head_delay_ms}}) {
        if (!spec.contains(name)) continue;
        auto d = delay_value(spec[name], std::string("\"") + name + "\"");
        if (!d) return d.take_error();
        *target = *d;
    }
    if (spec.contains("head_wait")) {
        if (!spec["head_wait"].is_string() || spec["head_wait"].get_ref<const std::string&>().empty())
            return error("\"head_wait\" must be a gate name");
        r.head_wait = spec["head_wait"].get<std::string>();
    }
    // cut applies only to a stepped body, whether the steps come from chunks or from chunk_size.
    if (r.cut && !r.steps) return error("\"cut\" needs \"chunks\" or \"chunk_size\"");
    // usual answers as the route itself would, so it refuses members that shape the answer;
    // repeat, head_delay_ms and head_wait may still be given.
    if (r.usual) {
        for (const char* name : {"status", "headers", "content_type", "json", "body", "body_base64", "chunks", "delay_ms",
                                 "cut", "drop"})
            if (spec.contains(name))
                return error(std::string("\"usual\" answers as the route does; it takes no \"") + name + "\"");
    }
    return r;
}

}  // namespace orvik::devservice
