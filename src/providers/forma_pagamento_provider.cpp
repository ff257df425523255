/*
 * Keeps the payment methods in memory and reloads the whole list after each successful write, so
 * readers see what the repository returns rather than a local edit. Writes demand the access right
 * first and put a failure in erro_; a failed load is only logged. Busy changes pass through
 * definirCarregando, which also emits changed.
 */
#include "providers/forma_pagamento_provider.h"

#include "services/auth/guarda_de_acesso.h"

#include "core/database/database_seeder.h"
#include "core/utils/log.h"

FormaPagamentoProvider::FormaPagamentoProvider(std::shared_ptr<FormaPagamentoRepository> repository, QObject* parent)
    : AppStateHolder(parent), repository_(std::move(repository)) {}

QList<FormaPagamentoModel> FormaPagamentoProvider::formasVenda() const {
  QList<FormaPagamentoModel> out;
  for (const FormaPagamentoModel& f : formas_)
    if (f.ativo && f.usarVenda) out.append(f);
  return out;
}

QList<FormaPagamentoModel> FormaPagamentoProvider::formasAtivas() const {
  QList<FormaPagamentoModel> out;
  for (const FormaPagamentoModel& f : formas_)
    if (f.ativo) out.append(f);
  return out;
}

// Emits even when the value stays the same. A successful save therefore signals four times: its
// own start, the nested load's start and end, and its own end.
void FormaPagamentoProvider::definirCarregando(bool valor) {
  carregando_ = valor;
  emit changed();
}

void FormaPagamentoProvider::carregarFormas() {
  definirCarregando(true);
  try {
    // The assignment happens only if getAll returns, so a failure keeps the old list.
    formas_ = repository_->getAll();
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[FormaPagamentoProvider] Erro ao carregar formas de pagamento: %1")
                  .arg(QString::fromUtf8(e.what())));
  }
  definirCarregando(false);
}

void FormaPagamentoProvider::garantirCarregadas() {
  carregarFormas();
  // An active method not offered in sales does not count here. After a failed load the test is
  // made on the list held before.
  if (!formasVenda().isEmpty()) return;
  try {
    auto db = repository_->banco();
    DatabaseSeeder::garantirDadosPadroesObrigatorios(*db);
  } catch (const std::exception& e) {
    Log::warn(
        QStringLiteral("[FormaPagamentoProvider] Não recriou as formas padrão: %1").arg(QString::fromUtf8(e.what())));
  }
  // Runs even when seeding failed, and picks up whatever was stored.
  carregarFormas();
}

bool FormaPagamentoProvider::salvarForma(const FormaPagamentoModel& forma) {
  definirCarregando(true);
  erro_.reset();
  bool ok = true;
  try {
    const auto direito = GuardaDeAcesso::exigir(
        {.codigo = QStringLiteral("COMPANY_MANAGE"), .descricao = QStringLiteral("gravar formas de pagamento")});
    // The stored id, not the form, decides between update and insert; direito lives until the try
    // block ends and so covers the write.
    if (repository_->exists(forma.id))
      repository_->update(forma);
    else
      repository_->insert(forma);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[FormaPagamentoProvider] Erro ao salvar forma de pagamento: %1")
                  .arg(QString::fromUtf8(e.what())));
    ok = false;
    erro_ = QString::fromUtf8(e.what());
  }
  // After a failure the list is still valid and is not read again, but the busy flag below is
  // lowered either way.
  if (ok) carregarFormas();
  definirCarregando(false);
  return ok;
}

bool FormaPagamentoProvider::excluirForma(const QString& id) {
  definirCarregando(true);
  erro_.reset();
  bool ok = true;
  try {
    const auto direito = GuardaDeAcesso::exigir(
        {.codigo = QStringLiteral("COMPANY_MANAGE"), .descricao = QStringLiteral("excluir formas de pagamento")});
    // A soft deletion, followed by a reload that brings the list back in line with the repository.
    repository_->softDelete(id);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[FormaPagamentoProvider] Erro ao excluir forma de pagamento: %1")
                  .arg(QString::fromUtf8(e.what())));
    ok = false;
    erro_ = QString::fromUtf8(e.what());
  }
  if (ok) carregarFormas();
  definirCarregando(false);
  return ok;
}
