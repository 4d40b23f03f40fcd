// The summary at the foot of the incomes page against tavelia-cli totals, run
// on the same declaration saved to a file: the page and the command line give
// the same figures, and the page never writes to the declaration.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#include "storage/DeclFile.h"
#include "PagesTestSupport.h"
#include "editors/MaskedEdit.h"
#include "pages/DoxMSForm.h"
#include "pages/DoxodFrame.h"
#include "pages/ResultStrip.h"

namespace {

using namespace pages_test;

const char* kTooLarge = "Сумма превышает допустимую";
const char* kTooLargeEn = "The amount exceeds the allowed limit";

// Only for literals that parse, as the result is unwrapped without a check.
Money M(const char* text) { return Money::Parse(text).value(); }

// The flag special picks the list and the income code. The amount counts towards the income shown
// and taxable towards the tax, so the two may differ. A special income also gets 30 % unless the
// caller passes a rate.
TPercent& Add(TDeclClass& d, bool special, const char* amount, const char* taxable, const char* withheld,
              const char* rate = "30") {
  const std::string name = Cp("Источник");
  TPercent& e = special ? d.IncomeSpecial(d.AddIncomeSpecial(name)) : d.Income30(d.AddIncome30(name));
  e.Code = special ? 1530 : 1010;
  e.Amount = M(amount);
  e.TaxableAmount = M(taxable);
  e.TaxWithheld = M(withheld);
  e.Rate = M(rate);
  return e;
}

// The name=value lines of `tavelia-cli totals` on the declaration's bytes.
QMap<QString, QString> CliTotals(const TDeclClass& decl) {
  // Returned empty when the file or the process fails; the caller then stops at its assertion on
  // the Overflow key.
  QMap<QString, QString> figures;
  // Declared before the process, so that after a timeout the QProcess destructor ends the command
  // before the directory is removed.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("decl.nrd"));
  QFile f(path);
  const std::string bytes = SaveDeclarationToBytes(decl);
  // A short write counts as a failure too, as the command would otherwise total a truncated
  // declaration.
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
    ADD_FAILURE() << "cannot write " << path.toStdString();
    return figures;
  }
  // Closing flushes the buffered bytes, which the command must find in the file when it starts.
  f.close();
  QProcess p;
  p.start(QStringLiteral(TAVELIA_CLI_PATH), {QStringLiteral("totals"), path});
  // False also when the program could not be started, not only after the 60 seconds.
  if (!p.waitForFinished(60000)) {
    ADD_FAILURE() << "tavelia-cli totals did not finish";
    return figures;
  }
  for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
    // Split at the first equals sign: "Item3=50" gives Item3 and 50. A line without the sign, or
    // with nothing before it, is skipped.
    const qsizetype at = line.indexOf('=');
    if (at > 0) figures.insert(line.left(at), line.mid(at + 1));
  }
  return figures;
}

// BottomLine and Hidden are independent: a figure may be too long to print while the totals are
// still within the limits.
struct TCase {
  const char* Name;
  std::function<void(TDeclClass&)> Build;
  const char* BottomLine;  // in Russian; nullptr: the totals are beyond the limits
  // Listed in the order of kFigures, because the test collects the hidden labels in that order and
  // compares the lists whole.
  QStringList Hidden;      // figures that the form could not print
  // Income of both lists and the tax withheld, as the strip shows them: the
  // command line's totals carry neither.
  const char* Income;
  // In whole roubles, unlike Income: 300.5 and 200 withheld are shown as 501, while the income of
  // the same case keeps its kopecks.
  const char* Withheld;
};

// The limit cases stand on either side of an edge. At 30 %, 3333333333330 gives a tax of
// 999999999999, which still has a bottom line, and 3333333333334 gives 1000000000000.2, which has
// none. An income of 999999999999.99 passes, and one ten-thousandth of a rouble more does not.
std::vector<TCase> Cases() {
  return {
      {"nothing filled in", [](TDeclClass&) {}, "К доплате: 0 руб.", {}, "0", "0"},
      {"advance only: all of it back", [](TDeclClass& d) { d.AdvanceTax = M("500"); }, "К возврату: 500 руб.", {}, "0", "0"},
      {"both lists, kopecks rounded as the form does",
       [](TDeclClass& d) {
         // 1000.05 at 30 % and 2000 at 15 %: 600 due; 300.5 + 200 withheld, 50 in advance: 49.5 left.
         Add(d, false, "1000.05", "1000.05", "300.5");
         // The tax is taken from 2000, not from 2500: 15 % of it is 300. The income shown does use
         // 2500, so 1000.05 + 2500 = 3500.05.
         Add(d, true, "2500", "2000", "200", "15");
         d.AdvanceTax = M("50");
       },
       "К доплате: 50 руб.", {}, "3500.05", "501"},
      {"halves summed before the rounding",
       [](TDeclClass& d) {
         // Each entry yields 1.5 of tax. Summed first they make 3; rounded one by one they would
         // make 4.
         Add(d, true, "3", "3", "0", "50");
         Add(d, true, "3", "3", "0", "50");
       },
       "К доплате: 3 руб.", {}, "6", "0"},
      {"tax equal to what was paid",
       [](TDeclClass& d) {
         // 30 % of 1000 is 300, exactly the 200 withheld plus the 100 in advance. A zero balance
         // is worded as a payment, not as a refund.
         Add(d, false, "1000", "1000", "200");
         d.AdvanceTax = M("100");
       },
       "К доплате: 0 руб.", {}, "1000", "200"},
      {"30 % income beyond the limit, with the largest tax",
       [](TDeclClass& d) { Add(d, false, "3333333333330", "3333333333330", "0"); }, nullptr, {"LbIncome"}, "3333333333330", "0"},
      {"largest income and tax within the limits",
       [](TDeclClass& d) { Add(d, false, "999999999999.99", "3333333333330", "0"); },
       "К доплате: 999999999999 руб.", {}, "999999999999.99", "0"},
      {"tax of a trillion roubles",
       [](TDeclClass& d) { Add(d, false, "1", "3333333333334", "0"); }, nullptr, {"LbTax"}, "1", "0"},
      {"30 % income one unit beyond",
       [](TDeclClass& d) { Add(d, false, "999999999999.9901", "0", "0"); }, nullptr, {"LbIncome"}, "999999999999.9901", "0"},
      {"special-rate income beyond what the form prints, totals within",
       [](TDeclClass& d) {
         // The three entries add up to 1800000000000000, too much for the income figure, but the
         // zero rate keeps the tax at 0. The bottom line therefore stays while LbIncome is hidden.
         Add(d, true, "600000000000000", "0", "0", "0");
         Add(d, true, "600000000000000", "0", "0", "0");
         Add(d, true, "600000000000000", "0", "0", "0");
       },
       "К доплате: 0 руб.", {"LbIncome"}, "1800000000000000", "0"},
      {"advance of minus a trillion", [](TDeclClass& d) { d.AdvanceTax = M("-1000000000000"); }, nullptr,
       {"LbAdvance"}, "0", "0"},
  };
}

struct TFigure {
  const char* Label;
  const char* Ru;
  const char* En;
  // "Income" and "Withheld" are not keys of the command's output; they tell the test to take the
  // figure from the case itself.
  const char* CliName;
};
const TFigure kFigures[] = {{"LbIncome", "Доход", "Income", "Income"},
                            {"LbTax", "Налог", "Tax", "Item4_1"},
                            {"LbWithheld", "Удержано", "Withheld", "Withheld"},
                            {"LbAdvance", "Аванс", "Advance", "Item3"}};

class ResultStrip : public TPagesTest {};

TEST_F(ResultStrip, ShowsTheFiguresOfTavelia_cliTotals) {
  for (const TCase& c : Cases()) {
    TDeclClass decl;
    c.Build(decl);
    const QMap<QString, QString> cli = CliTotals(decl);
    // Stops here if the command gave no usable output, before its absence is reported as many
    // wrong figures.
    ASSERT_TRUE(cli.contains("Overflow")) << c.Name;
    EXPECT_EQ(cli["Overflow"] == "true", c.BottomLine == nullptr) << c.Name;
    for (bool english : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (english ? " en" : " ru"));
      // The page takes the address of a pointer to the declaration, so ref is declared first and
      // outlives the page.
      TDeclClass* ref = &decl;
      TFrDoxod page(nullptr, &ref, english);
      TResultStrip* strip = page.Result;
      ASSERT_NE(strip, nullptr);
      QStringList hidden;
      for (const TFigure& f : kFigures) {
        auto* label = strip->findChild<QLabel*>(f.Label);
        ASSERT_NE(label, nullptr) << f.Label;
        if (label->isHidden()) {
          hidden << f.Label;
          continue;
        }
        // Tax and advance come from the command line, income and withheld from the literals of the
        // case.
        const QString figure = f.CliName == QLatin1String("Income")     ? QString(c.Income)
                               : f.CliName == QLatin1String("Withheld") ? QString(c.Withheld)
                                                                        : cli[f.CliName];
        const QString expected = QString::fromUtf8(english ? f.En : f.Ru) + ": " + figure;
        EXPECT_EQ(label->text(), expected);
        // The unit is part of the accessible name only; the visible text ends with the bare
        // figure.
        EXPECT_TRUE(label->accessibleName().endsWith(figure + (english ? " rub." : " руб.")))
            << label->accessibleName().toStdString();
      }
      EXPECT_EQ(hidden, c.Hidden);
      // Either reason is enough for the note: a hidden figure, or totals beyond the limits.
      const bool tooLarge = !c.Hidden.isEmpty() || !c.BottomLine;
      EXPECT_EQ(strip->LbTooLarge->isHidden(), !tooLarge);
      if (tooLarge) {
        EXPECT_EQ(strip->LbTooLarge->text(), QString::fromUtf8(english ? kTooLargeEn : kTooLarge));
      }
      EXPECT_EQ(strip->LbBalance->isHidden(), c.BottomLine == nullptr);
      // Without a bottom line there is no balance text to compare.
      if (!c.BottomLine) continue;
      const QString refund = cli["Item4_3"], pay = cli["Item4_4"];
      // A refund other than "0" decides the wording. When both figures are 0 the line reads as a
      // payment of 0.
      const QString bottom = refund != "0"
                                 ? QString(english ? "To refund: %1 rub." : "К возврату: %1 руб.").arg(refund)
                                 : QString(english ? "To pay: %1 rub." : "К доплате: %1 руб.").arg(pay);
      EXPECT_EQ(strip->LbBalance->text(), bottom);
      // The literal of the case is a second witness, independent of the command line: an error
      // shared by the page and the command would still fail here.
      if (!english) {
        EXPECT_EQ(strip->LbBalance->text(), QString::fromUtf8(c.BottomLine));
      }
      EXPECT_EQ(strip->LbBalance->accessibleName(), bottom);
    }
  }
}

// Found by name on the accessibility bus: the strip and each of its figures.
TEST_F(ResultStrip, NamedForAScreenReader) {
  for (bool english : {false, true}) {
    TFrDoxod page(nullptr, &FDecl, english);
    TResultStrip* strip = page.findChild<TResultStrip*>("ResultStrip");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->accessibleName(), english ? QString("Declaration result") : QString::fromUtf8("Итог декларации"));
    // LbTooLarge is included although nothing is too large here: a label needs its name even while
    // hidden.
    for (const char* name : {"LbIncome", "LbTax", "LbWithheld", "LbAdvance", "LbBalance", "LbTooLarge"}) {
      auto* label = strip->findChild<QLabel*>(name);
      ASSERT_NE(label, nullptr) << name;
      EXPECT_FALSE(label->accessibleName().isEmpty()) << name;
    }
  }
}

// The page switched to the other language says the same figures in it.
TEST_F(ResultStrip, FollowsTheLanguageSwitch) {
  // With no income there is no tax, so the whole advance comes back.
  FDecl->AdvanceTax = M("500");
  TFrDoxod page(nullptr, &FDecl, false);
  EXPECT_EQ(page.Result->LbBalance->text(), QString::fromUtf8("К возврату: 500 руб."));
  page.SwitchLanguage();
  EXPECT_EQ(page.Result->LbBalance->text(), "To refund: 500 rub.");
  EXPECT_EQ(page.Result->LbAdvance->text(), "Advance: 500");
}

// Typing the advance updates the bottom line at once; the declaration keeps
// its own advance until the page is stored.
TEST_F(ResultStrip, FollowsTheAdvanceAsItIsTyped) {
  // 30 % of 1000 is a tax of 300, from which the advances typed below are subtracted.
  Add(*FDecl, false, "1000", "1000", "0");
  TFrDoxod page(nullptr, &FDecl, false);
  page.show();
  EXPECT_EQ(page.Result->LbBalance->text(), QString::fromUtf8("К доплате: 300 руб."));
  page.EdAv->setFocus();
  page.EdAv->selectAll();
  QTest::keyClicks(page.EdAv, "25");
  EXPECT_EQ(page.Result->LbAdvance->text(), QString::fromUtf8("Аванс: 25"));
  EXPECT_EQ(page.Result->LbBalance->text(), QString::fromUtf8("К доплате: 275 руб."));
  // Appended to the 25 already there: the advance becomes 250 and 50 is left to pay.
  QTest::keyClicks(page.EdAv, "0");
  EXPECT_EQ(page.Result->LbBalance->text(), QString::fromUtf8("К доплате: 50 руб."));
  page.EdAv->selectAll();
  // 350 exceeds the tax of 300, so the line turns from a payment into a refund of 50.
  QTest::keyClicks(page.EdAv, "350");
  EXPECT_EQ(page.Result->LbBalance->text(), QString::fromUtf8("К возврату: 50 руб."));
  // An emptied box counts as no advance.
  page.EdAv->clear();
  EXPECT_EQ(page.Result->LbBalance->text(), QString::fromUtf8("К доплате: 300 руб."));
  // StoreToDecl was not called, so none of the typed amounts may have reached the declaration.
  EXPECT_EQ(FDecl->AdvanceTax, Money());
}

// Add, change and delete of either list show the new result.
TEST_F(ResultStrip, FollowsAddChangeAndDelete) {
  TFrDoxod page(nullptr, &FDecl, false);
  auto fill = [](const char* taxable, const char* rate = nullptr) {
    // Captures by value, since the step runs only later, when the page opens its dialog.
    return [=](QDialog& d) {
      auto& dialog = static_cast<TIncome_30&>(d);
      // An empty source marks a new income. When an existing one is changed the source is already
      // filled in, so no code list opens and the script needs no PickLine.
      if (dialog.EdSourse->text().isEmpty()) {
        dialog.EdSourse->setText(QStringLiteral("ООО Ромашка"));
        dialog.CodIncBt->click();  // the code from its list: the next step picks it
      }
      dialog.edObl->setText(taxable);
      // A rate may be passed only for the special-rate dialog, because the cast is not checked.
      if (rate) static_cast<TIncome_MS&>(d).EdTaxRate->setText(rate);
      dialog.BitBtn1->click();
      return dialog.result();
    };
  };
  auto balance = [&] { return page.Result->LbBalance->text(); };
  {
    // The code list opens from within the first step, so its answer comes second in the script.
    TDialogScript script({fill("1000"), PickLine(0)});
    page.FBAdd30Click();
  }
  ASSERT_EQ(FDecl->Incomes30.size(), 1u);
  EXPECT_EQ(balance(), QString::fromUtf8("К доплате: 300 руб."));
  {
    // 10 % of 2000 adds 200 to the 300 already due.
    TDialogScript script({fill("2000", "10"), PickLine(0)});
    page.FBAddMSClick();
  }
  ASSERT_EQ(FDecl->IncomesSpecial.size(), 1u);
  EXPECT_EQ(balance(), QString::fromUtf8("К доплате: 500 руб."));
  {
    // The 30 % income drops to 500 and its tax to 150; with the 200 of the special one that makes
    // 350.
    TDialogScript script({fill("500")});
    page.FBChan30Click();
  }
  EXPECT_EQ(balance(), QString::fromUtf8("К доплате: 350 руб."));
  // Deleting the special income takes its 200 away and leaves the 150.
  page.FBDelMSClick();
  ASSERT_EQ(FDecl->IncomesSpecial.size(), 0u);
  EXPECT_EQ(balance(), QString::fromUtf8("К доплате: 150 руб."));
}

// Showing the page and typing nothing leaves the declaration as it was: its
// bytes, and the figures that only the check and the form compute.
TEST_F(ResultStrip, NeverChangesTheDeclaration) {
  for (const TCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    TDeclClass decl;
    c.Build(decl);
    // Marks a finished check and sets figures of its own, so that a page which cleared the flag or
    // computed its totals into the declaration itself would be caught.
    decl.CheckPassed = true;
    decl.TaxTotal = M("1");
    decl.TaxToPay = M("2");
    decl.SheetCount = 7;
    const std::string before = SaveDeclarationToBytes(decl);
    TDeclClass* ref = &decl;
    {
      TFrDoxod page(nullptr, &ref, false);
      page.resize(594, 390);
      page.show();
      // Lets the pending show and paint events run, so that work done only on display is covered
      // too.
      QApplication::processEvents();
      page.SwitchLanguage();
      // Switching the language rewrites the texts of the page but must not count as an edit.
      EXPECT_FALSE(page.HasEdits());
      page.StoreToDecl();
    }
    EXPECT_EQ(SaveDeclarationToBytes(decl), before);
    // Compared directly as well, so that the test does not depend on the saved bytes carrying
    // these fields.
    EXPECT_TRUE(decl.CheckPassed);
    EXPECT_EQ(decl.TaxTotal, M("1"));
    EXPECT_EQ(decl.TaxToPay, M("2"));
    EXPECT_EQ(decl.SheetCount, 7);
  }
}

}  // namespace
