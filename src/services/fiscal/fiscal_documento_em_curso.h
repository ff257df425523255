#pragma once

#include <QString>

// Documents with an exchange with the authority running (transmission, consultation,
// cancellation, rebuild), process-wide: the desk, its row menu and the pending queue take
// the same mark, so a document without a sale cannot be sent twice at once either.
class FiscalDocumentoEmCurso {
 public:
  // Marks the document for the life of the guard; `obtido()` is false when it was marked already.
  explicit FiscalDocumentoEmCurso(QString documentoId);
  ~FiscalDocumentoEmCurso();
  FiscalDocumentoEmCurso(const FiscalDocumentoEmCurso&) = delete;
  FiscalDocumentoEmCurso& operator=(const FiscalDocumentoEmCurso&) = delete;

  bool obtido() const { return obtido_; }
  static bool emCurso(const QString& documentoId);
  static QString mensagemRecusa();

 private:
  QString id_;
  bool obtido_ = false;
};
