#include "services/fiscal/fiscal_documento_em_curso.h"

#include <QSet>

#include <mutex>
#include "core/utils/trava.h"

namespace {

Trava& travaConjunto() {
  static Trava m{"fiscal_documento_em_curso:m"};
  return m;
}

QSet<QString>& emCursoConjunto() {
  static QSet<QString> s;
  return s;
}

}  // namespace

FiscalDocumentoEmCurso::FiscalDocumentoEmCurso(QString documentoId) : id_(std::move(documentoId)) {
  if (id_.isEmpty()) return;
  std::lock_guard lock(travaConjunto());
  auto& s = emCursoConjunto();
  if (s.contains(id_)) return;
  s.insert(id_);
  obtido_ = true;
}

FiscalDocumentoEmCurso::~FiscalDocumentoEmCurso() {
  if (!obtido_) return;
  std::lock_guard lock(travaConjunto());
  emCursoConjunto().remove(id_);
}

bool FiscalDocumentoEmCurso::emCurso(const QString& documentoId) {
  std::lock_guard lock(travaConjunto());
  return emCursoConjunto().contains(documentoId);
}

QString FiscalDocumentoEmCurso::mensagemRecusa() {
  return QStringLiteral("Este documento já está em comunicação com a SEFAZ. Aguarde o fim da operação em andamento.");
}
