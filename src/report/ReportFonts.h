#pragma once
#include <QFont>
#include <QString>

class QGlyphRun;

// The two typefaces of the printed form and the one place that measures text.
// Sizes are points; lengths are millimetres on paper.

enum class TQRTypeface : unsigned char {
  Arial,         // captions; fontconfig resolves it to a metric-compatible sans
  BlockLetters,  // the block-letter cells
};

struct TQRFont {
  TQRTypeface Face = TQRTypeface::Arial;
  double Size = 10;  // points
  bool Bold = false;
  bool Italic = false;
  bool operator==(const TQRFont&) const = default;
};

// The family asked for each typeface.
QString FamilyOf(TQRTypeface face);
// Replaces the family asked for a typeface (tests use it to stand for a missing font);
// an empty name restores the usual one.
void SetFamilyOf(TQRTypeface face, const QString& family);

// The Qt font that paints this font; its point size resolves against the device painted on.
QFont MakeQFont(const TQRFont& font);

// Text extent in millimetres, measured with the font that Qt actually resolved
// (whatever fontconfig substituted), at a resolution where hinting plays no part.
struct TTextExtent {
  double Width = 0;
  double Height = 0;  // ascent + descent
  double Ascent = 0;  // from the top of the text to its base line
};
TTextExtent MeasureText(const TQRFont& font, const QString& text);

// The glyphs of a text in this font at a pixel size, placed by their design advances
// from the base line's start, as MeasureText measured them. Kept for reuse: every
// sheet repeats the same captions. Null when the font lacks a character of the
// text; the text is then left to Qt to paint with whatever font has it.
const QGlyphRun* GlyphRunFor(const TQRFont& font, double pixelSize, const QString& text);
