// Puts a pixel_bitmap on screen: the one place its pixels meet the toolkit.
#pragma once

#include <wx/bitmap.h>

#include "automap/pixel_bitmap.h"

// A copy of the image as a toolkit bitmap; an invalid bitmap for an empty
// image. Without `keep_alpha` the result is opaque whatever the alpha bytes
// say, which is what a background wants and is cheaper to draw.
wxBitmap to_wx_bitmap(const pixel_bitmap& image, bool keep_alpha = false);
