#include "app/kest_area_history.h"

#include "input/command_history.h"
#include "input/history_file.h"

history_area::history_area(command_history& history, notice_printer& notices,
                           std::function<std::string()> config_dir)
    : history_(history), notices_(notices), config_dir_(std::move(config_dir)) {}

std::string history_area::path() const {
  const std::string dir = config_dir_ ? config_dir_() : std::string();
  const std::string name = history_file_name(owner_.empty() ? character_ : owner_);
  if (dir.empty() || name.empty()) return {};
  return dir + "/" + name;
}

void history_area::logged_in() {
  owner_.clear();
  const std::string file = path();
  if (file.empty()) return;
  loaded_history loaded = load_history_file(file);
  if (!loaded.notice.empty()) {
    notices_.begin_notice();
    notices_.print_main("\n" + loaded.notice + "\n");
    notices_.show_main();
  }
  history_.restore(loaded.lines);
  owner_ = character_;
}

void history_area::save() {
  if (owner_.empty()) return;
  const std::string file = path();
  // A failed save is tried again at the next one; the history is still in
  // memory.
  if (!file.empty()) save_history_file(file, history_.lines());
}

void history_area::disconnected() {
  save();
  // What is typed from now on is no character's until the next login.
  if (!owner_.empty()) history_.settle();
  owner_.clear();
}
