#include "app/MainForm.h"

#include <sys/stat.h>

#include <algorithm>
#include <cfenv>
#include <memory>
#include <stdexcept>

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QVBoxLayout>

#include "model/DeclCopy.h"
#include "app/ErrorForm.h"
#include "app/Pictures.h"
#include "app/RecentFiles.h"
#include "app/Recovery.h"
#include "app/RepForm.h"
#include "app/VersForm.h"
#include "app/Zast.h"
#include "calc/DeclCheck.h"
#include "calc/ExportFile.h"
#include "calc/MyRound1.h"
#include "system/Clock.h"
#include "qtsupport/ProgramFiles.h"
#include "qtsupport/Text1251.h"
#include "controls/FlashButton.h"
#include "help/HelpWindow.h"
#include "model/DeclClass.h"
#include "pages/AdrsFrame.h"
#include "pages/DoxodFrame.h"
#include "pages/PrsnInfFrame.h"
#include "storage/FilePath.h"
#include "storage/LoadDeclaration.h"
#include "ui/Dialogs.h"
#include "ui/ErrorBox.h"
#include "ui/Translations.h"
#include "storage/DeclFile.h"

namespace {

const QString kTitle = QStringLiteral("Тавелия");
const QString kFilter = QStringLiteral("4-НДФЛ files (*.nrd)");
const QString kSuffix = QStringLiteral("nrd");
const QString kHelpFile = QStringLiteral("TAVELIHP.chm");
const QString kHelpTopic = QStringLiteral("запускпрограммы.htm");
const QString kHelpTitle = QStringLiteral("Тавелия.4-НДФЛ");

QString Tr(bool english, const char* russian, const char* englishText) {
  return english ? QString::fromUtf8(englishText) : QString::fromUtf8(russian);
}

TFlashButton* NewButton(QWidget* parent, const char* name) {
  auto* b = new TFlashButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

// The tool bar's captions; the buttons are as wide as the widest in either language.
struct TCaption {
  TFlashButton* TMainForm::*Button;
  const char* Russian;
  const char* English;
};
const TCaption kToolCaptions[] = {
    {&TMainForm::FBCre, "Создать", "New"},           {&TMainForm::FBOpe, "Открыть", "Open"},
    {&TMainForm::FBSav, "Сохранить", "Save"},        {&TMainForm::FlashButton7, "Просмотр", "View"},
    {&TMainForm::FlashButton8, "Печать", "Print"},   {&TMainForm::FlashButton9, "Проверить", "Check"},
    {&TMainForm::FlashButton5, "Выгрузка", "Export"}, {&TMainForm::FlashButton4, "Язык", "Language"}};

}  // namespace

std::optional<TFileStamp> StampOf(const QString& file) {
  struct stat st{};
  if (::stat(text1251::FileName(file).c_str(), &st) != 0) return std::nullopt;
  return TFileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                    static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
                    static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

std::optional<QString> CommandLineFile(const QStringList& arguments) {
  if (arguments.size() < 1 || arguments.size() > 2) return std::nullopt;
  // "-P" alone gives an empty string, not nullopt. The constructor tells the two apart: an empty
  // name still goes to LoadFile, while nullopt skips loading and starts with a new declaration.
  if (arguments[0].toLower() == QLatin1String("-p")) return arguments.size() == 2 ? arguments[1] : QString();
  return arguments[0];
}

std::optional<TFindingTarget> FindingTarget(const QString& finding) {
  struct TRow {
    const char* Finding;
    TPageKind Page;
    const char* Control;
    const char* Fallback;
  };
  // The series box is disabled until a document type is chosen; then the
  // type's button is where the user starts.
  static const TRow kRows[] = {
      {"ИНН физического лица должен состоять из 12 символов", TPageKind::Taxpayer, "EdINN", ""},
      {"ИНН введен с ошибкой", TPageKind::Taxpayer, "EdINN", ""},
      {"Фамилия", TPageKind::Taxpayer, "EdFam", ""},
      {"Имя", TPageKind::Taxpayer, "EdIm", ""},
      {"Серия и(или) Номер документа", TPageKind::Taxpayer, "EdSD", "BtVD"},
      {"Дата рождения введена с ошибкой", TPageKind::Taxpayer, "Edit1", ""},
      {"Дата выдачи документа введена с ошибкой", TPageKind::Taxpayer, "Edit2", ""},
      {"Ваш возраст не реален!", TPageKind::Taxpayer, "Edit1", ""},
      {"Документ не может быть выдан в БУДУЩЕМ!", TPageKind::Taxpayer, "Edit2", ""},
      {"Документ не может быть выдан ДО рождения", TPageKind::Taxpayer, "Edit2", ""},
      {"Адрес зарубежом", TPageKind::Address, "EdZagrAdrs", ""},
      {"Почтовый индекс введен неверно", TPageKind::Address, "EdPostInd", ""},
      {"Код и Тип документа", TPageKind::Taxpayer, "BtVD", ""},
      {"Не до конца введены серия и номер документа", TPageKind::Taxpayer, "EdSD", "BtVD"},
  };
  // The whole text has to match, letter for letter. A finding with other wording, or with anything
  // added to it, gives nullopt, and GoToFinding then leaves the page and the focus as they are. A
  // reworded message of the check therefore needs its row changed too.
  for (const TRow& row : kRows)
    if (finding == QString::fromUtf8(row.Finding))
      return TFindingTarget{row.Page, QString::fromLatin1(row.Control), QString::fromLatin1(row.Fallback)};
  return std::nullopt;
}

TMainForm::TMainForm(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), FTitleTimer(new QTimer(this)) {
  setObjectName(QStringLiteral("MainForm"));
  resize(698, 473);
  setMinimumSize(637, 473);
  // Centred now, so that a message of the command-line load stands where
  // the window will appear.
  CentreOnScreen(*this);
  // Or where the user left it last time.
  app_settings::RestoreWindowPlace(*this);

  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("MainClient"));
  auto* rows = new QVBoxLayout(central);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  Panel2 = new QWidget(central);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  rows->addWidget(Panel2);
  auto* underToolBar = new QFrame(central);
  underToolBar->setFrameShape(QFrame::HLine);
  underToolBar->setFrameShadow(QFrame::Sunken);
  rows->addWidget(underToolBar);
  auto* lower = new QHBoxLayout;
  lower->setContentsMargins(0, 0, 0, 0);
  lower->setSpacing(0);
  PnlFRCNT = new QWidget(central);
  PnlFRCNT->setObjectName(QStringLiteral("PnlFRCNT"));
  auto* host = new QVBoxLayout(PnlFRCNT);
  host->setContentsMargins(0, 0, 0, 0);
  Panel1 = new QWidget(central);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  lower->addWidget(PnlFRCNT, 1);
  auto* besideColumn = new QFrame(central);
  besideColumn->setFrameShape(QFrame::VLine);
  besideColumn->setFrameShadow(QFrame::Sunken);
  lower->addWidget(besideColumn);
  lower->addWidget(Panel1);
  rows->addLayout(lower, 1);
  setCentralWidget(central);

  BuildToolBar();
  BuildPageColumn();
  BuildMenu();
  OpenDroppedDeclarations(*this, [this](const QString& file) { Guarded([&] { OpenNamed(file); }); });

  FTitleTimer->setSingleShot(true);
  FTitleTimer->setInterval(0);
  connect(FTitleTimer, &QTimer::timeout, this, &TMainForm::UpdateTitle);

  // What the rest of the program takes for granted: "." separators and the
  // "dd.mm.yyyy" date are core's own; the rounding mode is set here.
  std::fesetround(FE_TONEAREST);
  ProgramDir = program_files::ProgramDir() + QLatin1Char('/');
  LangEnglish = false;
  ui::SetQtLanguage(false);
  SetTexts();
  // Until the first switch the item shows its first caption.
  MNew->setText(QStringLiteral("&Создать"));
  FlashButton4->SetGlyph(a7);

  Guarded([&] {
    if (const std::optional<QString> file = CommandLineFile(arguments)) {
      CmdFileName = *file;
      DocFileName = CmdFileName;
      LoadFile(CmdFileName);
    } else {
      ReplaceDeclaration(new TDeclClass, QString());
      ShowPage(TPageKind::Taxpayer);
    }
  });
  // Whatever happened above, the window has a declaration and a page.
  if (!Decl) ReplaceDeclaration(new TDeclClass, QString());
  if (!Page) ShowPage(TPageKind::Taxpayer);
  UpdateTitle();
}

TMainForm::~TMainForm() {
  FRecovery.reset();
  delete Page;
  Page = nullptr;
  delete Decl;
  Decl = nullptr;
}

void TMainForm::BuildToolBar() {
  Panel2->setFixedHeight(55);
  auto* layout = new QHBoxLayout(Panel2);
  layout->setContentsMargins(2, 1, 2, 2);
  layout->setSpacing(1);
  const qreal ratio = FlashPictureRatio();
  using pictures::TToolPicture;
  auto add = [&](TFlashButton*& button, const char* name, TToolPicture picture, void (TMainForm::*click)()) {
    button = NewButton(Panel2, name);
    button->SetLayout(blGlyphTop);
    button->SetSpacing(2);
    button->SetGlyph(pictures::ToolStrip(picture, ratio));
    button->setFixedHeight(52);
    connect(button, &QAbstractButton::clicked, this, click);
    layout->addWidget(button);
  };
  add(FBCre, "FBCre", TToolPicture::New, &TMainForm::FBCreClick);
  add(FBOpe, "FBOpe", TToolPicture::Open, &TMainForm::FBOpeClick);
  add(FBSav, "FBSav", TToolPicture::Save, &TMainForm::FBSavClick);
  add(FlashButton7, "FlashButton7", TToolPicture::View, &TMainForm::FlashButton7Click);
  add(FlashButton8, "FlashButton8", TToolPicture::Print, &TMainForm::FlashButton8Click);
  add(FlashButton9, "FlashButton9", TToolPicture::Check, &TMainForm::FlashButton9Click);
  add(FlashButton5, "FlashButton5", TToolPicture::Export, &TMainForm::FlashButton5Click);
  add(FlashButton4, "FlashButton4", TToolPicture::FlagUnitedKingdom, &TMainForm::FlashButton4Click);
  layout->addStretch(1);
  // One width for every button in both languages, so that nothing moves from
  // under the pointer when the language changes.
  int width = 70;
  for (const TCaption& c : kToolCaptions) {
    TFlashButton* button = this->*c.Button;
    for (const char* text : {c.Russian, c.English}) {
      button->setText(QString::fromUtf8(text));
      width = std::max(width, button->sizeHint().width());
    }
  }
  for (const TCaption& c : kToolCaptions) (this->*c.Button)->setFixedWidth(width);
  a7 = pictures::ToolStrip(TToolPicture::FlagUnitedKingdom, ratio);
  a8 = pictures::ToolStrip(TToolPicture::FlagRussia, ratio);
}

void TMainForm::BuildPageColumn() {
  Panel1->setFixedWidth(43);
  auto* layout = new QVBoxLayout(Panel1);
  layout->setContentsMargins(2, 2, 1, 2);
  layout->setSpacing(2);
  const qreal ratio = FlashPictureRatio();
  using pictures::TPagePicture;
  auto add = [&](TFlashButton*& button, const char* name, int height, TPagePicture picture, const char* label,
                 void (TMainForm::*click)()) {
    button = NewButton(Panel1, name);
    button->SetGlyph(pictures::PageStrip(picture, ratio));
    button->setFixedSize(40, height);
    // The page buttons have no caption; the hint and the name say which page.
    button->setToolTip(QString::fromUtf8(label));
    button->setAccessibleName(QString::fromUtf8(label));
    connect(button, &QAbstractButton::clicked, this, click);
    layout->addWidget(button);
  };
  add(FlashButton1, "FlashButton1", 40, TPagePicture::Taxpayer, "Сведения о налогоплательщике",
      &TMainForm::FlashButton1Click);
  add(FlashButton2, "FlashButton2", 39, TPagePicture::Address, "Адрес и телефоны", &TMainForm::FlashButton2Click);
  add(FlashButton3, "FlashButton3", 38, TPagePicture::Incomes, "Доходы", &TMainForm::FlashButton3Click);
  layout->addStretch(1);

  // Keys for the page column: same rule as its buttons.
  const std::pair<TFlashButton*, Qt::Key> keys[] = {
      {FlashButton1, Qt::Key_1}, {FlashButton2, Qt::Key_2}, {FlashButton3, Qt::Key_3}};
  for (const auto& [button, key] : keys) {
    auto* action = new QAction(this);
    action->setObjectName(button->objectName() + QStringLiteral("Key"));
    action->setShortcut(QKeySequence(Qt::CTRL | key));
    action->setShortcutContext(Qt::WindowShortcut);
    // Going through click() rather than calling the slot means that a disabled button ignores its
    // key as well.
    connect(action, &QAction::triggered, button, &QAbstractButton::click);
    // These actions stand in no menu, so adding them to the window is what makes their shortcuts
    // work.
    addAction(action);
  }
}

void TMainForm::BuildMenu() {
  auto item = [&](QMenu* menu, const char* name) {
    QAction* a = menu->addAction(QString());
    a->setObjectName(QString::fromLatin1(name));
    return a;
  };
  N1 = menuBar()->addMenu(QString());
  N1->setObjectName(QStringLiteral("N1"));
  MNew = item(N1, "MNew");
  MOpen = item(N1, "MOpen");
  MSave = item(N1, "MSave");
  MExport = item(N1, "MExport");
  N4 = N1->addSeparator();
  N4->setObjectName(QStringLiteral("N4"));
  // The language has its item too, so that its key is shown with the others.
  MLang = item(N1, "MLang");
  N5 = N1->addSeparator();
  N5->setObjectName(QStringLiteral("N5"));
  MExit = item(N1, "MExit");
  Recent = new TRecentFiles(N1, MExit, [this](const QString& file) { Guarded([&] { OpenNamed(file); }); }, this);
  N2 = menuBar()->addMenu(QString());
  N2->setObjectName(QStringLiteral("N2"));
  MView = item(N2, "MView");
  MPrint = item(N2, "MPrint");
  MCheck = item(N2, "MCheck");
  N3 = menuBar()->addMenu(QString());
  N3->setObjectName(QStringLiteral("N3"));
  MHelp = item(N3, "MHelp");
  MAbout = item(N3, "MAbout");

  MNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  MOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  MSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  // Not Ctrl+E: on X11 desktops a box keeps it (end of line), as it keeps Ctrl+K.
  MExport->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
  MLang->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  MView->setShortcut(QKeySequence(Qt::Key_F5));
  MPrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  MCheck->setShortcut(QKeySequence(Qt::Key_F9));
  MHelp->setShortcut(QKeySequence(Qt::Key_F1));

  // F10 opens the menu bar at its first menu, as Alt does.
  auto* menuKey = new QAction(this);
  menuKey->setObjectName(QStringLiteral("MenuBarKey"));
  menuKey->setShortcut(QKeySequence(Qt::Key_F10));
  menuKey->setShortcutContext(Qt::WindowShortcut);
  connect(menuKey, &QAction::triggered, this, [this] { menuBar()->setActiveAction(N1->menuAction()); });
  addAction(menuKey);

  // An item that mirrors a button clicks it, so both behave alike.
  const std::pair<QAction*, TFlashButton*> mirrors[] = {
      {MNew, FBCre},         {MOpen, FBOpe},         {MSave, FBSav},         {MExport, FlashButton5},
      {MLang, FlashButton4}, {MView, FlashButton7}, {MPrint, FlashButton8}, {MCheck, FlashButton9}};
  for (const auto& [action, button] : mirrors) connect(action, &QAction::triggered, button, &QAbstractButton::click);
  connect(MExit, &QAction::triggered, this, &TMainForm::MExitClick);
  connect(MHelp, &QAction::triggered, this, &TMainForm::MHelpClick);
  connect(MAbout, &QAction::triggered, this, &TMainForm::MAboutClick);
}

void TMainForm::SetTexts() {
  const bool en = LangEnglish;
  for (const TCaption& c : kToolCaptions) {
    TFlashButton* button = this->*c.Button;
    const QString text = Tr(en, c.Russian, c.English);
    button->setText(text);
    button->setAccessibleName(text);
  }
  // "&" marks the letter that opens a menu with Alt and chooses an item in an open menu.
  N1->setTitle(Tr(en, "&Файл", "&File"));
  MNew->setText(Tr(en, "&Новый", "&New"));
  MOpen->setText(Tr(en, "&Открыть", "&Open"));
  MSave->setText(Tr(en, "Со&хранить", "&Save"));
  MExport->setText(Tr(en, "&Выгрузка", "&Export"));
  MLang->setText(Tr(en, "&Язык", "&Language"));
  MExit->setText(Tr(en, "В&ыход", "E&xit"));
  N2->setTitle(Tr(en, "&Декларация", "&Declaration"));
  MView->setText(Tr(en, "&Просмотр", "&View"));
  MPrint->setText(Tr(en, "Пе&чать", "&Print"));
  MCheck->setText(Tr(en, "Про&верить", "&Check"));
  N3->setTitle(Tr(en, "&Помощь", "&Help"));
  MHelp->setText(Tr(en, "&Справка", "4-NDFL &Help"));
  MAbout->setText(Tr(en, "&О программе", "&About"));
  Recent->SetLanguage(en);
  UpdateTitle();
}

void TMainForm::UpdateTitle() {
  QString title = Tr(LangEnglish, "Тавелия. 4-НДФЛ", "Tavelia. 4-NDFL");
  if (!FShownFile.isEmpty()) title += QStringLiteral(" — ") + text1251::Readable(QFileInfo(FShownFile).fileName());
  setWindowTitle(title + QStringLiteral("[*]"));
  setWindowModified(Decl && HasUnsavedChanges());
  // The copy of unsaved work follows the mark.
  if (FRecovery) FRecovery->Changed(isWindowModified());
}

// Any change in the page's boxes, choices and lists may change what a save
// would hold; the title's mark follows it once the event is handled.
void TMainForm::WatchPage() {
  if (!Page) return;
  auto later = [this] { FTitleTimer->start(); };
  connect(Page, &TFrBase::DeclChanged, this, [this] {
    NoteDeclChanged();
    FTitleTimer->start();
  });
  for (QLineEdit* e : Page->findChildren<QLineEdit*>()) connect(e, &QLineEdit::textChanged, this, later);
  for (QAbstractButton* b : Page->findChildren<QAbstractButton*>()) connect(b, &QAbstractButton::toggled, this, later);
  for (QComboBox* c : Page->findChildren<QComboBox*>())
    connect(c, &QComboBox::currentIndexChanged, this, later);
}

void TMainForm::Guarded(const std::function<void()>& body) {
  try {
    body();
  } catch (const std::exception& e) {
    ShowErrorBox(this, e);
  } catch (...) {
    ShowErrorBox(this, std::runtime_error("Непредвиденная ошибка."));
  }
  // Whatever the command did, the title's mark follows it.
  FTitleTimer->start();
}

std::string TMainForm::CurrentBytes() {
  // The page writes into a copy; the declaration itself stays as it is.
  std::unique_ptr<TDeclClass> copy = CopyDeclaration(*Decl);
  struct TRestore {
    TDeclClass*& Field;
    TDeclClass* Real;
    ~TRestore() { Field = Real; }
  } restore{Decl, Decl};
  Decl = copy.get();
  if (Page) Page->StoreToDecl();
  return SaveDeclarationToBytes(*Decl);
}

void TMainForm::StorePage() {
  if (!Page) return;
  if (Page->HasEdits()) NoteDeclChanged();
  Page->StoreToDecl();
}

void TMainForm::NoteDeclChanged() { ++FDeclChanges; }

void TMainForm::NoteSaved(const std::string& bytes, const QString& file) {
  FSavedBytes = bytes;
  FShownFile = file;
  FShownStamp = file.isEmpty() ? std::nullopt : StampOf(file);
  FComparedChanges = FDeclChanges;
  FDeclDiffers = false;
}

bool TMainForm::HasUnsavedChanges() {
  if (Page && Page->HasEdits()) return true;
  if (FComparedChanges != FDeclChanges) {
    try {
      FDeclDiffers = SaveDeclarationToBytes(*Decl) != FSavedBytes;
    } catch (const std::exception&) {
      // What cannot be saved as it stands is not saved either.
      FDeclDiffers = true;
    }
    FComparedChanges = FDeclChanges;
  }
  return FDeclDiffers;
}

bool TMainForm::HasUnsavedChangesExactly() {
  if (!HasUnsavedChanges()) return false;
  // A value typed and then taken back after the page was stored looks like a
  // change to the quick test; the bytes tell.
  try {
    return CurrentBytes() != FSavedBytes;
  } catch (const std::exception&) {
    return true;
  }
}

bool TMainForm::MayDiscard() {
  if (!HasUnsavedChangesExactly()) return true;
  const auto answer = dialogs::Message(
      this, QMessageBox::Question, kTitle,
      Tr(LangEnglish, "Сохранить изменения в декларации?", "Save the changes to the declaration?"),
      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
  if (answer == QMessageBox::Yes) return Save();
  return answer == QMessageBox::No;
}

QString TMainForm::ProposedSaveName() const {
  const QDir documents(program_files::DocumentsDir());
  if (!FShownFile.isEmpty()) {
    const QFileInfo file(FShownFile);
    if (program_files::FolderWritable(file.absolutePath())) return file.absoluteFilePath();
    // The installed example, say: a copy goes where the user keeps documents.
    return documents.filePath(file.fileName());
  }
  // A new declaration never proposes a file that is there already.
  const QString stem = Tr(LangEnglish, "Декларация", "Declaration");
  QString name = documents.filePath(stem + QStringLiteral(".nrd"));
  for (int n = 2; QFileInfo::exists(name) && n < 10000; ++n)
    name = documents.filePath(QStringLiteral("%1 %2.nrd").arg(stem).arg(n));
  return name;
}

QString TMainForm::ExportFolder() const {
  if (!FShownFile.isEmpty()) {
    const QString folder = QFileInfo(FShownFile).absolutePath();
    if (program_files::FolderWritable(folder)) return folder;
  }
  return program_files::DocumentsDir();
}

bool TMainForm::MayReplace(const QString& name) {
  if (FShownFile.isEmpty() || !FShownStamp) return true;
  const std::optional<TFileStamp> now = StampOf(name);
  if (!now) return true;  // nothing there to replace
  const bool same = QFileInfo(name).absoluteFilePath() == QFileInfo(FShownFile).absoluteFilePath() ||
                    (now->Device == FShownStamp->Device && now->Inode == FShownStamp->Inode);
  if (!same || *now == *FShownStamp) return true;
  const QString file = QFileInfo(name).fileName();
  const QString question =
      LangEnglish ? QStringLiteral("The file “%1” was changed by another program after it was opened. Replace it?")
                  : QStringLiteral("Файл «%1» изменён другой программой после открытия. Заменить его?");
  return dialogs::Message(this, QMessageBox::Warning, kTitle, question.arg(file), QMessageBox::Yes | QMessageBox::No,
                          QMessageBox::No) == QMessageBox::Yes;
}

bool TMainForm::Save() {
  dialogs::TFileDialogOptions options;
  options.Title = Tr(LangEnglish, "Сохранить декларацию", "Save declaration");
  const QFileInfo proposed(ProposedSaveName());
  options.Folder = proposed.absolutePath();
  options.Name = proposed.fileName();
  options.Filter = kFilter;
  options.DefaultSuffix = kSuffix;
  const QString name = dialogs::SaveFileName(this, options);
  if (name.isEmpty()) return false;
  if (!MayReplace(name)) return false;
  try {
    StorePage();
    DocFileName = name;
    NoteSaved(SaveDeclaration(*Decl, text1251::FileName(name)), name);
    Recent->Add(name);
  } catch (const std::exception& e) {
    UpdateTitle();
    ShowErrorBox(this, e);
    return false;
  }
  UpdateTitle();
  return true;
}

void TMainForm::LoadFile(const QString& fileName) {
  auto decl = std::make_unique<TDeclClass>();
  const TLoadResult result = LoadDeclaration(*decl, text1251::FileName(fileName));
  QString shown = fileName;
  if (result.Ok()) {
    Recent->Add(fileName);
  } else {
    switch (result.Failure) {
      case TLoadFailure::NotFound:
        Recent->Remove(fileName);
        dialogs::Error(this, QStringLiteral("Файл декларации не найден: %1")
                                 .arg(text1251::Readable(QDir::toNativeSeparators(fileName))));
        break;
      default:
        // The fixed messages of a damaged file and of missing resources, or
        // the error's own words: the same box either way.
        dialogs::Error(this, text1251::ShownFileName(result.Message));
        break;
    }
    // Part of a file is not a declaration to go on with.
    decl = std::make_unique<TDeclClass>();
    shown.clear();
  }
  ReplaceDeclaration(decl.release(), shown);
  ShowPage(TPageKind::Taxpayer);
}

void TMainForm::ReplaceDeclaration(TDeclClass* decl, const QString& file) {
  // The page goes first, unstored: it must never outlive the declaration it shows.
  delete Page;
  Page = nullptr;
  delete Decl;
  Decl = decl;
  std::string bytes;
  bool savable = true;
  try {
    bytes = SaveDeclarationToBytes(*Decl);
  } catch (const std::exception&) {
    savable = false;
  }
  NoteSaved(bytes, file);
  // What cannot be saved as it stands counts as not saved, as any comparison would say.
  if (!savable) FDeclDiffers = true;
}

void TMainForm::ShowPage(TPageKind kind) {
  TFrBase* page = nullptr;
  switch (kind) {
    case TPageKind::Taxpayer:
      page = new TFrPrsnInf(PnlFRCNT, &Decl, LangEnglish);
      break;
    case TPageKind::Address:
      page = new TFrAdrs(PnlFRCNT, &Decl, LangEnglish);
      break;
    case TPageKind::Incomes:
      page = new TFrDoxod(PnlFRCNT, &Decl, LangEnglish);
      break;
  }
  Page = page;
  PnlFRCNT->layout()->addWidget(page);
  page->show();
  // The focus that went with the old page comes back at the new page's first box.
  if (!focusWidget()) FocusFirstBox();
  WatchPage();
  UpdateTitle();
}

void TMainForm::FocusFirstBox() {
  // The page's Tab order starts at the first box after the page in the chain.
  for (QWidget* w = Page->nextInFocusChain(); w && w != Page; w = w->nextInFocusChain()) {
    if (!Page->isAncestorOf(w)) continue;
    if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(Page)) {
      w->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
}

void TMainForm::SwitchPage(TPageKind kind) {
  const bool same = (kind == TPageKind::Taxpayer && dynamic_cast<TFrPrsnInf*>(Page)) ||
                    (kind == TPageKind::Address && dynamic_cast<TFrAdrs*>(Page)) ||
                    (kind == TPageKind::Incomes && dynamic_cast<TFrDoxod*>(Page));
  if (same) return;
  StorePage();
  delete Page;
  Page = nullptr;
  ShowPage(kind);
}

void TMainForm::GoToFinding(const QString& finding) {
  const std::optional<TFindingTarget> target = FindingTarget(finding);
  if (!target) return;
  SwitchPage(target->Page);
  // The lookup is by objectName, so the control names in the FindingTarget table must equal the
  // names the page gives its widgets.
  QWidget* box = Page->findChild<QWidget*>(target->Control);
  if ((!box || !box->isEnabled()) && !target->Fallback.isEmpty()) box = Page->findChild<QWidget*>(target->Fallback);
  // When neither box can take the focus, the user still ends up on the right page.
  if (box && box->isEnabled()) box->setFocus(Qt::OtherFocusReason);
}

// ---- commands ---------------------------------------------------------------

void TMainForm::FBCreClick() {
  Guarded([&] {
    if (!MayDiscard()) return;
    ReplaceDeclaration(new TDeclClass, QString());
    ShowPage(TPageKind::Taxpayer);
  });
}

void TMainForm::FBOpeClick() {
  Guarded([&] {
    if (!MayDiscard()) return;
    dialogs::TFileDialogOptions options;
    options.Title = Tr(LangEnglish, "Открыть декларацию", "Open declaration");
    options.Folder =
        DocFileName.isEmpty() ? program_files::DocumentsDir() : QFileInfo(DocFileName).absolutePath();
    options.Filter = kFilter;
    options.DefaultSuffix = kSuffix;
    const QString name = dialogs::OpenFileName(this, options);
    if (name.isEmpty()) return;
    DocFileName = name;
    LoadFile(name);
  });
}

void TMainForm::OpenNamed(const QString& fileName) {
  if (!MayDiscard()) return;
  DocFileName = fileName;
  LoadFile(fileName);
}

void TMainForm::FBSavClick() {
  Guarded([&] { Save(); });
}

void TMainForm::MExitClick() {
  // close() leads to closeEvent, so Exit asks about unsaved changes in the same way as the
  // window's own close button.
  Guarded([&] { close(); });
}

void TMainForm::closeEvent(QCloseEvent* event) {
  bool close = true;
  Guarded([&] { close = MayDiscard(); });
  if (!close) {
    event->ignore();
    return;
  }
  app_settings::SaveWindowPlace(*this);
  // The help window goes with the main window: the program ends with it.
  if (help::THelpWindow* helpWindow = help::CurrentHelpWindow()) helpWindow->close();
  // Saved, or the user chose to discard it: no copy to offer next time.
  FRecovery.reset();
  event->accept();
}

void TMainForm::MHelpClick() {
  Guarded([&] {
    const QString file = program_files::DataFile(kHelpFile);
    if (!QFileInfo::exists(file)) {
      dialogs::Message(this, QMessageBox::Critical, kHelpTitle, QStringLiteral("Не найден файл справки TAVELIHP.chm"),
                       QMessageBox::Ok, QMessageBox::NoButton, dialogs::TButtons::Russian);
      return;
    }
    if (!help::ShowHelp(this, file, kHelpTopic))
      dialogs::Message(this, QMessageBox::Critical, kHelpTitle,
                       QStringLiteral("Не удается открыть файл справки %1: он поврежден или недоступен для чтения.")
                           .arg(QDir::toNativeSeparators(file)),
                       QMessageBox::Ok, QMessageBox::NoButton, dialogs::TButtons::Russian);
  });
}

void TMainForm::MAboutClick() {
  Guarded([&] {
    TVersFrm about(this);
    dialogs::RunModal(about);
  });
}

void TMainForm::FlashButton1Click() {
  Guarded([&] { SwitchPage(TPageKind::Taxpayer); });
}

void TMainForm::FlashButton2Click() {
  Guarded([&] { SwitchPage(TPageKind::Address); });
}

void TMainForm::FlashButton3Click() {
  Guarded([&] { SwitchPage(TPageKind::Incomes); });
}

void TMainForm::FlashButton4Click() {
  Guarded([&] {
    // Flipped first, because the glyph choice and SetTexts below read the new value. The shown
    // page is told to switch rather than rebuilt, so nothing has to be stored first.
    LangEnglish = !LangEnglish;
    FlashButton4->SetGlyph(LangEnglish ? a8 : a7);
    ui::SetQtLanguage(LangEnglish);
    SetTexts();
    Page->SwitchLanguage();
  });
}

// The commands over the form and the check work on the declaration itself:
// whatever they leave in it is compared again afterwards, once.
void TMainForm::FlashButton7Click() {
  Guarded([&] {
    NoteDeclChanged();
    View();
  });
}

void TMainForm::FlashButton8Click() {
  Guarded([&] {
    NoteDeclChanged();
    Print();
  });
}

void TMainForm::FlashButton9Click() {
  Guarded([&] {
    NoteDeclChanged();
    Check();
  });
}

void TMainForm::FlashButton5Click() {
  Guarded([&] {
    NoteDeclChanged();
    Export();
  });
}

QString TMainForm::RunCheckWindow(const TDate& today) {
  // Works on Decl alone, so callers store the page beforehand. A possible overflow is told after
  // the check window has closed.
  const TCheckCommandResult result = RunCheckCommand(*Decl, today);
  TErrForm form(this);
  QStringList lines;
  for (const std::string& line : result.Check.Lines) lines << QString::fromUtf8(line);
  form.SetLines(lines);
  dialogs::RunModal(form);
  if (result.Overflow) OverflowMessage();
  // Only a positive ChosenLine counts as a choice. The empty string returned otherwise tells
  // callers that there is nowhere to go.
  return form.ChosenLine() > 0 ? form.ChosenText() : QString();
}

void TMainForm::OverflowMessage() {
  dialogs::Message(this, QMessageBox::Warning, kTitle, QString::fromUtf8(kOverflowMessage), QMessageBox::Ok,
                   QMessageBox::NoButton, dialogs::TButtons::Russian);
}

bool TMainForm::PrepareForm(const TDate& today, bool printing) {
  StorePage();
  if (NeedsCheck(*Decl, today)) {
    // The check window computes the totals and tells of an overflow itself.
    const QString finding = RunCheckWindow(today);
    if (finding.isEmpty()) return true;
    // A finding chosen in the window is where the user wants to go instead.
    GoToFinding(finding);
    return false;
  }
  if (printing) Decl->CheckPassed = true;
  if (!ComputeTotals(*Decl)) OverflowMessage();
  return true;
}

QString TMainForm::PdfName() const {
  if (FShownFile.isEmpty()) return QString();
  const QFileInfo file(FShownFile);
  // completeBaseName drops only the last suffix: "/docs/ivan.2003.nrd" gives
  // "/docs/ivan.2003.pdf".
  return file.absoluteDir().filePath(file.completeBaseName() + QStringLiteral(".pdf"));
}

void TMainForm::View() {
  // Read once, so the check and the form use the same date even when midnight passes between them.
  const TDate today = clock_source::Today();
  if (!PrepareForm(today, false)) return;
  // Whatever the check found, the form is shown, and the main window comes
  // back however the report window ends.
  struct TRestore {
    TMainForm& Window;
    // The form is declared later and so destroyed earlier; RepForm is cleared and the window shown
    // after that, also when the form's constructor or RunModal throws.
    ~TRestore() {
      RepForm = nullptr;
      Window.show();
    }
  } restore{*this};
  hide();
  TRepForm form(this, &Decl, LangEnglish, today);
  form.SetPdfName(PdfName());
  RepForm = &form;
  dialogs::RunModal(form);
}

void TMainForm::Print() {
  const TDate today = clock_source::Today();
  // PrepareForm has to stand on the left, because it runs the check or sets CheckPassed, which the
  // right side then reads.
  if (!PrepareForm(today, true) || !Decl->CheckPassed) return;
  struct TRestore {
    ~TRestore() { RepForm = nullptr; }
  } restore;
  TRepForm form(this, &Decl, LangEnglish, today);
  form.SetPdfName(PdfName());
  RepForm = &form;
  form.PrintAll();
}

void TMainForm::Check() {
  StorePage();
  const QString finding = RunCheckWindow(clock_source::Today());
  if (!finding.isEmpty()) GoToFinding(finding);
}

void TMainForm::Export() {
  StorePage();
  Check();
  if (!Decl->CheckPassed) return;
  const QString folder = ExportFolder();
  // The export file's name comes from the INN: it may be the open declaration's own file.
  const QString target = QDir(folder).filePath(text1251::FromFileName(ExportFileName(*Decl)));
  if (!FShownFile.isEmpty() && IsSameFile(text1251::FileName(FShownFile), text1251::FileName(target))) {
    dialogs::Error(this, QStringLiteral("Файл выгрузки %1 — это файл самой декларации; выгрузка не записана.")
                             .arg(QDir::toNativeSeparators(target)));
    return;
  }
  // A failed write names the file and the reason; the error box shows it.
  const std::string path = WriteExportFile(*Decl, text1251::FileName(folder), clock_source::Now());
  dialogs::Message(this, QMessageBox::Information, kTitle,
                   QStringLiteral("Результат находится в файле: ") + text1251::ShownFileName(path), QMessageBox::Ok,
                   QMessageBox::NoButton, dialogs::TButtons::Russian);
}
