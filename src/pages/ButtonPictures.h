#pragma once
#include <QImage>

// The pictures of the add, delete and change buttons of the incomes page,
// drawn here rather than kept as bitmaps so that they are sharp at every
// pixel ratio. Each is a strip of the five frames a flat button takes:
// normal, disabled, pressed, latched, hot.
enum class TButtonPicture { Add, Delete, Change };

namespace button_pictures {

// Logical size of one frame.
inline constexpr int kFrameSize = 16;

// The strip drawn for a device pixel ratio (the image carries it).
QImage Strip(TButtonPicture picture, qreal devicePixelRatio);

}  // namespace button_pictures
