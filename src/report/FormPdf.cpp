/*
 * Draws the form's sheets into one PDF, either over a target path or into a descriptor the caller
 * has opened. Both routes meet in Write, which paints sheet after sheet through a QPdfWriter onto
 * a small device around the descriptor. The device keeps the errno of a failed write, and Write
 * throws it once painting is over. The public functions turn that into EPdfWrite, while a stop
 * asked for by `progress` is a plain false.
 */
#include "report/FormPdf.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <QIODevice>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "model/Codepage.h"
#include "report/FormSheets.h"
#include "storage/AtomicFile.h"

namespace {

// Writes straight into a file descriptor and keeps the first failure's errno,
// so that a full disk is reported as such.
class TFdDevice : public QIODevice {
public:
  explicit TFdDevice(int fd) : fd_(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
  int Failure() const { return failure_; }
  bool isSequential() const override { return true; }

protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    if (failure_) return -1;
    qint64 done = 0;
    while (done < size) {
      const ssize_t n = ::write(fd_, data + done, static_cast<std::size_t>(size - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // A write that takes nothing sets no errno, so it is given one here: 0 in failure_ means
        // that all went well.
        failure_ = n < 0 ? errno : ENOSPC;
        return -1;
      }
      done += n;
    }
    return done;
  }

private:
  int fd_;
  int failure_ = 0;
};

// name is what a failure is reported about; false when `progress` stopped it.
bool Write(TFormSheets& sheets, int fd, const std::string& name, const TPdfProgress& progress) {
  // Declared outside the inner block because the writer and the painter still send bytes to it
  // while they finish.
  TFdDevice device(fd);
  {
    QPdfWriter writer(&device);
    writer.setTitle(QString::fromStdString(FormPdfTitle(sheets.Decl())));
    writer.setCreator(QStringLiteral("Тавелия"));
    writer.setResolution(1200);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                     QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&writer)) throw std::system_error(EIO, std::generic_category(), name);
    const int count = sheets.SheetCount();
    for (int i = 0; i < count && !device.Failure(); ++i) {
      if (progress && !progress(i + 1, count)) return false;
      if (i > 0) writer.newPage();
      sheets.RenderOnce(i, painter);
    }
    // Ending the document writes its closing part, which can fail as well, so the device is asked
    // once more after the block.
    painter.end();
  }
  if (device.Failure()) throw std::system_error(device.Failure(), std::generic_category(), name);
  return true;
}

}  // namespace

// The name is trimmed and joined in 1251 and converted once at the end, since the caption is
// already UTF-8. A first name alone gets no leading space, and with both names empty the dash is
// left out too.
std::string FormPdfTitle(const TDeclClass& decl) {
  std::string title = "Налоговая декларация 4-НДФЛ за 2003 г.";
  std::string name = codepage::Trim(decl.Person.Info.Surname);
  const std::string first = codepage::Trim(decl.Person.Info.FirstName);
  if (!first.empty()) name += (name.empty() ? "" : " ") + first;
  if (!name.empty()) title += " — " + codepage::Cp1251ToUtf8(name);
  return title;
}

bool WriteFormPdf(TFormSheets& sheets, const std::string& path, const TPdfProgress& progress) {
  try {
    TAtomicFile target(path);
    // Stopped half way, the temporary goes with `target` and the earlier file stays.
    if (!Write(sheets, target.Fd(), target.Target(), progress)) return false;
    target.Commit();
    return true;
  } catch (const std::system_error& e) {
    throw EPdfWrite("Не удалось записать файл " + path + ": " + WriteFailureReason(e));
  }
}

bool WriteFormPdfTo(TFormSheets& sheets, int fd, const std::string& name, const TPdfProgress& progress) {
  try {
    return Write(sheets, fd, name, progress);
  } catch (const std::system_error& e) {
    throw EPdfWrite("Не удалось записать " + name + ": " + WriteFailureReason(e));
  }
}

bool WriteFormPdf(TDeclClass& decl, const TDate& today, const std::string& path, const TPdfProgress& progress) {
  TFormSheets sheets(decl, today);
  return WriteFormPdf(sheets, path, progress);
}
