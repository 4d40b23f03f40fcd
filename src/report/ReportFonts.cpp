#include "report/ReportFonts.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QRawFont>

#include <memory>
#include <vector>

namespace {

// The block letters want a narrow sans whose widest Cyrillic capitals still fit the
// 3.2 mm slot at 12 points bold: PT Sans Narrow (Debian fonts-paratype) is about 3 mm.
constexpr const char* kBlockLetterFamily = "PT Sans Narrow";
constexpr const char* kArialFamily = "Arial";

QString& FamilySlot(TQRTypeface face) {
  static QString arial = QString::fromLatin1(kArialFamily);
  static QString block = QString::fromLatin1(kBlockLetterFamily);
  return face == TQRTypeface::BlockLetters ? block : arial;
}

constexpr double kMeasureDpi = 1200;  // fine enough that hinted advances equal design ones
constexpr double kMmPerInch = 25.4;

const QImage& MeasureDevice() {
  static const QImage device = [] {
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    const int dotsPerMeter = qRound(kMeasureDpi / kMmPerInch * 1000);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
  }();
  return device;
}

// Metrics of one font, with the widths of the texts it measured remembered: every
// sheet measures the same captions and characters again.
struct TMeasuredFont {
  TQRFont Key;
  QFontMetricsF Metrics;
  double MmPerPixel;
  QHash<QString, double> Widths;

  double Ascent, Height;

  explicit TMeasuredFont(const TQRFont& key)
      : Key(key),
        Metrics(MakeQFont(key), &MeasureDevice()),
        MmPerPixel(kMmPerInch / MeasureDevice().logicalDpiX()),
        Ascent(Metrics.ascent() * MmPerPixel),
        Height((Metrics.ascent() + Metrics.descent()) * MmPerPixel) {}
};

std::vector<std::unique_ptr<TMeasuredFont>>& Cache() {
  static std::vector<std::unique_ptr<TMeasuredFont>> cache;
  return cache;
}

TMeasuredFont& Measured(const TQRFont& font) {
  auto& cache = Cache();
  for (auto& m : cache)
    if (m->Key == font) return *m;
  cache.push_back(std::make_unique<TMeasuredFont>(font));
  return *cache.back();
}

// The glyphs of each caption at one font and resolution, laid out once: every sheet
// repeats the same captions and characters, and shaping them anew each time would
// cost most of a sheet's painting. Glyphs are placed by their design advances, as
// the labels were measured.
class TGlyphCache {
public:
  TGlyphCache(const TQRFont& font, double pixelSize) : font_(font), pixelSize_(pixelSize) {
    raw_ = QRawFont::fromFont(MakeQFont(font));
    if (raw_.isValid()) raw_.setPixelSize(pixelSize);
  }
  bool Matches(const TQRFont& font, double pixelSize) const { return font_ == font && pixelSize_ == pixelSize; }

  // Empty when the font lacks a character; painting then lets Qt find another font.
  const QGlyphRun* Run(const QString& text) {
    auto it = runs_.find(text);
    if (it == runs_.end()) it = runs_.insert(text, Make(text));
    return it->glyphIndexes().isEmpty() ? nullptr : &*it;
  }

private:
  QGlyphRun Make(const QString& text) const {
    QGlyphRun run;
    if (!raw_.isValid()) return run;
    const QList<quint32> glyphs = raw_.glyphIndexesForString(text);
    if (glyphs.size() != text.size() || glyphs.contains(0)) return run;
    const QList<QPointF> advances = raw_.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    QList<QPointF> positions;
    positions.reserve(glyphs.size());
    double x = 0;
    for (const QPointF& a : advances) {
      positions.append(QPointF(x, 0));
      x += a.x();
    }
    run.setRawFont(raw_);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    return run;
  }

  TQRFont font_;
  double pixelSize_;
  QRawFont raw_;
  QHash<QString, QGlyphRun> runs_;
};

std::vector<std::unique_ptr<TGlyphCache>>& GlyphCaches() {
  static std::vector<std::unique_ptr<TGlyphCache>> caches;
  return caches;
}

}  // namespace

QString FamilyOf(TQRTypeface face) { return FamilySlot(face); }

void SetFamilyOf(TQRTypeface face, const QString& family) {
  FamilySlot(face) = family.isEmpty()
                         ? QString::fromLatin1(face == TQRTypeface::BlockLetters ? kBlockLetterFamily : kArialFamily)
                         : family;
  Cache().clear();
  GlyphCaches().clear();
}

QFont MakeQFont(const TQRFont& font) {
  QFont f(FamilySlot(font.Face));
  f.setPointSizeF(font.Size);
  f.setBold(font.Bold);
  f.setItalic(font.Italic);
  // Text must run as long on a 150 dpi preview as on paper.
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setKerning(false);
  return f;
}

TTextExtent MeasureText(const TQRFont& font, const QString& text) {
  TMeasuredFont& m = Measured(font);
  TTextExtent e;
  e.Ascent = m.Ascent;
  e.Height = m.Height;
  auto it = m.Widths.constFind(text);
  if (it == m.Widths.constEnd()) it = m.Widths.insert(text, m.Metrics.horizontalAdvance(text) * m.MmPerPixel);
  e.Width = *it;
  return e;
}

const QGlyphRun* GlyphRunFor(const TQRFont& font, double pixelSize, const QString& text) {
  auto& caches = GlyphCaches();
  for (auto& c : caches)
    if (c->Matches(font, pixelSize)) return c->Run(text);
  caches.push_back(std::make_unique<TGlyphCache>(font, pixelSize));
  return caches.back()->Run(text);
}
