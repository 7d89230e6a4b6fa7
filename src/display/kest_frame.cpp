/*
 * Gives every client frame, through its constructor, a window name of "kest frame " plus its title
 * and the icons decoded from two embedded PNG images.
 */
#include "display/kest_frame.h"

#include <wx/iconbndl.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include "display/icon_png.h"

namespace {

// Decoded once, on the first frame; an icon that fails to decode is left out.
const wxIconBundle& frame_icons() {
  static const wxIconBundle bundle = [] {
    wxIconBundle icons;
    // With no PNG handler registered nothing can decode; the bundle stays empty and the
    // constructor sets no icons.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) return icons;
    const std::pair<const unsigned char*, size_t> images[] = {{icon_vh32_png, icon_vh32_png_size},
                                                              {icon_vh64_png, icon_vh64_png_size}};
    for (const auto& [bytes, size] : images) {
      wxMemoryInputStream stream(bytes, size);
      wxImage image;
      if (!image.LoadFile(stream, wxBITMAP_TYPE_PNG)) continue;
      wxIcon icon;
      icon.CopyFromBitmap(wxBitmap(image));
      icons.AddIcon(icon);
    }
    return icons;
  }();
  return bundle;
}

}  // namespace

kest_frame::kest_frame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                       const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style, "kest frame " + title) {
  if (!frame_icons().IsEmpty()) SetIcons(frame_icons());
}
