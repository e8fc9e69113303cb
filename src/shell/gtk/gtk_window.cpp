// The window: its size and place kept between starts, the window commands
// the page sends, file dialogs, the frameless title bar and the icon, and
// the recovery when the web process dies.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "shell/gtk/gtk_window.h"
#include "shell/start_trace.h"

namespace tarvenix::gtk_window {

// Runs a function on the GTK main loop from any thread.
void post_to_main(std::function<void()> fn) {
  // The callable moves to the heap because it may run after this call has returned. GLib owns it
  // from here and the destroy notify deletes it.
  auto* boxed = new std::function<void()>(std::move(fn));
  // On a thread that already owns the main context the function runs at once, before post_to_main
  // returns; from any other thread it is queued for the loop. Callers must therefore hold no lock
  // that the function needs.
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        // Ends the call after one run; G_SOURCE_CONTINUE would run the same function again.
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

bool is_our_uri(const char* uri) {
  if (uri == nullptr) return false;
  std::size_t n = std::strlen(kOrigin);
  return std::strncmp(uri, kOrigin, n) == 0 && (uri[n] == '\0' || uri[n] == '/');
}

// ---- window state ----
void Shell::capture_state() {
  // The window pointer is null once the "destroy" handler has run, and an unrealized window has no
  // GdkWindow to ask; in both cases the state last captured stands.
  if (window == nullptr || !gtk_widget_get_realized(window)) return;
  GdkWindow* gdk = gtk_widget_get_window(window);
  GdkWindowState flags = gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
  bool maximized = flags & GDK_WINDOW_STATE_MAXIMIZED;
  bool fullscreen = flags & GDK_WINDOW_STATE_FULLSCREEN;
  state.maximized = maximized;
  state.fullscreen = fullscreen;
  state.visible = gtk_widget_get_visible(window);
  state.decorated = false;
  // Size and place are taken only from a normal window. One of 1000x700 that is then maximized
  // keeps 1000x700 in the state, so there is a size to return to after the next start.
  if (!maximized && !fullscreen) {
    int w, h, x, y;
    gtk_window_get_size(GTK_WINDOW(window), &w, &h);
    gtk_window_get_position(GTK_WINDOW(window), &x, &y);
    state.width = w, state.height = h;
    // The previous place must be copied before x and y are overwritten. A first capture at (100,
    // 50) sets both places to that; a move to (300, 80) then leaves prev at (100, 50). A further
    // capture without a move makes the two equal.
    state.prev_x = state.has_position ? state.x : x;
    state.prev_y = state.has_position ? state.y : y;
    state.x = x, state.y = y;
    state.has_position = true;
  }
}

void Shell::save_state_now() {
  capture_state();
  // Without a positive width there is no usable size to keep, so the file is left as it was.
  if (state.width > 0) save_window_state(state_file, config.window.label, state);
}

void Shell::schedule_state_save() {
  // Each call cancels the timer still waiting and starts a new one, so a drag that sends many
  // configure events ends in one write, 400 ms after the last of them.
  if (save_timer != 0) g_source_remove(save_timer);
  save_timer = g_timeout_add(
      400,
      [](gpointer self) -> gboolean {
        auto* s = static_cast<Shell*>(self);
        // Returning G_SOURCE_REMOVE destroys this timer, so its id is cleared first; otherwise the
        // next schedule_state_save or the "destroy" handler would remove a source that no longer
        // exists.
        s->save_timer = 0;
        s->save_state_now();
        return G_SOURCE_REMOVE;
      },
      this);
}

void Shell::restore_state() {
  auto saved = load_window_state(state_file, config.window.label);
  if (!saved) return;
  state = clamp_to_minimum(*saved, config.window.min_width, config.window.min_height);
  // The normal size and place are set before maximizing or going fullscreen, so that leaving
  // either state has them to go back to.
  gtk_window_resize(GTK_WINDOW(window), state.width, state.height);
  if (state.has_position) gtk_window_move(GTK_WINDOW(window), state.x, state.y);
  if (state.maximized) gtk_window_maximize(GTK_WINDOW(window));
  if (state.fullscreen) gtk_window_fullscreen(GTK_WINDOW(window));
}

// ---- DesktopBackend ----
std::optional<Reply> Shell::window_command(std::string_view cmd, const Json& args) {
  GtkWindow* w = GTK_WINDOW(window);
  GdkWindow* gdk = gtk_widget_get_window(window);
  GdkWindowState flags = gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
  bool maximized = flags & GDK_WINDOW_STATE_MAXIMIZED;
  // Here and below, the comma makes the GTK call first and then returns the reply. Success means
  // the request was made: the window manager carries it out later, so a query sent straight after
  // may still see the old state.
  if (cmd == "minimize") return gtk_window_iconify(w), Reply::success();
  if (cmd == "maximize") return gtk_window_maximize(w), Reply::success();
  if (cmd == "unmaximize") return gtk_window_unmaximize(w), Reply::success();
  if (cmd == "toggle_maximize" || cmd == "internal_toggle_maximize") {
    maximized ? gtk_window_unmaximize(w) : gtk_window_maximize(w);
    return Reply::success();
  }
  if (cmd == "close") {
    post_to_main([this] { close_window(); });
    return Reply::success();
  }
  if (cmd == "set_focus") return gtk_window_present(w), Reply::success();
  if (cmd == "start_dragging") {
    // The page's message carries no GDK event, so the drag starts from the button, place and time
    // that on_button_press stored at the last press.
    gtk_window_begin_move_drag(w, press_button, int(press_x_root), int(press_y_root), press_time);
    return Reply::success();
  }
  if (cmd == "set_size") {
    const Json* size = args.contains("value") ? &args["value"] : nullptr;
    if (size == nullptr || !size->is_object()) return Reply::failure("invalid args `value` for command `set_size`");
    // The size may come wrapped in "Logical" or "Physical", or bare as {width, height}; "Logical"
    // wins if both are there.
    const Json& inner = size->contains("Logical") ? (*size)["Logical"] : size->contains("Physical") ? (*size)["Physical"] : *size;
    int width = inner.value("width", 0), height = inner.value("height", 0);
    // A missing width or height counts as 0 and is raised to the configured minimum, as is any
    // smaller value.
    gtk_window_resize(w, std::max(width, config.window.min_width), std::max(height, config.window.min_height));
    return Reply::success();
  }
  if (cmd == "is_maximized") return Reply::success(maximized);
  if (cmd == "is_minimized") return Reply::success(bool(flags & GDK_WINDOW_STATE_ICONIFIED));
  if (cmd == "is_fullscreen") return Reply::success(bool(flags & GDK_WINDOW_STATE_FULLSCREEN));
  if (cmd == "is_focused") return Reply::success(bool(gtk_window_is_active(w)));
  if (cmd == "is_visible") return Reply::success(bool(gtk_widget_get_visible(window)));
  if (cmd == "is_decorated") return Reply::success(false);
  if (cmd == "is_resizable") return Reply::success(bool(gtk_window_get_resizable(w)));
  if (cmd == "is_maximizable" || cmd == "is_minimizable" || cmd == "is_closable" || cmd == "is_enabled")
    return Reply::success(true);
  if (cmd == "is_always_on_top") return Reply::success(false);
  if (cmd == "title") return Reply::success(std::string(gtk_window_get_title(w) ? gtk_window_get_title(w) : ""));
  if (cmd == "scale_factor") return Reply::success(gtk_widget_get_scale_factor(window));
  if (cmd == "inner_size" || cmd == "outer_size") {
    int width, height, scale = gtk_widget_get_scale_factor(window);
    gtk_window_get_size(w, &width, &height);
    // GTK measures in logical units and the page is given device pixels: 1000x700 at scale 2 is
    // reported as 2000x1400.
    return Reply::success(Json{{"width", width * scale}, {"height", height * scale}});
  }
  if (cmd == "inner_position" || cmd == "outer_position") {
    int x, y;
    gtk_window_get_position(w, &x, &y);
    return Reply::success(Json{{"x", x}, {"y", y}});
  }
  if (cmd == "theme") return Reply::success("light");
  if (cmd == "save_window_state") return save_state_now(), Reply::success();
  if (cmd == "restore_state") return restore_state(), Reply::success();
  // No value means the command is not one of these, which the caller can tell apart from a command
  // that failed.
  return std::nullopt;
}

void Shell::file_dialog(bool save, const Json& options, Responder respond) {
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      options.value("title", std::string(save ? "Save File" : "Open File")).c_str(), GTK_WINDOW(window),
      save ? GTK_FILE_CHOOSER_ACTION_SAVE
           : (options.value("directory", false) ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN),
      nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (!save) gtk_file_chooser_set_select_multiple(chooser, options.value("multiple", false));
  if (options.contains("filters") && options["filters"].is_array()) {
    for (const auto& f : options["filters"]) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, f.value("name", std::string("Files")).c_str());
      // Extensions come without their dot: "pdf" becomes the pattern "*.pdf". Entries that are not
      // strings are skipped.
      if (f.contains("extensions") && f["extensions"].is_array())
        for (const auto& ext : f["extensions"])
          if (ext.is_string()) gtk_file_filter_add_pattern(filter, ("*." + ext.get<std::string>()).c_str());
      // The chooser takes over the filter's floating reference, so it is not released here.
      gtk_file_chooser_add_filter(chooser, filter);
    }
  }
  if (auto def = options.value("defaultPath", std::string()); !def.empty()) {
    std::filesystem::path p(def);
    // For saving, /docs/bill.pdf opens the folder /docs with bill.pdf as the proposed name, and a
    // bare bill.pdf sets the name alone. For opening, the whole path is taken as the folder.
    if (save) {
      if (p.has_parent_path()) gtk_file_chooser_set_current_folder(chooser, p.parent_path().c_str());
      gtk_file_chooser_set_current_name(chooser, p.filename().c_str());
    } else {
      gtk_file_chooser_set_current_folder(chooser, def.c_str());
    }
  }
  // Shown without a nested loop: the page's call stays pending until the
  // person answers, and the window keeps painting meanwhile.
  struct Pending {
    Responder respond;
    bool save, multiple;
  };
  // The responder has to outlive this function, so it waits on the heap until the "response"
  // handler uses and deletes it.
  auto* pending = new Pending{std::move(respond), save, !save && options.value("multiple", false)};
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint rc, gpointer data) {
                     auto* p = static_cast<Pending*>(data);
                     GtkFileChooser* chooser = GTK_FILE_CHOOSER(d);
                     // Null stays the answer when the person cancels, and it is still sent as a
                     // success. An accepted dialog gives an array of paths if several were
                     // allowed, even for one file, else a single string.
                     Json answer = nullptr;
                     if (rc == GTK_RESPONSE_ACCEPT) {
                       if (p->multiple) {
                         answer = Json::array();
                         GSList* list = gtk_file_chooser_get_filenames(chooser);
                         for (GSList* it = list; it; it = it->next) {
                           // The JSON array copies the text, so each name can be freed at once;
                           // g_slist_free then frees only the list's nodes.
                           answer.push_back(static_cast<char*>(it->data));
                           g_free(it->data);
                         }
                         g_slist_free(list);
                       } else if (char* name = gtk_file_chooser_get_filename(chooser)) {
                         answer = name;
                         g_free(name);
                       }
                     }
                     // The responder lives inside p, so it must be called before p is deleted. The
                     // unref below drops the reference that file_dialog got when it created the
                     // dialog.
                     p->respond(Reply::success(std::move(answer)));
                     delete p;
                     g_object_unref(d);
                   }), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

Reply Shell::open_url(const std::string& url) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
    // The message belongs to the error, so it is copied before the error is cleared.
    std::string text = error ? error->message : "cannot open the address";
    g_clear_error(&error);
    return Reply::failure(text);
  }
  return Reply::success();
}

void Shell::close_window() {
  if (closing || window == nullptr) return;
  // gtk_widget_destroy sends no "delete-event", so the save made there on an ordinary close has to
  // be made here. It must come first, since the "destroy" handler sets window to null.
  save_state_now();
  gtk_widget_destroy(window);
}

void Shell::focus_main() {
  if (window == nullptr) return;
  gtk_window_deiconify(GTK_WINDOW(window));
  gtk_widget_show(window);
  gtk_window_present(GTK_WINDOW(window));
}

gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  // A double click also sends GDK_2BUTTON_PRESS, which is passed over. Returning FALSE lets the
  // web view handle the press as well.
  if (event->type == GDK_BUTTON_PRESS) {
    shell->press_x_root = event->x_root;
    shell->press_y_root = event->y_root;
    shell->press_time = event->time;
    shell->press_button = int(event->button);
  }
  return FALSE;
}

// A dead web process leaves a frozen frame: log it, load the page again at
// its route (the page server answers every route with the application), and
// let the page say that the last action may not have completed.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                   ? "crashed"
                    : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit"
                                                                          : "was ended";
  const char* uri = webkit_web_view_get_uri(view);
  g_printerr("web process %s at %s; reloading the page\n", why, uri ? uri : "(none)");
  // A print under way may never send "finished" once its process is gone, so the state that
  // on_print set is cleared here.
  shell->print_running = false;
  shell->print_error.clear();
  if (shell->closing) return;
  // Set before the load starts, so that on_load_changed finds it when the page has finished
  // loading.
  shell->reloaded_after_crash = true;
  if (uri && is_our_uri(uri)) webkit_web_view_load_uri(view, uri);
  else webkit_web_view_reload(view);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  if (start_trace_enabled()) {
    // Indexed by the event itself, so the order must follow WebKitLoadEvent: started 0, redirected
    // 1, committed 2, finished 3.
    static constexpr const char* kSteps[] = {"page load started", "page load redirected", "page load committed",
                                             "page load finished"};
    start_trace(kSteps[event]);
  }
  if (event != WEBKIT_LOAD_FINISHED || !shell->reloaded_after_crash) return;
  // Cleared so that later loads do not announce a crash again. The script sets a variable besides
  // sending the event, so page code that starts listening too late can still find out.
  shell->reloaded_after_crash = false;
  webkit_web_view_evaluate_javascript(
      view, "window.__tarvenixReloaded = true; window.dispatchEvent(new Event('tarvenix:reloaded'));", -1, nullptr,
      nullptr, nullptr, nullptr, nullptr);
}

GtkWidget* make_frameless_titlebar() {
  // Client-side decorations with an empty title bar give the shadow and the
  // resize edges without a system title bar; gtk_window_set_decorated(FALSE)
  // would lose both.
  GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_size_request(bar, -1, 0);
  return bar;
}

void set_window_icon(GtkWindow* window) {
  const auto& rgba = window_icon_rgba();
  // The pixels must be 32 x 32 x 4 = 4096 bytes of RGBA, with rows of 128 bytes. g_bytes_new
  // copies them, and the window keeps its own reference to the icon, so both local references are
  // dropped below.
  GBytes* bytes = g_bytes_new(rgba.data(), rgba.size());
  GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, 32, 32, 32 * 4);
  gtk_window_set_icon(window, icon);
  g_object_unref(icon);
  g_bytes_unref(bytes);
}

}  // namespace tarvenix::gtk_window
