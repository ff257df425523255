#include "providers/ajuste_estoque_provider.h"

#include <QMetaObject>

#include "core/app_exception.h"
#include "core/utils/log.h"
#include "models/ajuste_estoque_politicas.h"
#include "models/usuario_model.h"
#include "services/auth/autorizacao_service.h"
#include "services/auth/guarda_de_acesso.h"

namespace {

const QString kVer = QStringLiteral("STOCK_ADJUSTMENT_VIEW");
const QString kCriar = QStringLiteral("STOCK_ADJUSTMENT_CREATE");
const QString kCriarPerda = QStringLiteral("STOCK_LOSS_CREATE");
const QString kEfetivar = QStringLiteral("STOCK_ADJUSTMENT_CONFIRM");
const QString kAprovar = QStringLiteral("STOCK_LOSS_APPROVE");

}  // namespace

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
    GuardaDeAcesso::exigir({.codigo = kVer, .descricao = QStringLiteral("consultar os ajustes e perdas de estoque")});
  } catch (const AppException& e) {
    ajustes_.clear();  // what was listed for someone else
    erro_ = e.mensagem();
    emit changed();
    return;
  }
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
    // a loss is covered by either right; any other kind needs the adjustment's
    const bool perda = StockAdjustmentPolicyService::ehPerda(registro.tipo);
    const GuardaDeAcesso::Resultado ato =
        GuardaDeAcesso::exigir({.codigo = perda && GuardaDeAcesso::recusa({.codigo = kCriar}) ? kCriarPerda : kCriar,
                                .descricao = perda ? QStringLiteral("registrar perdas de estoque")
                                                   : QStringLiteral("registrar ajustes de estoque")});
    RegistroAjusteEstoque r = registro;
    // without the right to make it effective it waits for someone who may approve it; with it, that
    // right is the act that moves the stock
    std::optional<GuardaDeAcesso::Resultado> efetivar;
    if (GuardaDeAcesso::recusa({.codigo = kEfetivar}))
      r.aguardarAprovacao = true;
    else
      efetivar =
          GuardaDeAcesso::exigir({.codigo = kEfetivar, .descricao = QStringLiteral("efetivar ajustes de estoque")});
    AjusteEstoqueModel a = repo_->registrarAjuste(r, usuario);
    ajustes_.prepend(a);
    emit changed();
    return a;
  } catch (const std::exception& e) {
    QString texto = AppException::mensagemDe(e);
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

bool AjusteEstoqueProvider::carregarPendentes(const QString& filialId) {
  filialPendentes_ = filialId;
  try {
    // who approves them sees them
    if (GuardaDeAcesso::recusa({.codigo = kAprovar}))
      GuardaDeAcesso::exigir({.codigo = kVer, .descricao = QStringLiteral("consultar os ajustes e perdas de estoque")});
  } catch (const AppException& e) {
    pendentes_.clear();
    erro_ = e.mensagem();
    emit changed();
    return false;
  }
  bool lidos = true;
  try {
    pendentes_ = repo_->listarPendentes(filialId);
  } catch (const std::exception& e) {
    erro_ = QStringLiteral("Erro ao carregar ajustes pendentes: ") + QString::fromUtf8(e.what());
    lidos = false;
  }
  emit changed();
  return lidos;
}

std::optional<AjusteEstoqueModel> AjusteEstoqueProvider::aprovarAjuste(const QString& ajusteId,
                                                                       const UsuarioModel& aprovador) {
  erro_.reset();
  // the user logged in now approves, and is the one recorded
  QString aprovadorId = aprovador.id;
  // held until the approval's writes are done
  std::optional<GuardaDeAcesso::Resultado> ato;
  try {
    ato = GuardaDeAcesso::exigir(
        {.codigo = kAprovar, .descricao = QStringLiteral("aprovar perdas e ajustes de estoque")});
    if (ato->usuario) aprovadorId = ato->usuario->id;
  } catch (const AppException& e) {
    erro_ = e.mensagem();
    emit changed();
    return std::nullopt;
  }
  const AuthorizationDecision d = AutorizacaoService::instance().can(std::nullopt, kAprovar, aprovador);
  if (!d.allowed) {
    erro_ = QStringLiteral("Usuário não possui permissão para aprovar ajustes de estoque.");
    emit changed();
    return std::nullopt;
  }
  std::optional<AjusteEstoqueModel> feito;
  try {
    feito = repo_->aprovarAjuste(ajusteId, aprovadorId);
    for (AjusteEstoqueModel& a : ajustes_)
      if (a.id == ajusteId) a = *feito;
  } catch (const std::exception& e) {
    erro_ = AppException::mensagemDe(e);
    Log::warn(QStringLiteral("[ESTOQUE] Aprovação de ajuste recusada: ") + *erro_);
  }
  if (!filialPendentes_.isEmpty()) {
    carregarPendentes(filialPendentes_);  // notifies
  } else {
    emit changed();
  }
  return feito;
}
