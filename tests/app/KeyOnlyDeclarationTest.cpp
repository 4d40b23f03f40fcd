// A whole declaration entered with the keyboard alone: every key goes to the
// widget that has the focus, as a person's keys do, and the dialogs are
// driven by keys in their own windows. The saved file must dump as expected.
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include "AppTestSupport.h"

namespace apptest {
namespace {

QWidget* Focus() { return QApplication::focusWidget(); }

std::string FocusName() { return Focus() ? Focus()->objectName().toStdString() : std::string("(none)"); }

void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* to = Focus();
  ASSERT_NE(to, nullptr) << "no widget has the focus";
  QTest::keyClick(to, key, modifiers);
}

void Tab(int times = 1) {
  for (int i = 0; i < times; ++i) Key(Qt::Key_Tab);
}

// Each character as a key of a keyboard that has it.
void Type(const QString& text) {
  for (const QChar c : text) {
    QWidget* to = Focus();
    ASSERT_NE(to, nullptr) << "no widget has the focus";
    if (c.unicode() < 0x80) {
      QTest::keyClick(to, char(c.unicode()));
      continue;
    }
    const auto key = Qt::Key(c.toUpper().unicode());
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(to, &press);
    QApplication::sendEvent(to, &release);
  }
}

// Empties the focused box from its end, one Backspace a character.
void Clear() {
  auto* box = qobject_cast<QLineEdit*>(Focus());
  ASSERT_NE(box, nullptr) << FocusName();
  Key(Qt::Key_End);
  for (qsizetype n = box->text().size(); n > 0; --n) Key(Qt::Key_Backspace);
  EXPECT_EQ(box->text(), QString()) << FocusName();
}

#define AT(name) ASSERT_EQ(FocusName(), name)

// Runs a modal dialog as a window of its own, lets the keys drive it, and
// gives the window it came from back the focus, as the desktop does.
int Drive(QDialog& dialog, const std::function<void()>& keys) {
  QWidget* before = QApplication::activeWindow();
  dialog.show();
  dialog.activateWindow();
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }));
  keys();
  EXPECT_FALSE(dialog.isVisible()) << "the keys did not close " << dialog.metaObject()->className();
  if (dialog.isVisible()) dialog.reject();
  if (before) {
    before->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == before; }));
  }
  return dialog.result();
}

class KeyOnly : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    for (const char* name : {"Sourse2.r5r", "Sourse3.r5r"})
      ASSERT_TRUE(QFile::copy(QStringLiteral(TAVELIA_DATA "/") + name, Path(QStringLiteral("data/")) + name));
  }

  // A pick list: typing a code finds its line, Enter takes it.
  void PickByCode(TScript& script, const char* listName, const QString& code) {
    script.OnOther([listName, code](QDialog& d) {
      return Drive(d, [&] {
        EXPECT_EQ(FocusName(), listName);
        Type(code);
        Key(Qt::Key_Return);
      });
    });
  }

  struct TIncome {
    QString Source, Code, Rate, Amount, Tax, Taxable;
  };

  // The add dialog of an income, filled from the keyboard; its code comes from the list.
  void AddIncome(TScript& script, const TIncome& income) {
    script.OnOther([income](QDialog& d) {
      return Drive(d, [&] {
        AT("EdSourse");
        Type(income.Source);
        Tab();
        AT("CodIncBt");
        Key(Qt::Key_Space);
        AT("CodIncBt");
        if (!income.Rate.isEmpty()) {
          Tab();
          AT("EdTaxRate");
          Type(income.Rate);
        }
        Tab();
        AT("EdIncome");
        Type(income.Amount);
        Tab();
        AT("EdTaxDisc");
        Type(income.Tax);
        Tab();
        AT("edObl");
        Type(income.Taxable);
        Key(Qt::Key_Return);
      });
    });
    PickByCode(script, "ListView1", income.Code);
  }
};

const char* const kExpected = R"({
  "AddressKind": 1, "AdvanceTax": "2500", "ExpectedIncome": "300000", "ExpenseDocSheets": "3",
  "InspectionCode": "7707", "Sex": 1, "SubmitWay": 1,
  "Incomes30": [
    {"Amount": "150000", "Code": 2000, "Rate": "30", "SourceName": "ООО Восток", "TaxWithheld": "45000",
     "TaxableAmount": "150000"},
    {"Amount": "25000.25", "Code": 2010, "Rate": "30", "SourceName": "ЗАО Запад", "TaxWithheld": "6000",
     "TaxableAmount": "25000.25"}
  ],
  "IncomesSpecial": [
    {"Amount": "40000", "Code": 1010, "Rate": "15", "SourceName": "Фонд Альпы", "TaxWithheld": "6000",
     "TaxableAmount": "40000"},
    {"Amount": "12000.5", "Code": 1011, "Rate": "10", "SourceName": "Банк Дунай", "TaxWithheld": "1200",
     "TaxableAmount": "12000.5"}
  ],
  "Person": {
    "Address": {"Building": "2", "City": "Москва", "District": "", "Flat": "15",
                "ForeignAddress": "Польша, 00-950 Варшава, ул. Маршалковская, 12", "House": "7",
                "PostIndex": "125009", "RegionCode": "77", "Settlement": "", "Street": "Тверская"},
    "Doc": {"DocCode": "10", "DocIssueDate": "14.03.2001", "DocName": "Иностранный паспорт", "DocNumber": "",
            "DocSeriesNumber": "X1234567"},
    "HomePhone": {"PhoneCode": "499", "PhoneNumber": "7654321"},
    "Info": {"BirthDate": "05.09.1971", "FirstName": "Марек", "INN": "770712345633", "Patronymic": "",
             "Surname": "Ковальски"},
    "WorkPhone": {"PhoneCode": "495", "PhoneNumber": "1234567"}
  }
})";

TEST_F(KeyOnly, ACompleteDeclarationTypedSavedAndDumped) {
  TScript script;
  TMainForm& w = Make();
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

  // ---- taxpayer page: both pick lists, the three choices, two dates
  AT("EdNumInsp");
  Tab();
  AT("ButNumInsp");
  PickByCode(script, "ListBox1", QStringLiteral("7707"));
  Key(Qt::Key_Space);
  Tab();
  AT("EdPrilDoc");
  Type("3");
  Tab();
  AT("RadioGroup3_0");
  Key(Qt::Key_Right);  // by the place of registration: the two choices stand side by side
  Tab();
  AT("EdINN");
  Type("770712345633");
  Tab();
  AT("EdFam");
  Type("Ковальски");
  Tab();
  AT("EdIm");
  Type("Марек");
  Tab(2);
  AT("Edit1");
  Type("05091971");
  Tab();
  AT("RadioGroup2_0");
  Key(Qt::Key_Right);  // female
  Tab();
  AT("RadioGroup1_0");
  Key(Qt::Key_Down);  // through a representative
  Tab();
  AT("BtVD");
  PickByCode(script, "TypDocListBox", QStringLiteral("10"));
  Key(Qt::Key_Space);
  AT("EdSD");  // the series box takes the focus once its type is known
  Type("X1234567");
  Tab();
  AT("Edit2");
  Type("14032001");

  // ---- address page: the region from its list
  Key(Qt::Key_2, Qt::ControlModifier);
  AT("EdZagrAdrs");
  Type("Польша, 00-950 Варшава, ул. Маршалковская, 12");
  Tab();
  AT("EdPostInd");
  Type("125009");
  Tab(2);
  AT("CodRegBt");
  PickByCode(script, "CodRegListBox", QStringLiteral("77"));
  Key(Qt::Key_Space);
  Tab();
  AT("EdGor");
  Type("Москва");
  Tab(3);
  AT("EdUl");
  Type("Тверская");
  Tab();
  AT("EdDom");
  Type("7");
  Tab();
  AT("EdKorp");
  Type("2");
  Tab();
  AT("EdKv");
  Type("15");
  Tab();
  AT("EdHPC");
  Type("499");
  Tab();
  AT("EdHPN");
  Type("7654321");
  Tab();
  AT("EdWPC");
  Type("495");
  Tab();
  AT("EdWPN");
  Type("1234567");

  // ---- incomes page: three at 30 % (one changed, one deleted), two at special rates
  Key(Qt::Key_3, Qt::ControlModifier);
  AT("ListBox30");
  AddIncome(script, {"ООО Восток", "2000", "", "150000", "45000", "150000"});
  Key(Qt::Key_Insert);
  AddIncome(script, {"ЗАО Запад", "2010", "", "20000.75", "6000", "20000.75"});
  Key(Qt::Key_Insert);
  AddIncome(script, {"ИП Север", "2000", "", "5000", "1500", "5000"});
  Key(Qt::Key_Insert);
  AT("ListBox30");

  // The second line's amounts change.
  Key(Qt::Key_Up);
  script.OnOther([](QDialog& d) {
    return Drive(d, [] {
      AT("EdSourse");
      Tab(2);
      AT("EdIncome");
      Clear();  // the box's text is selected; emptying it first keeps typing over a selection out of this test
      Type("25000.25");
      Tab(2);
      AT("edObl");
      Clear();
      Type("25000.25");
      Key(Qt::Key_Return);
    });
  });
  Key(Qt::Key_Return);
  // The third goes.
  Key(Qt::Key_Down);
  Key(Qt::Key_Delete);

  // One special-rate income through the picture button, one through Insert.
  Tab(5);
  AT("FBAddMS");
  AddIncome(script, {"Фонд Альпы", "1010", "15", "40000", "6000", "40000"});
  Key(Qt::Key_Space);
  Key(Qt::Key_Tab, Qt::ShiftModifier);
  AT("ListBoxMS");
  AddIncome(script, {"Банк Дунай", "1011", "10", "12000.5", "1200", "12000.5"});
  Key(Qt::Key_Insert);
  Tab(4);
  AT("EdAv");
  Clear();
  Type("2500");
  Tab();
  AT("EdFutureInc");
  Clear();
  Type("300000");

  // ---- save
  const QString file = Path(QStringLiteral("keyboard.nrd"));
  script.Choose(file);
  Key(Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(script.AllUsed());
  for (const TSeen& seen : script.Seen()) EXPECT_NE(seen.Kind, TKind::Box) << seen.Text.toStdString();

  // The pages show what was typed.
  EXPECT_EQ(w.Decl->Income30Count(), 2);
  EXPECT_EQ(w.Decl->IncomeSpecialCount(), 2);

  QProcess cli;
  cli.start(QStringLiteral(TAVELIA_CLI_PATH), {QStringLiteral("dump"), file});
  ASSERT_TRUE(cli.waitForFinished());
  ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
  const QByteArray dumped = cli.readAllStandardOutput();
  QJsonParseError error{};
  const QJsonDocument expected = QJsonDocument::fromJson(QByteArray(kExpected), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  EXPECT_EQ(QJsonDocument::fromJson(dumped), expected) << dumped.toStdString();
}

}  // namespace
}  // namespace apptest
