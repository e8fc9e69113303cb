#include "shell/plugins/desktop_plugins.h"

#include <sys/utsname.h>

#include <atomic>
#include <cctype>

#include "platform/env.h"
#include "core/command_args.h"

namespace tarvenix {

namespace {

// A plug-in whose commands are answered by one function.
class FunctionPlugin : public Plugin {
 public:
  using Handler = std::function<bool(std::string_view, const Json&, Responder&)>;
  FunctionPlugin(std::string name, Handler handler) : name_(std::move(name)), handler_(std::move(handler)) {}
  std::string_view name() const override { return name_; }
  bool call(std::string_view command, const Json& args, Responder respond) override {
    return handler_(command, args, respond);
  }

 private:
  std::string name_;
  Handler handler_;
};

std::string plugin_command(std::string_view plugin, std::string_view command) {
  return "plugin:" + std::string(plugin) + "|" + std::string(command);
}

}  // namespace

bool openable_address(const std::string& address) {
  std::string lower;
  for (char c : address.substr(0, 8)) lower.push_back(char(std::tolower(static_cast<unsigned char>(c))));
  return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0 || lower.rfind("mailto:", 0) == 0 ||
         lower.rfind("tel:", 0) == 0;
}

std::unique_ptr<Plugin> make_window_plugin(DesktopBackend& desktop) {
  return std::make_unique<FunctionPlugin>("window", [&desktop](std::string_view cmd, const Json& args, Responder& respond) {
    auto reply = desktop.window_command(cmd, args);
    if (!reply) return false;
    respond(std::move(*reply));
    return true;
  });
}

std::unique_ptr<Plugin> make_window_state_plugin(DesktopBackend& desktop) {
  return std::make_unique<FunctionPlugin>("window-state", [&desktop](std::string_view cmd, const Json& args, Responder& respond) {
    if (cmd == "filename") {
      respond(Reply::success("window-state.json"));
      return true;
    }
    if (cmd != "save_window_state" && cmd != "restore_state") return false;
    auto reply = desktop.window_command(cmd, args);
    if (!reply) return false;
    respond(std::move(*reply));
    return true;
  });
}

std::unique_ptr<Plugin> make_app_plugin(const AppConfig& config) {
  return std::make_unique<FunctionPlugin>("app", [&config](std::string_view cmd, const Json&, Responder& respond) {
    if (cmd == "version" || cmd == "toolkit_version") respond(Reply::success(config.version_text));
    else if (cmd == "name") respond(Reply::success(config.product_name));
    else if (cmd == "identifier") respond(Reply::success(config.identifier));
    else if (cmd == "supports_multiple_windows") respond(Reply::success(false));
    else return false;
    return true;
  });
}

std::unique_ptr<Plugin> make_event_plugin(AppHandlePtr handle) {
  auto next_id = std::make_shared<std::atomic<long long>>(1);
  return std::make_unique<FunctionPlugin>("event", [handle, next_id](std::string_view cmd, const Json& args, Responder& respond) {
    CommandArgs reader(plugin_command("event", cmd), args);
    if (cmd == "listen") {
      // Handlers live in the page's bridge; the host only numbers them.
      auto event = reader.required_text("event");
      if (!event) respond(Reply::failure(event.error));
      else respond(Reply::success(next_id->fetch_add(1)));
      return true;
    }
    if (cmd == "unlisten") {
      respond(Reply::success());
      return true;
    }
    if (cmd == "emit" || cmd == "emit_to") {
      auto event = reader.required_text("event");
      if (!event) {
        respond(Reply::failure(event.error));
        return true;
      }
      Json payload = args.contains("payload") ? args["payload"] : Json(nullptr);
      auto error = handle->emit_event(*event, payload);
      respond(error ? Reply::failure(*error) : Reply::success());
      return true;
    }
    return false;
  });
}

std::unique_ptr<Plugin> make_os_plugin() {
  return std::make_unique<FunctionPlugin>("os", [](std::string_view cmd, const Json&, Responder& respond) {
    utsname info{};
    uname(&info);
    if (cmd == "platform" || cmd == "os_type") respond(Reply::success("linux"));
    else if (cmd == "family") respond(Reply::success("unix"));
    else if (cmd == "arch") respond(Reply::success(std::string(info.machine)));
    else if (cmd == "version") respond(Reply::success(std::string(info.release)));
    else if (cmd == "exe_extension") respond(Reply::success(""));
    else if (cmd == "hostname") respond(Reply::success(std::string(info.nodename)));
    else if (cmd == "locale") {
      auto lang = platform::env_nonempty("LC_ALL");
      if (!lang) lang = platform::env_nonempty("LANG");
      std::string tag = lang ? lang->substr(0, lang->find('.')) : "";
      for (char& c : tag)
        if (c == '_') c = '-';
      respond(tag.empty() || tag == "C" || tag == "POSIX" ? Reply::success(nullptr) : Reply::success(tag));
    } else {
      return false;
    }
    return true;
  });
}

std::unique_ptr<Plugin> make_shell_plugin(DesktopBackend& desktop) {
  return std::make_unique<FunctionPlugin>("shell", [&desktop](std::string_view cmd, const Json& args, Responder& respond) {
    if (cmd != "open") return false;
    CommandArgs reader(plugin_command("shell", cmd), args);
    auto path = reader.required_text("path");
    if (!path) respond(Reply::failure(path.error));
    else if (!openable_address(*path)) respond(Reply::failure("Not allowed to open: " + *path));
    else respond(desktop.open_url(*path));
    return true;
  });
}

std::unique_ptr<Plugin> make_dialog_plugin(DesktopBackend& desktop) {
  return std::make_unique<FunctionPlugin>("dialog", [&desktop](std::string_view cmd, const Json& args, Responder& respond) {
    if (cmd != "open" && cmd != "save") return false;
    Json options = args.contains("options") && args["options"].is_object() ? args["options"] : Json::object();
    desktop.file_dialog(cmd == "save", options, respond);
    return true;
  });
}

}  // namespace tarvenix
