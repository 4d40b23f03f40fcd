#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The main window arrives with the application build; until then say so.
  QMessageBox::information(nullptr, QStringLiteral("Тавелия"),
                           QStringLiteral("Главное окно программы ещё не готово."));
  return 0;
}
