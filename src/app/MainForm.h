#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QImage>
#include <QMainWindow>
#include <QStringList>

#include "model/Date.h"

class QAction;
class QMenu;
class QTimer;
class TDeclClass;
class TFlashButton;
class TFrBase;
class TRecentFiles;
namespace recovery {
class TKeeper;
}

// A file as it lies on disk, to tell that another program changed it.
struct TFileStamp {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  std::int64_t Size = 0;
  std::int64_t ModifiedSeconds = 0;
  std::int64_t ModifiedNanoseconds = 0;
  bool operator==(const TFileStamp&) const = default;
};
// The file's stamp, or none when it cannot be read (missing, for one).
std::optional<TFileStamp> StampOf(const QString& file);

// The three data-entry pages, in the order of the page column.
enum class TPageKind { Taxpayer, Address, Incomes };

// The declaration file named on the command line: with one or two arguments
// the first, unless it is "-p" in any case, when it is the second (empty
// when there is none). Nothing with no argument or more than two.
std::optional<QString> CommandLineFile(const QStringList& arguments);

// Where a finding of the check leads: the page and the box of its field.
struct TFindingTarget {
  TPageKind Page;
  QString Control;   // objectName of the box
  QString Fallback;  // the box to use while Control is disabled, or empty
};
std::optional<TFindingTarget> FindingTarget(const QString& finding);

// The main window: it owns the declaration and the one page shown over it,
// and runs every command of the tool bar and the menu.
class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  // arguments: the command line without the program's name.
  explicit TMainForm(const QStringList& arguments = {}, QWidget* parent = nullptr);
  ~TMainForm() override;

  // Commands; each shows what goes wrong and lets nothing escape.
  void FBCreClick();         // New
  void FBOpeClick();         // Open
  void FBSavClick();         // Save
  void MExitClick();         // Exit
  void MHelpClick();         // Help
  void MAboutClick();        // About
  void FlashButton1Click();  // taxpayer page
  void FlashButton2Click();  // address page
  void FlashButton3Click();  // incomes page
  void FlashButton4Click();  // language
  void FlashButton7Click();  // View
  void FlashButton8Click();  // Print
  void FlashButton9Click();  // Check
  void FlashButton5Click();  // Export

  // The commands of the printed form and of the check, for the buttons above.
  void View();
  void Print();
  void Check();
  void Export();

  // True when the declaration, with the shown page written into it, may save
  // to other bytes than those last created, opened or saved. Cheap enough for
  // every keystroke: the page compares its own boxes, and the declaration is
  // saved to bytes again only after something changed it.
  bool HasUnsavedChanges();
  // The same answer, exact: the declaration with the page is saved to bytes.
  bool HasUnsavedChangesExactly();

  // What Save proposes: the file the declaration came from or went to, in the
  // documents folder when its own folder cannot be written; a new name in the
  // documents folder for a new declaration.
  QString ProposedSaveName() const;
  // Where Export writes: beside the declaration's file when that folder can be
  // written, else the documents folder.
  QString ExportFolder() const;

  // Copies of unsaved work (app/Recovery.h), in folder or the user's state
  // folder: the program starts them, tests start them where they like.
  void StartRecovery(const QString& folder = QString());
  // Offers, one by one, newest first, the copies that programs gone left
  // behind, until one is taken.
  void OfferRecovery();
  recovery::TKeeper* Recovery() const { return FRecovery.get(); }

  TFrBase* Page = nullptr;
  TDeclClass* Decl = nullptr;
  bool LangEnglish = false;
  QString DocFileName;  // name chosen in the last Open or Save dialog
  QString ProgramDir;
  QString CmdFileName;
  // The flag strips of the language button: the United Kingdom's (shown
  // while the interface is Russian) and Russia's.
  QImage a7;
  QImage a8;

  QWidget* Panel2;    // tool bar
  QWidget* Panel1;    // page column
  QWidget* PnlFRCNT;  // page host
  TFlashButton* FBCre;
  TFlashButton* FBOpe;
  TFlashButton* FBSav;
  TFlashButton* FlashButton7;
  TFlashButton* FlashButton8;
  TFlashButton* FlashButton9;
  TFlashButton* FlashButton5;
  TFlashButton* FlashButton4;
  TFlashButton* FlashButton1;
  TFlashButton* FlashButton2;
  TFlashButton* FlashButton3;
  QMenu* N1;
  QMenu* N2;
  QMenu* N3;
  QAction* MNew;
  QAction* MOpen;
  QAction* MSave;
  QAction* MExport;
  QAction* N4;
  QAction* MLang;  // the language button's item
  QAction* N5;
  QAction* MExit;
  QAction* MView;
  QAction* MPrint;
  QAction* MCheck;
  QAction* MHelp;
  QAction* MAbout;
  TRecentFiles* Recent;  // the File menu's last declarations

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void BuildToolBar();
  void BuildPageColumn();
  void BuildMenu();
  void SetTexts();
  void UpdateTitle();
  void WatchPage();
  // The page written into the declaration, the change noted when there was one.
  void StorePage();
  // Called whenever the declaration may have changed, for the cached comparison.
  void NoteDeclChanged();
  // The saved state: the declaration as it is now is what the file holds.
  void NoteSaved(const std::string& bytes, const QString& file);

  // Runs a command's body; what it throws goes to the error box.
  void Guarded(const std::function<void()>& body);
  // The unsaved-changes question before work is discarded; false stops the command.
  bool MayDiscard();
  // The save dialog and the save; false when cancelled or failed.
  bool Save();
  // Replaces the declaration by the file's (or an empty one on failure,
  // after saying why) and shows the taxpayer page over it.
  void LoadFile(const QString& fileName);
  // Open's work after its dialog, for a recent or dropped file too: the
  // unsaved question, then the file loaded.
  void OpenNamed(const QString& fileName);
  void ReplaceDeclaration(TDeclClass* decl, const QString& file);
  void ShowPage(TPageKind kind);
  void FocusFirstBox();
  void SwitchPage(TPageKind kind);
  void GoToFinding(const QString& finding);
  // The Check command's window over the declaration as it stands (totals
  // computed, an overflow told); the finding chosen in it, or empty.
  QString RunCheckWindow(const TDate& today);
  void OverflowMessage();
  // What View and Print do before the form: the page stored, the check when
  // something is missing, the totals. False when the user chose a finding of
  // the check to go to instead.
  bool PrepareForm(const TDate& today, bool printing);
  // The PDF proposed for the form: the declaration's file with ".pdf", or empty.
  QString PdfName() const;
  std::string CurrentBytes();
  // The recovered declaration shown, unsaved, with its file proposed for Save.
  void RestoreRecovered(TDeclClass* decl, const QString& file, const std::optional<TFileStamp>& stamp);

  // Asks before Save replaces a file that changed on disk since it was opened
  // or saved; false when the user says no.
  bool MayReplace(const QString& name);

  std::string FSavedBytes;  // what the declaration saved to when last created, opened or saved
  QString FShownFile;       // the file the declaration came from or went to, or empty
  // The shown file as it was on disk when opened or saved (device, inode,
  // size, modification time), to see another program's change.
  std::optional<TFileStamp> FShownStamp;
  // Changes of the declaration itself counted, and the one last compared.
  std::uint64_t FDeclChanges = 0;
  std::uint64_t FComparedChanges = 0;
  bool FDeclDiffers = false;
  QTimer* FTitleTimer;
  std::unique_ptr<recovery::TKeeper> FRecovery;
};
