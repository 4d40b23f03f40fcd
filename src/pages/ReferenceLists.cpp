/*
 * Builds the lines that the pick lists offer and cuts codes, names and input masks back out of
 * them. Region and document type lines come from tables compiled in here, while the other lists
 * are read from files in the data folder on each call, with a failure told to the user. A line is
 * plain text with fixed columns, so the code that builds lines and the functions at the end that
 * slice them must agree on the widths. Document masks can be looked up by row position or by code,
 * both from the one table that also yields the lines.
 */
#include "pages/ReferenceLists.h"

#include <QDir>

#include <cerrno>

#include "qtsupport/ProgramFiles.h"
#include "qtsupport/Text1251.h"
#include "pages/ListFile.h"
#include "ui/Dialogs.h"

namespace reference_lists {
namespace {

// Turns a failed read into the phrase that ends the error message. NotAFile is tested first, so it
// wins over whatever Error holds; an errno value without a phrase of its own is shown as its
// number.
QString Reason(const list_file::TReadResult& r) {
  if (r.NotAFile) return QStringLiteral("это не обычный файл");
  switch (r.Error) {
    case ENOENT:
    case ENOTDIR: return QStringLiteral("файл не найден");
    case EACCES:
    case EPERM: return QStringLiteral("нет прав на чтение файла");
    case ENOMEM: return QStringLiteral("недостаточно памяти");
    default: return QStringLiteral("ошибка чтения (код %1)").arg(r.Error);
  }
}

// Blanks and control characters, as a list line may carry them.
bool IsBlank(QChar c) { return c.unicode() <= 32; }

// Narrows the range from both ends, then copies once: "  7701 " gives from 2 and to 6, hence
// "7701". In a line of blanks only, from meets to, the second loop does not run and the result is
// empty.
QString TrimBlanks(const QString& s) {
  qsizetype from = 0, to = s.size();
  while (from < to && IsBlank(s[from])) ++from;
  while (to > from && IsBlank(s[to - 1])) --to;
  return s.mid(from, to - from);
}

// The gap is the same for every entry, so names line up in a column only while all codes have the
// same length. Codes are read as Latin-1, names as UTF-8, since the names are Cyrillic.
QStringList Lines(std::initializer_list<std::pair<const char*, const char*>> entries, int blanks) {
  QStringList lines;
  const QString gap(blanks, QLatin1Char(' '));
  for (const auto& [code, name] : entries) lines << QString::fromLatin1(code) + gap + QString::fromUtf8(name);
  return lines;
}

}  // namespace

QStringList ReadListFile(QWidget* parent, const QString& fileName) {
  const QString path = program_files::DataFile(fileName);
  list_file::TReadResult read;
  try {
    read = list_file::ReadFile(text1251::FileName(path));
  } catch (const std::bad_alloc&) {
    // Running out of memory is reported like a failed read: ENOMEM selects the matching phrase in
    // Reason.
    read.Error = ENOMEM;
  }
  if (!read.Ok) {
    dialogs::Error(parent, QStringLiteral("Не удается прочитать список из файла «%1»: %2.")
                               .arg(QDir::toNativeSeparators(path), Reason(read)));
    return {};
  }
  QStringList lines;
  // The views point into read.Bytes, so read must stay alive and unchanged until the loop below
  // has converted each line.
  const std::vector<std::string_view> split = list_file::SplitLineViews(read.Bytes);
  lines.reserve(static_cast<qsizetype>(split.size()));
  for (const std::string_view line : split) lines << text1251::From1251(line);
  return lines;
}

const QStringList& RegionLines() {
  // Built on the first call and kept until the program ends, so callers may hold the returned
  // reference.
  static const QStringList lines = Lines(
      {{"01", "Республика Адыгея"},
       {"02", "Республика Башкортостан"},
       {"03", "Республика Бурятия"},
       {"04", "Республика Алтай"},
       {"05", "Республика Дагестан"},
       {"06", "Ингушская Республика"},
       {"07", "Кабардино - Балкарская Республика"},
       {"08", "Республика Калмыкия"},
       {"09", "Карачаево - Черкесская Республика"},
       {"10", "Республика Карелия"},
       {"11", "Республика Коми"},
       {"12", "Республика Марий Эл"},
       {"13", "Республика Мордовия"},
       {"14", "Республика Саха (Якутия)"},
       {"15", "Республика Северная Осетия"},
       {"16", "Республика Татарстан (Татарстан)"},
       {"17", "Республика Тува"},
       {"18", "Удмуртская Республика"},
       {"19", "Республика Хакасия"},
       {"20", "Чеченская Республика"},
       {"21", "Чувашская Республика"},
       {"22", "Алтайский край"},
       {"23", "Краснодарский край"},
       {"24", "Красноярский край"},
       {"25", "Приморский край"},
       {"26", "Ставропольский край"},
       {"27", "Хабаровский край"},
       {"28", "Амурская область"},
       {"29", "Архангельская область"},
       {"30", "Астраханская область"},
       {"31", "Белгородская область"},
       {"32", "Брянская область"},
       {"33", "Владимирская область"},
       {"34", "Волгоградская область"},
       {"35", "Вологодская область"},
       {"36", "Воронежская область"},
       {"37", "Ивановская область"},
       {"38", "Иркутская область"},
       {"39", "Калининградская область"},
       {"40", "Калужская область"},
       {"41", "Камчатская область"},
       {"42", "Кемеровская область"},
       {"43", "Кировская область"},
       {"44", "Костромская область"},
       {"45", "Курганская область"},
       {"46", "Курская область"},
       {"47", "Ленинградская область"},
       {"48", "Липецкая область"},
       {"49", "Магаданская область"},
       {"50", "Московская область"},
       {"51", "Мурманская область"},
       {"52", "Нижегородская область"},
       {"53", "Новгородская область"},
       {"54", "Новосибирская область"},
       {"55", "Омская область"},
       {"56", "Оренбургская область"},
       {"57", "Орловская область"},
       {"58", "Пензенская область"},
       {"59", "Пермская область"},
       {"60", "Псковская область"},
       {"61", "Ростовская область"},
       {"62", "Рязанская область"},
       {"63", "Самарская область"},
       {"64", "Саратовская область"},
       {"65", "Сахалинская область"},
       {"66", "Свердловская область"},
       {"67", "Смоленская область"},
       {"68", "Тамбовская область"},
       {"69", "Тверская область"},
       {"70", "Томская область"},
       {"71", "Тульская область"},
       {"72", "Тюменская область"},
       {"73", "Ульяновская область"},
       {"74", "Челябинская область"},
       {"75", "Читинская область"},
       {"76", "Ярославская область"},
       {"77", "г. Москва"},
       {"78", "г. Санкт - Петербург"},
       {"79", "Еврейская автономная область"},
       {"80", "Агинский Бурятский автономный округ"},
       {"81", "Коми - Пермяцкий автономный округ"},
       {"82", "Корякский автономный округ"},
       {"83", "Ненецкий автономный округ"},
       {"84", "Таймырский (Долгано - Ненецкий) автономный округ"},
       {"85", "Усть - Ордынский Бурятский автономный округ"},
       {"86", "Ханты - Мансийский автономный округ"},
       {"87", "Чукотский автономный округ"},
       {"88", "Эвенкийский автономный округ"},
       {"89", "Ямало - Ненецкий автономный округ"},
       {"99", "Город и космодром Байконур"}},
      6);
  return lines;
}

namespace {

struct TDocType {
  const char* Code;
  const char* Name;  // with its trailing blanks: they are stored with it
  TDocumentMaskEnum Mask;
};

// Row order matters: DocTypeLines lists the rows in this order and DocMaskAt indexes them by the
// same position. Position and code differ, as the codes have gaps: "09" stands at position 7 and
// "21" at 13.
const TDocType kDocTypes[] = {
    {"01", "Паспорт гражданина СССР            ", edtR_BB},
    {"02", "Загранпаспорт гражданина СССР ", edt99},
    {"03", "Свидетельство о рождении", edtR_BB},
    {"04", "Удостоверение личности офицера", edtBB},
    {"05", "Справка об освобождении из места лишения свободы ", edtNone2},
    {"06", "Паспорт Минморфлота ", edtBB},
    {"07", "Военный билет (матроса, сержанта, старшины) ", edtBB0},
    {"09", "Дипломатический паспорт гражданина РФ", edt99},
    {"10", "Иностранный паспорт", edtNone1},
    {"11", "Свидетельство о регистрации ходатайства иммигранта о признании его беженцем", edtNone2},
    {"12", "Вид на жительство", edtNone2},
    {"13", "Удостоверение беженца в РФ", edtNone2},
    {"14", "Временное удостоверение личности гражданина РФ", edtNone2},
    {"21", "Паспорт гражданина РФ", edt99_},
    {"22", "Загранпаспорт гражданина РФ", edt99},
    {"26", "Паспорт моряка", edtBB0},
    {"27", "Военный билет офицера запаса", edtBB0},
    {"91", "Иные документы, выдаваемые органами МВД", edtNone2},
};

}  // namespace

const QStringList& DocTypeLines() {
  static const QStringList lines = [] {
    QStringList l;
    // Two characters of code and ten blanks put the name at index 12, where DocNameOf starts to
    // cut. Change the gap and that index together.
    for (const TDocType& t : kDocTypes) l << QString::fromLatin1(t.Code) + QString(10, QLatin1Char(' ')) + QString::fromUtf8(t.Name);
    return l;
  }();
  return lines;
}

TDocumentMaskEnum DocMaskAt(int position) {
  // A position of -1, as when nothing is chosen, or one past the last row gets edtNone1 instead of
  // reading outside the table.
  if (position < 0 || position >= static_cast<int>(std::size(kDocTypes))) return edtNone1;
  return kDocTypes[position].Mask;
}

// The code must match exactly, so "1" does not find "01". The empty result keeps an unknown code
// apart from a listed type whose own mask is edtNone1, such as "10".
std::optional<TDocumentMaskEnum> DocMaskOf(const QString& code) {
  for (const TDocType& t : kDocTypes)
    if (code == QLatin1String(t.Code)) return t.Mask;
  return std::nullopt;
}

QString ShownLine(const QString& line) {
  // A line of exactly 500 characters is shown whole; one of 501 loses its last character to the
  // ellipsis.
  if (line.size() <= kShownChars) return line;
  return line.left(kShownChars) + QChar(0x2026);
}

QString RegionCodeOf(const QString& line) { return line.left(2).remove(QLatin1Char(' ')); }
QString DocCodeOf(const QString& line) { return line.left(2); }
QString DocNameOf(const QString& line) { return line.mid(12, 100); }
// The first trim brings the code to the front; the second drops blanks the cut took in after a
// shorter code: "770 Name" is cut to "770 " and ends as "770".
QString TaxOfficeCodeOf(const QString& line) { return TrimBlanks(TrimBlanks(line).left(4)); }
QString IncomeCodeOf(const QString& line) { return line.left(4); }

}  // namespace reference_lists
