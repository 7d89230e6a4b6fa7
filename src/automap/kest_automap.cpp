/*
 * Draws the automap and handles its pointer. The display panel paints the title strip and border
 * and owns a child renderer at (1, 22) that shows the map image, the player's marker and the
 * compass. The model reaches the panel through two hooks: a repaint rebuilds the image and
 * restarts ticking, and a redraw repaints only the renderer. Each tick steps the model's scroll
 * and the border flash until both settle.
 */
#include "automap/kest_automap.h"

#include "display/kest_latin1.h"

#include <wx/dcmemory.h>
#include <wx/graphics.h>

#include "automap/compass.h"
#include "automap/kest_pixel_bitmap.h"
#include "automap/map_renderer.h"
#include "config/themes.h"

namespace {

// The map's geometry is pixel-exact: no smoothing of lines and polygons.
void crisp(wxDC& dc) {
  if (wxGraphicsContext* gc = dc.GetGraphicsContext()) gc->SetAntialiasMode(wxANTIALIAS_NONE);
}

// Both draw one-pixel rectangles as long as the distance between the ends, so the pixel at the far
// end is left out.
void hline(wxDC& dc, int x1, int x2, int y) { dc.DrawRectangle(std::min(x1, x2), y, std::abs(x2 - x1), 1); }
void vline(wxDC& dc, int x, int y1, int y2) { dc.DrawRectangle(x, std::min(y1, y2), 1, std::abs(y2 - y1)); }

}  // namespace

kest_automap_renderer::kest_automap_renderer(kest_automap_display* owner, const wxString& name)
    : kest_embedded_window(owner, wxID_ANY, wxPoint(1, 22), wxSize(owner->model.view_size(), owner->model.view_size()),
                           0, name),
      owner_(owner) {
  for (const auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
                          wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_MOTION,
                          wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL})
    Bind(type, &kest_automap_renderer::on_mouse, this);
  bind_focus_redirect(this);
}

void kest_automap_renderer::draw(wxDC& dc) {
  const map_model& m = owner_->model;
  const int v = m.view_size();
  const int f = v / 2;
  const int s = m.cell_size();
  crisp(dc);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(*wxBLACK_BRUSH);
  dc.DrawRectangle(0, 0, GetSize().x, GetSize().y);
  if (!owner_->session.is_logged_in()) return;

  // During a transition the view shows only a white square around the centre, three pixels thick,
  // with a half-side of cell size times step; the return skips the map, marker and compass.
  // Example: cell 9 and step 2 give g 18, so the square runs from f-18 to f+18.
  if (const int k = m.transition_step(); k != 0) {
    dc.SetBrush(*wxWHITE_BRUSH);
    const int g = s * k;
    const int a = f - g, b = f + g, mm = a + 2 * g;
    for (int inset = 0; inset < 3; ++inset) {
      const int ai = a + inset, bi = b - inset, mi = mm - inset;
      hline(dc, ai, bi, ai);          // top
      vline(dc, ai, ai, mi);          // left
      // The bottom and right lines run one pixel further so that the corner at (bi, mi), which
      // hline and vline would leave out, is filled.
      hline(dc, ai, bi + 1, mi);      // bottom
      vline(dc, bi, ai, mi + 1);      // right
    }
    return;
  }

  if (owner_->screen_image.IsOk()) {
    // origin is where a span of 23 cells starts when centred on f; the model's dx and dy then
    // shift the picture while they count down to 0.
    const int origin = f - (23 * s) / 2;
    dc.DrawBitmap(owner_->screen_image, origin - m.dx() - 1, origin - m.dy() - 1, false);
  }

  // The marker stands out against the room: the inverse of its terrain in
  // full channels, white where there is no room.
  wxColour marker = *wxWHITE;
  const map_cell& room = m.grid().at(map_centre, map_centre);
  if (room.seed != 0) {
    const rgba base = terrain_palette(room.terrain).base;
    // Each channel below 176 becomes 255 and the rest become 0: a base of (200, 100, 50) gives a
    // (0, 255, 255) marker.
    marker = wxColour(base.red < 176 ? 255 : 0, base.green < 176 ? 255 : 0, base.blue < 176 ? 255 : 0);
  }
  dc.SetPen(wxPen(marker));
  // Two nested diamonds, at half-widths s/2 and s/2-1, make the marker two pixels thick; h > 0
  // leaves a single diamond for cell sizes 2 and 3.
  for (int h = s / 2; h >= s / 2 - 1 && h > 0; --h) {
    dc.DrawLine(f, f - h, f + h, f);
    dc.DrawLine(f + h, f, f, f + h);
    dc.DrawLine(f, f + h, f - h, f);
    dc.DrawLine(f - h, f, f, f - h);
  }

  if (!compass_shown_) return;
  dc.SetFont(owner_->label_font());
  dc.SetTextBackground(*wxBLACK);
  const int exits = m.exit_mask();
  for (const compass_arrow& arrow : compass_arrows(v)) {
    const compass_direction& d = compass_directions()[size_t(arrow.direction)];
    const bool exists = (exits & d.exit_bit) != 0;
    const bool hover = arrow.direction == hovered_;
    // A hovered arrow's outline shows whether the move can be made: green when the exit bit is
    // set, red when not. An unhovered arrow lights only its label, green for an existing exit.
    const wxColour outline = hover ? (exists ? wxColour(0, 255, 0) : wxColour(255, 64, 64)) : wxColour(96, 96, 96);
    const wxColour label = hover ? *wxWHITE : (exists ? wxColour(0, 255, 0) : wxColour(96, 96, 96));
    const auto corners = arrow_polygon(arrow.centre.x, arrow.centre.y, arrow.angle, arrow.size);
    wxPoint points[7];
    for (size_t i = 0; i < corners.size(); ++i) points[i] = wxPoint(corners[i].x, corners[i].y);
    dc.SetPen(*wxBLACK_PEN);
    // Every edge is drawn again at the eight neighbouring offsets, giving a black halo that keeps
    // the arrow readable over the map.
    for (const wxPoint shift : {wxPoint(1, 1), wxPoint(-1, 1), wxPoint(1, -1), wxPoint(-1, -1), wxPoint(1, 0),
                                wxPoint(-1, 0), wxPoint(0, 1), wxPoint(0, -1)})
      for (size_t i = 0; i < 7; ++i)
        dc.DrawLine(points[i] + shift, points[(i + 1) % 7] + shift);
    dc.SetPen(wxPen(outline));
    dc.SetBrush(wxBrush(wxColour(32, 32, 32)));
    dc.DrawPolygon(7, points, 0, 0, wxODDEVEN_RULE);
    const wxString text(d.label.data(), d.label.size());
    const wxSize extent = dc.GetTextExtent(text);
    dc.SetTextForeground(label);
    dc.DrawText(text, arrow.centre.x - extent.x / 2, arrow.centre.y - extent.y / 2);
  }
}

void kest_automap_renderer::on_mouse(wxMouseEvent& event) {
  if (!owner_->session.is_logged_in()) return;
  const map_model& m = owner_->model;
  const int a = compass_hit_test(event.GetX(), event.GetY(), m.view_size(), m.cell_size());
  if (event.Entering() || event.Leaving()) {
    compass_shown_ = event.Entering();
    hovered_ = a;
    redraw_now();
    return;
  }
  // Only arrows 1 to 10 walk; a click on the centre (0) sends nothing.
  if (event.LeftDown() && a >= 1 && a <= 10)
    owner_->commands.process_command(compass_directions()[size_t(a)].command, true);
  // Plain motion redraws only when the arrow under the pointer changes, not for every pixel moved.
  if (a != hovered_) {
    hovered_ = a;
    redraw_now();
  }
}

kest_automap_display::kest_automap_display(wxWindow* parent, int stored_cell_size, const wxString& name,
                                           command_sink& commands, const session_view& session,
                                           const wxFont& font, uint32_t seed)
    : kest_embedded_window(parent, wxID_ANY, wxDefaultPosition, wxSize(1, 1), 0, name),
      model(stored_cell_size, seed),
      image(model.image_side(), model.image_side()),
      commands(commands),
      session(session),
      font_(font) {
  // The renderer is created before the hooks are set, because the redraw hook calls it as soon as
  // the model steps.
  renderer = new kest_automap_renderer(this, name + " renderer");
  model.set_hooks({[this] { repaint_image(); }, [this] { renderer->redraw_now(); }});
  apply_cell_size();
  bind_focus_redirect(this);
}

void kest_automap_display::repaint_image() {
  // A new picture starts the model's animation: one step per main tick
  // until it settles.
  start_ticking();
  const int side = model.image_side();
  // The pixel buffer is replaced only when its side has changed, as after a new cell size;
  // otherwise it is painted over in place. The toolkit copy is rebuilt on every repaint.
  if (image.width() != side || image.height() != side) image = pixel_bitmap(side, side);
  paint_map(image, model.grid(), model.cell_size(), session.is_logged_in());
  screen_image = to_wx_bitmap(image);
}

void kest_automap_display::apply_cell_size() {
  repaint_image();
  const wxSize own = own_size();
  resize_panel(own.x, own.y);
}

int kest_automap_display::apply_exits(std::string_view payload) {
  model.apply_dirs(payload);
  renderer->redraw_now();
  return model.exit_mask();
}

bool kest_automap_display::bump_wall(std::optional<std::string_view> payload) {
  // walkfail refuses a missing or non-numeric payload, an index outside 0 to 7, and a bump while
  // the map is still moving. Only a bump that is taken needs ticks to shake the map back.
  if (!model.walkfail(payload)) return false;
  start_ticking();
  return true;
}

void kest_automap_display::show_area_name(std::string_view name) {
  model.set_area_name(name);
  redraw_now();
}

void kest_automap_display::show_combat(bool on) {
  model.set_combat(on);
  redraw_now();
}

void kest_automap_display::clear_map() {
  model.clear_map();
  redraw_now();
}

void kest_automap_display::resize_cells(int cell_size) {
  // set_map_size makes the size odd and clamps it, and its repaint goes through the hook;
  // apply_cell_size then also resizes the panel.
  model.set_map_size(cell_size);
  apply_cell_size();
}

void kest_automap_display::redraw_all() {
  apply_cell_size();
  renderer->redraw_now();
}

void kest_automap_display::layout(bool) {
  const int v = model.view_size();
  renderer->place_panel(1, 22, v, v);
  redraw_now();
}

bool kest_automap_display::tick(int elapsed) {
  model.step();
  // The flash counts inside this tick; the map leaves the tick list once
  // both have settled (a new map or a bump puts it back).
  if (steps_left() > 0) {
    count_step(elapsed);
    show_step();
  }
  return model.animating() || steps_left() > 0;
}

void kest_automap_display::draw(wxDC& dc) {
  const wxSize size = GetSize();
  const int w = size.x, h = size.y;
  crisp(dc);
  dc.SetFont(font_);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(*wxBLACK_BRUSH);
  dc.DrawRectangle(1, 1, w - 2, h - 2);
  // The view is a child window over this panel, yet the panel's redraw goes
  // straight to the screen across it: the view's last picture goes into the
  // panel's own at its place, so redrawing the frame or title keeps the map.
  if (renderer && renderer->IsShown()) dc.DrawBitmap(renderer->back_buffer(), renderer->GetPosition(), false);
  const wxSize combat = dc.GetTextExtent("Combat!");
  // The title is centred vertically in the 20-pixel strip: text 14 pixels high gives y 4. centred
  // stays at least 5 pixels from the left edge.
  const int y = (20 - combat.y) / 2 + 1;
  const int centred = std::max(5, w / 2 - combat.x / 2);
  if (session.is_logged_in() && !model.combat()) {
    dc.SetTextForeground(*wxWHITE);
    dc.DrawText(latin1(model.area_name()), 4, y);
  } else if (session.is_logged_in()) {
    dc.SetTextForeground(wxColour(255, 128, 128));
    dc.DrawText("Combat!", centred, y);
  } else {
    dc.SetTextForeground(*wxWHITE);
    dc.DrawText("  Map  ", centred, y);
  }
  const rgb border = current_button_theme().panel_border();
  wxColour outline(border.red(), border.green(), border.blue());
  // While flashing, the border alternates between white and black with the parity of the steps
  // left.
  if (flashing()) outline = steps_left() % 2 ? *wxWHITE : *wxBLACK;
  dc.SetBrush(wxBrush(outline));
  hline(dc, 0, w, 0);
  vline(dc, 0, 0, h);
  hline(dc, 0, w, h - 1);
  vline(dc, w - 1, 0, h);
  // The line at y 21 separates the title strip from the view, which starts at y 22.
  hline(dc, 0, w, 21);
  // High contrast: the border twice as thick, inside the outer line.
  if (high_contrast_selected()) {
    hline(dc, 1, w - 1, 1);
    vline(dc, 1, 1, h - 1);
    hline(dc, 1, w - 1, h - 2);
    vline(dc, w - 2, 1, h - 1);
  }
  dc.SetBrush(*wxBLACK_BRUSH);
  // The four corner pixels go back to black, rounding off the frame.
  for (const wxPoint p : {wxPoint(0, 0), wxPoint(w - 1, 0), wxPoint(0, h - 1), wxPoint(w - 1, h - 1)})
    dc.DrawRectangle(p.x, p.y, 1, 1);
}

kest_automap_frame::kest_automap_frame(wxWindow* parent, const wxString& title, std::function<void()> closed)
    : kest_frame(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxFRAME_FLOAT_ON_PARENT | wxCLIP_CHILDREN) {
  SetBackgroundColour(*wxBLACK);
  Bind(wxEVT_CLOSE_WINDOW, [closed = std::move(closed)](wxCloseEvent& event) {
    // The veto keeps the window for the next time the map is switched on; the callback runs even
    // when the close cannot be vetoed.
    if (event.CanVeto()) event.Veto();
    if (closed) closed();
  });
}
