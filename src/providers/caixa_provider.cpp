#include "providers/caixa_provider.h"

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/audit/audit_details.h"
#include "core/audit/audit_log_repository.h"
#include "core/database/database_helper.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"
#include "repositories/turno_caixa_repository.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/sync_service/dispositivo_local.h"
#include "services/sync_service/sync_outbox_port.h"

#include <QMetaObject>

namespace {
QString semPrefixoExcecao(QString texto) { return texto.remove(QStringLiteral("Exception: ")); }

GuardaDeAcesso::Pedido pedidoDoMovimento(bool suprimento, qint64 valor, const QString& autorizadorId,
                                         const QString& documentoId = {}) {
  GuardaDeAcesso::Pedido p;
  p.codigo = suprimento ? QStringLiteral("CASH_SUPRIMENTO") : QStringLiteral("CASH_SANGRIA");
  p.descricao = suprimento ? QStringLiteral("realizar suprimento") : QStringLiteral("realizar sangria");
  p.parametroLimite = suprimento ? QStringLiteral("max_supply_amount") : QStringLiteral("max_withdrawal_amount");
  p.valor = static_cast<double>(valor) / 100.0;
  p.autorizadorId = autorizadorId;
  p.documentoId = documentoId;
  return p;
}

// Who did it and who released it, with the amount: every money movement of the drawer.
// Given the act's transaction, the row goes with it (and a failure undoes the act).
void auditarCaixa(const QString& evento, const QString& texto, const GuardaDeAcesso::Resultado& quem,
                  const QString& entidadeId, AuditDetails detalhes, DatabaseExecutor* transacao = nullptr) {
  AuditLogEventOptions o;
  o.executor = transacao;
  if (quem.usuario) {
    o.usuarioId = quem.usuario->id;
    o.usuarioNome = quem.usuario->nome;
  }
  o.entidadeTipo = QStringLiteral("caixa");
  o.entidadeId = entidadeId;
  if (quem.liberacao) {
    detalhes.insert(QStringLiteral("autorizacao_id"), quem.liberacao->id);
    detalhes.insert(QStringLiteral("autorizador_id"), quem.liberacao->autorizadorId);
    detalhes.insert(QStringLiteral("autorizador_nome"), quem.liberacao->autorizadorNome);
  }
  o.detalhes = detalhes;
  if (transacao) {
    AuditLogRepository().logEvent(evento, texto, o);
    return;
  }
  try {
    AuditLogRepository().logEvent(evento, texto, o);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[CAIXA] Registro de auditoria não gravado: ") + QString::fromUtf8(e.what()));
  }
}
}  // namespace

CaixaProvider::CaixaProvider(std::shared_ptr<Database> database, OutboxPort* outbox, QObject* parent)
    : AppStateHolder(parent),
      database_(database),
      repo_(std::move(database), outbox ? *outbox : SyncOutboxPort::padrao()) {}

CaixaProvider::~CaixaProvider() = default;

std::optional<QString> CaixaProvider::terminal() {
  if (terminal_) return terminal_;
  try {
    const QString id = DispositivoLocal::obterOuCriar(database_ ? database_ : DatabaseHelper::instance().database());
    if (!id.isEmpty()) terminal_ = id;
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("Não foi possível identificar este terminal para o caixa: ") +
              QString::fromUtf8(e.what()));
  }
  return terminal_;
}

void CaixaProvider::iniciar() {
  erro_.reset();
  emit changed();
}

bool CaixaProvider::falhar(const QString& mensagem) {
  erro_ = mensagem;
  emit changed();
  return false;
}

void CaixaProvider::atualizarFilial(const std::optional<QString>& filialId) {
  if (filialId == filialId_) return;
  filialId_ = filialId;
  QMetaObject::invokeMethod(
      this, [this] { carregarCaixaAberto(); }, Qt::QueuedConnection);
}

void CaixaProvider::carregarCaixaAberto() {
  iniciar();
  try {
    diaOperacionalAtual_ = repo_.dias().getDiaOperacionalAberto();
    // the session of this terminal and of the operator logged in here
    const std::optional<QString> operador = AuditContext::current().usuarioId();
    caixaAtual_ = repo_.getCaixaAberto(filialId_, terminal(), operador);
    if (!caixaAtual_) {
      movimentacoes_.clear();
      totaisPorForma_.clear();
      cancelamentosEmOutroCaixa_.clear();
      dinheiroEsperadoCentavos_ = 0;
      gaveta_ = {};
    } else {
      if (!diaOperacionalAtual_ && caixaAtual_->diaOperacionalId)
        diaOperacionalAtual_ = repo_.dias().getById(*caixaAtual_->diaOperacionalId);
      {
        // the stored totals brought back to the movements: the program's own upkeep, whoever looks
        const EscopoDeOperacao upkeep = EscopoDeOperacao::sistema(QStringLiteral("totais do caixa refeitos"));
        repo_.recalcularTotaisCaixa(caixaAtual_->id);
      }
      caixaAtual_ = repo_.getCaixaAberto(filialId_, terminal(), operador);
      if (caixaAtual_) {
        movimentacoes_ = repo_.getMovimentacoes(caixaAtual_->id);
        totaisPorForma_ = repo_.getTotaisPorFormaPagamento(caixaAtual_->id);
        gaveta_ = repo_.figurasDaGaveta(caixaAtual_->id);
        dinheiroEsperadoCentavos_ = gaveta_.saldo();
        cancelamentosEmOutroCaixa_ = repo_.cancelamentosPagosEmOutroCaixa(caixaAtual_->id);
      }
    }
  } catch (const std::exception& e) {
    erro_ = QStringLiteral("Erro ao carregar caixa: ") + QString::fromUtf8(e.what());
  }
  emit changed();
}

bool CaixaProvider::abrirCaixa(qint64 valorAberturaCentavos, const std::optional<QString>& observacao,
                               const std::optional<QString>& usuarioId) {
  iniciar();
  try {
    const GuardaDeAcesso::Resultado quem = GuardaDeAcesso::exigir(
        {.codigo = QStringLiteral("CASH_OPEN"), .descricao = QStringLiteral("abrir o caixa")}, database_);
    const std::optional<QString> operador = quem.usuario ? std::optional<QString>(quem.usuario->id) : usuarioId;
    const std::optional<QString> diaId =
        diaOperacionalAtual_ ? std::optional<QString>(diaOperacionalAtual_->id) : std::nullopt;
    caixaAtual_ = repo_.abrirCaixa(valorAberturaCentavos, diaId, filialId_, observacao, operador, terminal());
    auditarCaixa(QStringLiteral("CAIXA_ABERTURA"),
                 QStringLiteral("Abertura de caixa com ") + CurrencyFormatter::formatCentavos(valorAberturaCentavos),
                 quem, caixaAtual_->id, {{QStringLiteral("valor_centavos"), valorAberturaCentavos}});
    movimentacoes_.clear();
    totaisPorForma_.clear();
    cancelamentosEmOutroCaixa_.clear();
    dinheiroEsperadoCentavos_ = valorAberturaCentavos;
    gaveta_ = {};
    gaveta_.abertura = valorAberturaCentavos;
    if (!diaOperacionalAtual_ && caixaAtual_->diaOperacionalId)
      diaOperacionalAtual_ = repo_.dias().getById(*caixaAtual_->diaOperacionalId);
    carregarHistoricoCaixas();
  } catch (const std::exception& e) {
    return falhar(semPrefixoExcecao(QString::fromUtf8(e.what())));
  }
  emit changed();
  return true;
}

namespace {

// closed sessions and days, with their counted and expected amounts
bool podeVerHistorico(const std::shared_ptr<Database>& d) {
  return GuardaDeAcesso::podeVer(QStringLiteral("CASH_HISTORY_VIEW"), d);
}

}  // namespace

void CaixaProvider::carregarHistoricoCaixas() {
  try {
    historicoCaixas_ = podeVerHistorico(database_) ? repo_.getHistoricoCaixas() : QList<CaixaModel>{};
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("Erro ao carregar histórico de caixas: ") + QString::fromUtf8(e.what()));
    return;
  }
  emit changed();
}

QList<TurnoCaixaModel> CaixaProvider::lerTurnos() const {
  if (!GuardaDeAcesso::podeVer(QStringLiteral("CASH_TURNO_VIEW"), database_)) return {};
  return TurnoCaixaRepository(database_).getAll();
}

void CaixaProvider::carregarHistoricoDias() {
  try {
    if (podeVerHistorico(database_))
      historicoDias_ = repo_.dias().getHistoricoDias();
    else
      historicoDias_.clear();
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("Erro ao carregar histórico de dias operacionais: ") + QString::fromUtf8(e.what()));
    return;
  }
  emit changed();
}

bool CaixaProvider::iniciarConferencia() {
  if (!caixaAtual_) return false;
  iniciar();
  try {
    // counting the drawer is the closing's first step
    const GuardaDeAcesso::Resultado ato = GuardaDeAcesso::exigir(
        {.codigo = QStringLiteral("CASH_CLOSE"), .descricao = QStringLiteral("fechar o caixa")}, database_);
    repo_.iniciarConferencia(caixaAtual_->id);
    carregarCaixaAberto();
  } catch (const AppException& e) {
    return falhar(e.mensagem());
  } catch (const std::exception& e) {
    return falhar(QStringLiteral("Erro ao iniciar conferência: ") + QString::fromUtf8(e.what()));
  }
  emit changed();
  return true;
}

bool CaixaProvider::fecharCaixa(qint64 contadoCentavos, const std::optional<QString>& observacao) {
  if (!caixaAtual_) return false;
  iniciar();
  try {
    const GuardaDeAcesso::Resultado ato = GuardaDeAcesso::exigir(
        {.codigo = QStringLiteral("CASH_CLOSE"), .descricao = QStringLiteral("fechar o caixa")}, database_);
    // the expected cash is the one recomputed inside the closing transaction
    ultimoFechamento_ = repo_.fecharCaixa(caixaAtual_->id, contadoCentavos, observacao);
    caixaAtual_.reset();
    movimentacoes_.clear();
    totaisPorForma_.clear();
    cancelamentosEmOutroCaixa_.clear();
    dinheiroEsperadoCentavos_ = 0;
    gaveta_ = {};
    carregarHistoricoCaixas();
    carregarHistoricoDias();
  } catch (const AppException& e) {
    return falhar(e.mensagem());
  } catch (const std::exception& e) {
    return falhar(QStringLiteral("Erro ao fechar caixa: ") + QString::fromUtf8(e.what()));
  }
  emit changed();
  return true;
}

bool CaixaProvider::abrirDiaOperacional(const QString& data, const QString& observacao,
                                        const std::optional<QString>& usuarioId) {
  iniciar();
  try {
    const GuardaDeAcesso::Resultado ato = GuardaDeAcesso::exigir(
        {.codigo = QStringLiteral("CASH_OPEN"), .descricao = QStringLiteral("abrir o dia de operação")}, database_);
    diaOperacionalAtual_ = repo_.dias().abrirNovoDiaOperacional(data, observacao, usuarioId);
    carregarHistoricoDias();
  } catch (const std::exception& e) {
    return falhar(semPrefixoExcecao(QString::fromUtf8(e.what())));
  }
  emit changed();
  return true;
}

bool CaixaProvider::encerrarDiaOperacional(const QString& observacao, const std::optional<QString>& usuarioId) {
  if (!diaOperacionalAtual_) return false;
  iniciar();
  try {
    const GuardaDeAcesso::Resultado ato = GuardaDeAcesso::exigir(
        {.codigo = QStringLiteral("CASH_CLOSE"), .descricao = QStringLiteral("encerrar o dia de operação")}, database_);
    repo_.dias().encerrarDiaOperacional(diaOperacionalAtual_->id, observacao, usuarioId);
    diaOperacionalAtual_.reset();
    carregarHistoricoDias();
  } catch (const std::exception& e) {
    return falhar(semPrefixoExcecao(QString::fromUtf8(e.what())));
  }
  emit changed();
  return true;
}

std::optional<QString> CaixaProvider::recusaDoMovimento(bool suprimento, qint64 valor) const {
  try {
    return GuardaDeAcesso::recusa(pedidoDoMovimento(suprimento, valor, QString()), database_);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
}

bool CaixaProvider::movimentar(TipoMovimentacaoCaixa tipo, qint64 valor, const QString& motivo,
                               const std::optional<QString>& usuarioId, const QString& autorizadorId) {
  if (!caixaAtual_) return false;
  const bool suprimento = tipo == TipoMovimentacaoCaixa::SUPRIMENTO;
  iniciar();
  try {
    MovimentacaoCaixaModel m;
    m.id = UuidUtil::v7();
    // the right, the ceiling and the release are judged now, on the user as stored
    // its release spent with the movement below, or not at all
    GuardaDeAcesso::Pedido pedido = pedidoDoMovimento(suprimento, valor, autorizadorId, m.id);
    pedido.gastaAoGravar = true;
    const GuardaDeAcesso::Resultado quem = GuardaDeAcesso::exigir(pedido, database_);
    m.caixaId = caixaAtual_->id;
    m.diaOperacionalId = caixaAtual_->diaOperacionalId;
    m.tipo = tipo;
    m.valorCentavos = valor;
    m.usuarioId = quem.usuario ? std::optional<QString>(quem.usuario->id) : usuarioId;
    const QString texto = motivo.trimmed();
    m.descricao = !texto.isEmpty() ? texto
                  : suprimento     ? QStringLiteral("Suprimento de caixa")
                                   : QStringLiteral("Sangria de caixa");
    m.motivo = m.descricao;
    // the movement, its audit row and the spending of the release commit together or not at all
    (database_ ? database_ : DatabaseHelper::instance().database())->transaction([&](DatabaseTransaction& tx) {
      repo_.addMovimentacao(tx, m);
      auditarCaixa(suprimento ? QStringLiteral("CAIXA_SUPRIMENTO") : QStringLiteral("CAIXA_SANGRIA"),
                   (suprimento ? QStringLiteral("Suprimento de ") : QStringLiteral("Sangria de ")) +
                       CurrencyFormatter::formatCentavos(valor) + QStringLiteral(": ") + m.descricao,
                   quem, m.caixaId,
                   {{QStringLiteral("movimentacao_id"), m.id}, {QStringLiteral("valor_centavos"), valor}}, &tx);
    });
    carregarCaixaAberto();
  } catch (const AppException& e) {
    return falhar(e.mensagem());  // a refusal reads as it is: nothing was written
  } catch (const std::exception& e) {
    return falhar(
        (suprimento ? QStringLiteral("Erro ao realizar suprimento: ") : QStringLiteral("Erro ao realizar sangria: ")) +
        QString::fromUtf8(e.what()));
  }
  emit changed();
  return true;
}

bool CaixaProvider::realizarSuprimento(qint64 valorCentavos, const QString& motivo,
                                       const std::optional<QString>& usuarioId, const QString& autorizadorId) {
  return movimentar(TipoMovimentacaoCaixa::SUPRIMENTO, valorCentavos, motivo, usuarioId, autorizadorId);
}

bool CaixaProvider::realizarSangria(qint64 valorCentavos, const QString& motivo,
                                    const std::optional<QString>& usuarioId, const QString& autorizadorId) {
  return movimentar(TipoMovimentacaoCaixa::SANGRIA, valorCentavos, motivo, usuarioId, autorizadorId);
}
