/*
 * Keeps the chosen language in a flag and adds or takes away one Qt translator, loaded on the
 * first call and owned by the application object.
 */
#include "ui/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ui {

namespace {
bool gEnglish = false;
}

bool QtLanguageEnglish() { return gEnglish; }

void SetQtLanguage(bool english) {
  gEnglish = english;
  static QTranslator* russian = nullptr;
  if (!russian) {
    russian = new QTranslator(QCoreApplication::instance());
    // A missing catalogue leaves Qt's texts in English; nothing else changes.
    (void)russian->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  }
  if (english)
    QCoreApplication::removeTranslator(russian);
  else if (!russian->isEmpty())
    QCoreApplication::installTranslator(russian);
  // A QLocale made without arguments takes this default, so Qt's dates and numbers follow the
  // texts.
  QLocale::setDefault(english ? QLocale(QLocale::English, QLocale::UnitedKingdom) : QLocale(QLocale::Russian));
}

}  // namespace ui
