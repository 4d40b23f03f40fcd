#pragma once
#include <QImage>
#include <QRectF>

class QPainter;

// The program's own pictures, drawn in code so that they are sharp at every
// pixel ratio: the tool-bar strips, the two flags, the page-column pictures,
// the title picture of the splash and about windows, and the program's icon.
namespace pictures {

enum class TToolPicture { New, Open, Save, View, Print, Check, Export, FlagUnitedKingdom, FlagRussia };
enum class TPagePicture { Taxpayer, Address, Incomes };

// Logical size of one frame.
inline constexpr int kToolFrame = 28;
inline constexpr int kPageFrame = 32;

// A strip of the five frames a flat button takes, side by side: normal,
// disabled, pressed, latched, hot. The image carries the pixel ratio it was
// drawn for; its background is transparent.
QImage ToolStrip(TToolPicture picture, qreal devicePixelRatio);
QImage PageStrip(TPagePicture picture, qreal devicePixelRatio);

// The title picture: the program's name, the form, version and date. Drawn
// into any rectangle of a 4:3 shape (400 x 300 in the windows).
void DrawTitle(QPainter& painter, const QRectF& rect);

// The program's icon, size x size device pixels.
QImage AppIcon(int size);

}  // namespace pictures
