#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QEvent;
class QKeyEvent;
class QLineEdit;

// A barcode scanner's rhythm: fed every key press a control gets, it tells an Enter that ends a
// run of at least LeitorCodigoGuarda::kMinimoCaracteres printable characters typed faster than a
// hand (a scan) from an Enter pressed on its own. A scan's Enter is no answer to a question.
class RitmoDoLeitor {
 public:
  bool fimDeLeitura(const QKeyEvent* tecla);

 private:
  qint64 ultimaTeclaMs_ = -1;
  int sequencia_ = 0;
};

// Keeps a barcode scanner's burst out of a money or quantity field. A scanner types a whole
// code and Enter a few milliseconds apart, faster than any hand; a run of at least
// kMinimoCaracteres such characters ended by such an Enter is taken back: the field gets the
// text it had before the run and the Enter submits nothing.
class LeitorCodigoGuarda : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(LeitorCodigoGuarda)

 public:
  static constexpr qint64 kIntervaloMaximoMs = 35;
  static constexpr int kMinimoCaracteres = 8;  // EAN-8, the shortest retail barcode

  // Watches `campo`; owned by it. `restaurar` puts the earlier text back (the field's own
  // setter when it keeps state of its own), else the line's setText.
  static LeitorCodigoGuarda* instalar(QLineEdit* campo, std::function<void(const QString&)> restaurar = {});

  int leiturasIgnoradas() const { return ignoradas_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  LeitorCodigoGuarda(QLineEdit* campo, std::function<void(const QString&)> restaurar);
  QLineEdit* campo_;
  std::function<void(const QString&)> restaurar_;
  qint64 ultimaTeclaMs_ = -1;
  int sequencia_ = 0;
  QString textoAntes_;
  int cursorAntes_ = 0;
  int ignoradas_ = 0;
};
