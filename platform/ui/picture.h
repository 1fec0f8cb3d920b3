// Pictures of windows: the recorded drawing of a control and all its visible children, painted
// afresh and composed in the control's coordinates, rendered with cairo. Text uses the fonts that
// fontconfig finds (DejaVu Sans stands in for Tahoma), so text pixels may differ between machines;
// fills, lines and images are exact.
#pragma once

#include <memory>
#include <string>

#include "ui/graphics.h"

namespace ui {

class TControl;

// Paints the control (even when hidden) and every visible child now and gathers their records in
// the control's client coordinates, each clipped to its control and its parents.
void compose_window(TControl& root, TCanvas& out);

// Renders a record onto a width x height picture with the given background.
std::shared_ptr<pixel_image> render_ops(const TCanvas& canvas, int width, int height,
                                        TColor background = clBtnFace);

// The control's picture (compose_window, then render_ops at the control's size).
std::shared_ptr<pixel_image> render_window(TControl& root);

// Writes the control's picture as a PNG file, whole or not at all; false on failure.
bool write_picture(TControl& root, const std::u16string& path);

// Reads a PNG file back (for tests and tools); null when it cannot be read.
std::shared_ptr<pixel_image> read_png(const std::u16string& path);

// The colour (0x00BBGGRR) of a picture's pixel; -1 outside it.
TColor pixel_color(const pixel_image& image, int x, int y);

}  // namespace ui
