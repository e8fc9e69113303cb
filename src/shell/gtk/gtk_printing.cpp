// The page's print: the engine's own print operation, set up with what the
// page asked for, to a file, the default printer or the print dialog, and its
// outcome reported back to the page.
#include <string>
#include <utility>

#include "platform/env.h"
#include "shell/gtk/gtk_window.h"

namespace tarvenix::gtk_window {

namespace {

// Tells the page how its print ended: {ok}, {ok: false, error} or {ok: false, cancelled}.
void report_print(Shell* shell, const Json& outcome) {
  if (!shell->view) return;
  std::string script = "window.__TARVENIX__ && window.__TARVENIX__.__afterprint(" + outcome.dump() + ");";
  webkit_web_view_evaluate_javascript(shell->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

void print_failed(Shell* shell, const std::string& error) {
  g_printerr("print failed: %s\n", error.c_str());
  report_print(shell, Json{{"ok", false}, {"error", error}});
}

// The page's print: to the default printer without a dialog when the
// printing switch holds "--kiosk-printing", else through the print dialog.
// TARVENIX_PRINT_TO_PDF names a file to print into instead (tests). Only the
// operation the engine passes is ever run, and the page hears the outcome.
gboolean on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  if (print_already_running(shell)) return TRUE;
  GtkPageSetup* setup = page_setup_for(shell->print_request);
  shell->print_request = Json::object();
  webkit_print_operation_set_page_setup(operation, setup);
  GtkPrintSettings* settings = gtk_print_settings_new();
  auto pdf = platform::env_nonempty("TARVENIX_PRINT_TO_PDF");
  if (pdf) {
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    char* uri = g_filename_to_uri(pdf->c_str(), nullptr, nullptr);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri ? uri : "");
    g_free(uri);
  }
  webkit_print_operation_set_print_settings(operation, settings);
  // "failed" comes before "finished", which ends every operation that started.
  g_signal_connect(operation, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer d) {
                     static_cast<Shell*>(d)->print_error = error && error->message ? error->message : "The print failed.";
                   }), shell);
  g_signal_connect(operation, "finished", G_CALLBACK(+[](WebKitPrintOperation*, gpointer d) {
                     auto* self = static_cast<Shell*>(d);
                     self->print_running = false;
                     std::string error = std::exchange(self->print_error, std::string());
                     if (error.empty()) report_print(self, Json{{"ok", true}});
                     else print_failed(self, error);
                   }), shell);
  shell->print_running = true;
  shell->print_error.clear();
  if (pdf || shell->silent_printing) {
    webkit_print_operation_print(operation);
  } else if (webkit_print_operation_run_dialog(operation, GTK_WINDOW(shell->window)) == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) {
    shell->print_running = false;
    report_print(shell, Json{{"ok", false}, {"cancelled", true}});
  }
  g_object_unref(settings);
  g_object_unref(setup);
  return TRUE;
}

}  // namespace tarvenix::gtk_window
