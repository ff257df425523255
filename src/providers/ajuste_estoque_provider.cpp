#include "providers/ajuste_estoque_provider.h"

#include <QMetaObject>

#include "core/utils/log.h"
#include "models/usuario_model.h"
#include "services/auth/autorizacao_service.h"

AjusteEstoqueProvider::AjusteEstoqueProvider(std::shared_ptr<AjusteEstoqueRepository> repository, QObject* parent)
    : AppStateHolder(parent), repo_(std::move(repository)) {}

AjusteEstoqueProvider::~AjusteEstoqueProvider() = default;

void AjusteEstoqueProvider::atualizarFilial(const std::optional<QString>& filialId) {
  if (filialId == filialId_) return;
  filialId_ = filialId;
  if (ajustes_.isEmpty()) return;
  QMetaObject::invokeMethod(
      this, [this] { carregarAjustes(); }, Qt::QueuedConnection);
}

void AjusteEstoqueProvider::carregarAjustes(const std::optional<QString>& filialId) {
  erro_.reset();
  emit changed();
  try {
    ajustes_ = repo_->listarAjustes(filialId ? filialId : filialId_);
  } catch (const std::exception& e) {
    erro_ = QStringLiteral("Erro ao carregar histórico de ajustes: ") + QString::fromUtf8(e.what());
  }
  emit changed();
}

void AjusteEstoqueProvider::carregarMotivos() {
  erro_.reset();
  emit changed();
  try {
    motivos_ = repo_->listarMotivos();
  } catch (const std::exception& e) {
    erro_ = QStringLiteral("Erro ao carregar motivos de ajuste: ") + QString::fromUtf8(e.what());
  }
  emit changed();
}

std::optional<AjusteEstoqueModel> AjusteEstoqueProvider::registrarAjuste(const RegistroAjusteEstoque& registro,
                                                                         const UsuarioModel& usuario) {
  erro_.reset();
  emit changed();
  try {
    AjusteEstoqueModel a = repo_->registrarAjuste(registro, usuario);
    ajustes_.prepend(a);
    emit changed();
    return a;
  } catch (const std::exception& e) {
    QString texto = QString::fromUtf8(e.what());
    const int prefixo = texto.indexOf(QLatin1String("Exception: "));
    if (prefixo >= 0) texto.remove(prefixo, 11);
    erro_ = texto;
    Log::warn(QStringLiteral("[ESTOQUE] Ajuste de estoque recusado: ") + texto);
  }
  emit changed();
  return std::nullopt;
}

double AjusteEstoqueProvider::consultarSaldoArmazem(const QString& armazemId, const QString& produtoId) const {
  try {
    return repo_->getSaldoProdutoArmazem(armazemId, produtoId);
  } catch (const std::exception&) {
    return 0.0;
  }
}

void AjusteEstoqueProvider::carregarPendentes(const QString& filialId) {
  filialPendentes_ = filialId;
  try {
    pendentes_ = repo_->listarPendentes(filialId);
  } catch (const std::exception& e) {
    erro_ = QStringLiteral("Erro ao carregar ajustes pendentes: ") + QString::fromUtf8(e.what());
  }
  emit changed();
}

std::optional<AjusteEstoqueModel> AjusteEstoqueProvider::aprovarAjuste(const QString& ajusteId,
                                                                       const UsuarioModel& aprovador) {
  erro_.reset();
  const AuthorizationDecision d =
      AutorizacaoService::instance().can(std::nullopt, QStringLiteral("STOCK_LOSS_APPROVE"), aprovador);
  if (!d.allowed) {
    erro_ = QStringLiteral("Usuário não possui permissão para aprovar ajustes de estoque.");
    emit changed();
    return std::nullopt;
  }
  std::optional<AjusteEstoqueModel> feito;
  try {
    feito = repo_->aprovarAjuste(ajusteId, aprovador.id);
    for (AjusteEstoqueModel& a : ajustes_)
      if (a.id == ajusteId) a = *feito;
  } catch (const std::exception& e) {
    erro_ = QString::fromUtf8(e.what());
    Log::warn(QStringLiteral("[ESTOQUE] Aprovação de ajuste recusada: ") + *erro_);
  }
  if (!filialPendentes_.isEmpty()) {
    carregarPendentes(filialPendentes_);  // notifies
  } else {
    emit changed();
  }
  return feito;
}
