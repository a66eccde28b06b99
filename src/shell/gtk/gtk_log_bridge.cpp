/*
 * Installs a GLib structured-log writer that hands each record to the given shell log. It reads
 * the message and domain from the record's string fields and maps GLib's levels onto the shell's.
 * The log is kept by pointer, so it must outlive every later GLib log call.
 */
#include "shell/gtk/gtk_log_bridge.hpp"

#include <glib.h>

#include <string>

namespace orvik::gtk {

void route_glib_log_to(shell::Log& log) {
    g_log_set_writer_func(
        [](GLogLevelFlags level, const GLogField* fields, gsize n, gpointer p) -> GLogWriterOutput {
            auto* l = static_cast<shell::Log*>(p);
            std::string message, domain = "glib";
            for (gsize i = 0; i < n; ++i) {
                const std::string key = fields[i].key;
                // A length of -1 marks a nul-terminated string; any other length is binary data,
                // which is skipped.
                if (fields[i].length >= 0) continue;  // binary field
                if (key == "MESSAGE") message = static_cast<const char*>(fields[i].value);
                if (key == "GLIB_DOMAIN") domain = static_cast<const char*>(fields[i].value);
            }
            // Debug records only when asked for, as GLib's own writer does.
            if (g_log_writer_default_would_drop(level, domain.c_str())) return G_LOG_WRITER_HANDLED;
            shell::LogLevel lv = shell::LogLevel::Info;
            // Error and critical become Error, warning becomes Warn, debug becomes Debug; message
            // and info stay Info.
            if (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) lv = shell::LogLevel::Error;
            else if (level & G_LOG_LEVEL_WARNING) lv = shell::LogLevel::Warn;
            else if (level & G_LOG_LEVEL_DEBUG) lv = shell::LogLevel::Debug;
            l->write(lv, domain, message);
            return G_LOG_WRITER_HANDLED;
        },
        &log, nullptr);
}

}  // namespace orvik::gtk
