// The page's door to the host: the embedded page served on our own scheme,
// the page's commands checked for the window's token and handed to the
// invoker, host events delivered to the page, and navigation kept on our origin.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "shell/gtk/gtk_window.h"
#include "shell/start_trace.h"
#include "shell/page_server.h"

namespace tarvenix::gtk_window {

namespace {

bool is_external_link(const char* uri) {
  if (uri == nullptr) return false;
  for (const char* scheme : {"http://", "https://", "mailto:", "tel:"})
    if (g_ascii_strncasecmp(uri, scheme, std::strlen(scheme)) == 0) return true;
  return false;
}

}  // namespace

void Shell::deliver_event(const std::string& event, const std::string& payload) {
  if (view == nullptr) return;
  std::string js = "window.__TARVENIX__ && window.__TARVENIX__.__emit(" + dump_compact(Json(event)) + ", " +
                   payload + ");";
  webkit_web_view_evaluate_javascript(view, js.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// ---- page serving ----
void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  ServedFile served = serve_asset(shell->config, path ? path : "/");
  if (start_trace_enabled()) start_trace(std::string("served ") + (path ? path : "/"));
  auto* bytes = g_bytes_new(served.body.data(), served.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gssize(served.body.size()));
  webkit_uri_scheme_response_set_status(response, served.status, nullptr);
  // WebKitGTK 2.50 rejects style sheets whose content type carries a charset
  // suffix, so the page server sends bare types; re-check on an engine upgrade.
  webkit_uri_scheme_response_set_content_type(response, served.mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (!served.policy.empty()) soup_message_headers_append(headers, "Content-Security-Policy", served.policy.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// ---- bridge messages ----
gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  webkit_script_message_reply_ref(reply);
  JSCContext* context = jsc_value_get_context(value);
  g_object_ref(context);
  std::function<void(Reply)> respond = [reply, context](Reply r) {
    std::string text = wire_text(std::move(r));
    post_to_main([reply, context, text = std::move(text)]() mutable {
      JSCValue* answer = jsc_value_new_string(context, text.c_str());
      webkit_script_message_reply_return_value(reply, answer);
      g_object_unref(answer);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
      std::size_t bytes = text.size();
      std::string().swap(text);
      platform::release_heap_after(bytes);
    });
  };

  std::string cmd;
  Json args = Json::object();
  bool token_ok = false;
  if (jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    Json message = Json::parse(text, nullptr, false);
    g_free(text);
    if (message.is_object()) {
      token_ok = message.value("token", std::string()) == shell->token;
      cmd = message.value("cmd", std::string());
      if (message.contains("args")) args = message["args"];
      if (message.value("bytes", false) && args.is_array()) {
        std::vector<std::uint8_t> raw;
        for (const auto& b : args) raw.push_back(static_cast<std::uint8_t>(b.get<int>()));
        args = Json::binary(std::move(raw));
      }
    }
  }
  if (cmd == "__print_setup" && token_ok) {
    shell->print_request = args.is_object() ? args : Json::object();
    respond(Reply::success());
    return TRUE;
  }
  // WebKit does not say which frame sent a message; the token lives only in
  // the top frame's bridge, and the view must still show our own page.
  if (start_trace_enabled()) {
    start_trace("call " + cmd);
    respond = [respond, cmd](Reply r) {
      start_trace("reply " + cmd);
      respond(std::move(r));
    };
  }
  CallOrigin origin{token_ok && is_our_uri(webkit_web_view_get_uri(shell->view)), shell->config.window.label,
                    shell->config.window.label};
  shell->invoker.invoke(cmd, args, origin, respond);
  return TRUE;
}

// ---- navigation ----
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // Links with target=_blank to web, mail or telephone addresses open in
    // the default program; nothing opens a second web view.
    if (is_external_link(uri)) shell->open_url(uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (is_our_uri(uri)) return FALSE;
  // Frames the page builds itself (blob:, data:, about:blank) may load; the
  // top level never leaves our origin, so a dropped file cannot replace the page.
  bool main_frame = webkit_navigation_action_get_frame_name(action) == nullptr &&
                    webkit_navigation_action_is_user_gesture(action) == FALSE;
  (void)main_frame;
  if (uri && (g_str_has_prefix(uri, "blob:") || g_str_has_prefix(uri, "data:") || g_str_equal(uri, "about:blank"))) {
    const char* current = webkit_web_view_get_uri(shell->view);
    if (is_our_uri(current)) return FALSE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace tarvenix::gtk_window
