#include "automap/map_model.h"

#include <algorithm>

#include "common/words.h"

namespace {

// Reads the payload row by row. A row takes characters until a line feed,
// the end, or its cell count; a full row skips the rest of its line, and the
// line feeds behind a row are all swallowed, so blank lines never count.
class row_reader {
 public:
  explicit row_reader(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ >= text_.size(); }

  // Hands each character of the next row to `put` (index, code), at most
  // `count` of them.
  template <typename Put>
  void read_row(int count, Put put) {
    int i = 0;
    while (i < count && !at_end() && text_[pos_] != '\n') put(i++, static_cast<unsigned char>(text_[pos_++]));
    if (i == count)
      while (!at_end() && text_[pos_] != '\n') ++pos_;
    while (!at_end() && text_[pos_] == '\n') ++pos_;
  }

  // The next character, if any.
  bool take(unsigned char& c) {
    if (at_end()) return false;
    c = static_cast<unsigned char>(text_[pos_++]);
    return true;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

constexpr int room_fields = 4;

}  // namespace

map_move move_from_code(unsigned char code) {
  if (code < 'A' || code > 'H') return map_move::none;
  return static_cast<map_move>(code - 'A');
}

map_unit move_unit(map_move m) {
  switch (m) {
    case map_move::north: return {0, 1};
    case map_move::east: return {-1, 0};
    case map_move::south: return {0, -1};
    case map_move::west: return {1, 0};
    case map_move::northeast: return {-1, 1};
    case map_move::southeast: return {-1, -1};
    case map_move::southwest: return {1, -1};
    case map_move::northwest: return {1, 1};
    case map_move::none: break;
  }
  return {0, 0};
}

decoded_map decode_map(std::string_view payload) {
  decoded_map out;
  row_reader in(payload);
  unsigned char code = 0;
  if (!in.take(code)) return out;
  out.move = move_from_code(code);
  map_grid& g = out.grid;

  // Section 1: vertical borders, rows 0, 2, ..., 22, columns 1, 3, ..., 21.
  for (int y = 0; y < map_cells && !in.at_end(); y += 2)
    in.read_row(11, [&](int i, unsigned char c) { g.at(2 * i + 1, y).link = c - 64; });
  // Section 2: horizontal borders, rows 1, ..., 21, columns 0, 2, ..., 22.
  for (int y = 1; y < map_cells && !in.at_end(); y += 2)
    in.read_row(12, [&](int i, unsigned char c) { g.at(2 * i, y).link = c - 64; });
  // Sections 3 and 4: the two diagonals of every corner.
  for (int y = 0; y < map_cells && !in.at_end(); y += 2)
    in.read_row(12, [&](int i, unsigned char c) { g.at(2 * i, y).link |= c & map_link::half_mask; });
  for (int y = 0; y < map_cells && !in.at_end(); y += 2)
    in.read_row(12, [&](int i, unsigned char c) {
      g.at(2 * i, y).link |= int32_t(c & map_link::half_mask) << map_link::nesw_shift;
    });
  // Section 5: rooms of four characters each. An entry cut short keeps what
  // it got; the missing fields stay 0 (without a seed there is no room).
  for (int y = 1; y < map_cells && !in.at_end(); y += 2)
    in.read_row(11 * room_fields, [&](int i, unsigned char c) {
      map_cell& room = g.at(2 * (i / room_fields) + 1, y);
      const int32_t v = c - 64;
      switch (i % room_fields) {
        case 0: room.terrain = v; break;
        case 1: room.markers = v; break;
        case 2: room.seed = v; break;
        default: room.spare = v; break;
      }
    });

  if (in.take(code)) {
    out.has_transition_code = true;
    out.transition_direction = code - 64;
    if (out.transition_direction == transition_grow) out.transition_step = 1;
    else if (out.transition_direction == transition_shrink) out.transition_step = transition_last_step;
  }
  return out;
}

int exit_mask_from_dirs(std::string_view payload) {
  const std::string_view word = next_word(payload);
  auto five_bits = [](char c) {
    const int v = static_cast<unsigned char>(c) - 'A';
    return v >= 0 && v <= 31 ? v : -1;
  };
  if (word.size() < 2 || is_word_end(word[1])) return 0;
  const int high = five_bits(word[0]);
  const int low = five_bits(word[1]);
  if (high < 0 || low < 0) return 0;
  return (high << 5) | low;
}

map_model::map_model(int stored_cell_size, uint32_t seed) {
  random_.seed(seed);
  cell_size_ = std::clamp(stored_cell_size, min_cell_size, max_cell_size);
}

void map_model::receive_map(std::string_view payload) {
  if (in_motion() || !queue_.empty()) {
    if (queue_.size() >= max_queued_maps) queue_.pop_front();
    queue_.emplace_back(payload.substr(0, max_queued_payload));
    return;
  }
  decode_now(payload);
}

void map_model::decode_now(std::string_view payload) {
  const decoded_map m = decode_map(payload);
  grid_ = m.grid;
  dx_ = dy_ = 0;
  transition_step_ = m.transition_step;
  // A map without a transition code leaves the last direction as it was.
  if (m.has_transition_code) transition_direction_ = m.transition_direction;
  repaint();
  // A room is two cells away: the new map starts where the old one stood.
  const map_unit u = move_unit(m.move);
  dx_ = 2 * u.x * cell_size_;
  dy_ = 2 * u.y * cell_size_;
}

bool map_model::walkfail(std::optional<std::string_view> payload) {
  if (!payload || in_motion()) return false;
  const std::string_view p = *payload;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // A sign counts only with a digit behind it.
  const bool numeric = !p.empty() && (digit(p[0]) || ((p[0] == '+' || p[0] == '-') && p.size() > 1 && digit(p[1])));
  if (!numeric) return false;
  const int32_t index = leading_number(p);
  if (index < 0 || index > 7) return false;
  const map_unit u = move_unit(static_cast<map_move>(index));
  dx_ = (-2 * u.x * cell_size_) / 3;
  dy_ = (-2 * u.y * cell_size_) / 3;
  animating_ = true;
  return true;
}

void map_model::apply_dirs(std::string_view payload) {
  if (next_word(payload).empty()) return;
  exit_mask_ = exit_mask_from_dirs(payload);
}

void map_model::resize(int n) {
  const int old = cell_size_;
  cell_size_ = std::clamp(n, min_cell_size, max_cell_size);
  // A scroll or bump under way keeps its place in cells, not in pixels, so
  // it still ends where the player's room is.
  dx_ = dx_ * cell_size_ / old;
  dy_ = dy_ * cell_size_ / old;
  repaint();
}

void map_model::set_map_size(int n) { resize(n | 1); }
void map_model::grow_map() { resize(cell_size_ + 2); }
void map_model::shrink_map() { resize(cell_size_ - 2); }

void map_model::clear_map() {
  combat_ = false;
  area_name_.clear();
  grid_.clear();
  dx_ = dy_ = 0;
  transition_step_ = 0;
  queue_.clear();
  catch_up_bonus_ = 0;
  repaint();
}

void map_model::repaint() {
  if (hooks_.repaint) hooks_.repaint();
  animating_ = true;
}

bool map_model::step() {
  if (!animating_) return false;
  int speed = ((random_.next_below(4) + cell_size_) >> 2) + catch_up_bonus_;
  if (speed <= 0) speed = 1;
  auto towards_zero = [speed](int& v) {
    if (v > 0) v = std::max(0, v - speed);
    else if (v < 0) v = std::min(0, v + speed);
  };
  towards_zero(dx_);
  towards_zero(dy_);
  if (transition_step_ != 0) {
    if (transition_direction_ == transition_grow)
      transition_step_ = transition_step_ >= transition_last_step ? 0 : transition_step_ + 1;
    else if (transition_direction_ == transition_shrink)
      --transition_step_;
    else
      transition_step_ = 0;  // a step without a known direction would never end
  }
  if (hooks_.redraw) hooks_.redraw();
  if (in_motion()) return true;

  if (queue_.empty()) {
    if (catch_up_bonus_ > 0) --catch_up_bonus_;
    animating_ = false;
    return true;
  }
  const std::string next = std::move(queue_.front());
  queue_.pop_front();
  decode_now(next);
  if (queue_.size() >= 2) catch_up_bonus_ = std::min(catch_up_bonus_ + 1, max_catch_up_bonus);
  else if (queue_.size() == 1 && catch_up_bonus_ > 1) --catch_up_bonus_;
  return true;
}
