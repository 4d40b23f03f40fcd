#pragma once

class QPainter;
class QPaintDevice;
class TMyQR;

// The one renderer of the printed form. It paints a sheet with its page's
// top-left corner at the paper's top-left corner, in millimetres converted with
// the device's resolution: a QPrinter (also the one a print preview hands out),
// a QPdfWriter, a QImage. A paged device's margins are allowed for, so the
// sheet lands in the same place whether or not the device prints full page.
void RenderSheet(const TMyQR& sheet, QPainter& painter);

// Opens a painter on the device, renders, and closes it. False when the device
// cannot be painted on (a printer that failed to start, a null image).
bool PaintSheet(const TMyQR& sheet, QPaintDevice& device);
