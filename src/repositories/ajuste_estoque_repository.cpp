#include "repositories/ajuste_estoque_repository.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/movimentos_status.h"
#include "core/utils/trava.h"
#include "models/ajuste_estoque_politicas.h"
#include "models/movimentacao_estoque_model.h"
#include "models/produto_model.h"
#include "models/usuario_model.h"
#include "repositories/limites_retaguarda.h"
#include "repositories/movimentacao_estoque_repository.h"
#include "repositories/outbox_port.h"
#include "repositories/retentativa_transacao.h"

namespace {

const QString kAjustes = QStringLiteral("ajustes_estoque");
const QString kItens = QStringLiteral("ajuste_estoque_itens");

bool ajTemTexto(const std::optional<QString>& t) { return t && !t->trimmed().isEmpty(); }

}  // namespace

namespace {

// The balance rows an adjustment reads and then moves, held first and in the products' order
// (as every stock writer takes them), so the balances judged are the ones moved.
void ajTravarSaldos(DatabaseExecutor& tx, const QString& armazemId, QStringList produtos) {
  std::sort(produtos.begin(), produtos.end());
  produtos.removeDuplicates();
  for (const QString& p : produtos) MovimentacaoEstoqueRepository::travarSaldo(tx, armazemId, p, false);
}

}  // namespace

AjusteEstoqueRepository::AjusteEstoqueRepository(OutboxPort& outbox) : outbox_(outbox) {}
AjusteEstoqueRepository::AjusteEstoqueRepository(std::shared_ptr<Database> database, OutboxPort& outbox)
    : database_(std::move(database)), outbox_(outbox) {}

std::shared_ptr<Database> AjusteEstoqueRepository::db() const {
  auto d = database_ ? database_ : DatabaseHelper::instance().database();
  // the guard seeds the reasons and rights: once per database object and process
  static Trava mutex{"ajuste_estoque_repository:mutex"};
  static std::vector<std::weak_ptr<Database>> guardados;
  bool guardado = false;
  {
    std::lock_guard lock(mutex);
    std::erase_if(guardados, [](const std::weak_ptr<Database>& w) { return w.expired(); });
    for (const auto& w : guardados)
      if (w.lock() == d) guardado = true;
  }
  // inside a server's transaction the guard waits (and is asked again next time)
  if (!guardado && !DatabaseMigrations::estruturaFicaParaAbertura(*d)) {
    DatabaseMigrations::garantirEstruturaAjustePerdas(*d);
    std::lock_guard lock(mutex);
    guardados.push_back(d);
  }
  return d;
}

// The row as stored is the payload, with its sync identity.
void AjusteEstoqueRepository::enfileirar(DatabaseExecutor& tx, const QString& tabela, const QString& id,
                                         const QString& operacao) const {
  const DbRows r = tx.rawQuery(QStringLiteral("SELECT * FROM ") + (tabela == kAjustes ? kAjustes : kItens) +
                                   QStringLiteral(" WHERE id = ? LIMIT 1"),
                               {id});
  if (r.isEmpty()) return;
  QVariantMap payload = r.first();
  const QVariant sync = payload.value(QStringLiteral("sync_id"));
  const QString syncId = sync.isNull() || sync.toString().isEmpty() ? id : sync.toString();
  payload.insert(QStringLiteral("sync_id"), syncId);
  // the adjustment's writes leave the version alone: the stored one is the one the edit was made on
  outbox_.adicionarOutbox(tx, tabela, syncId, operacao, payload, OutboxPort::versaoDaLinha(payload));
}

AjusteEstoqueModel AjusteEstoqueRepository::registrarAjuste(const RegistroAjusteEstoque& r,
                                                            const UsuarioModel& usuario) const {
  auto d = db();
  const QDateTime agora = QDateTime::currentDateTime();
  const QString agoraIso = agora.toString(Qt::ISODateWithMs);
  const StockAdjustmentPolicyService& politica = StockAdjustmentPolicyService::instance();
  if (!politica.canCreate(r.tipo, usuario))
    throw AppException(QStringLiteral("Usuário não possui permissão para registrar esta operação de estoque."));
  if (r.itens.isEmpty()) throw AppException(QStringLiteral("O ajuste deve conter ao menos um produto."));
  // the stored reason decides its note, approval and batch rules, not the caller's copy
  const DbRows linhaMotivo =
      d->rawQuery(QStringLiteral("SELECT * FROM motivos_ajuste_estoque WHERE id = ? LIMIT 1"), {r.motivo.id});
  if (linhaMotivo.isEmpty()) throw AppException(QStringLiteral("Motivo de ajuste não encontrado."));
  const MotivoAjusteEstoqueModel motivo = MotivoAjusteEstoqueModel::fromMap(linhaMotivo.first());
  const std::optional<QString> nota =
      ajTemTexto(r.observacao) ? std::optional<QString>(r.observacao->trimmed()) : std::nullopt;
  if (motivo.exigeObservacao && !nota)
    throw AppException(QStringLiteral("O motivo informado exige preenchimento obrigatório de observação."));
  // each line's quantity within what the counter takes (up to 99.999, 3 decimals), as a manual move's
  for (const AjusteEstoqueItemModel& item : r.itens) {
    if (!std::isfinite(item.quantidade) || item.quantidade <= 0)
      throw AppException(QStringLiteral("A quantidade deve ser maior que zero."));
    LimitesRetaguarda::validarLinha(*d, kItens,
                                    {{QStringLiteral("quantidade"), item.quantidade},
                                     {QStringLiteral("preco_custo_unitario_centavos"), item.precoCustoUnitarioCentavos},
                                     {QStringLiteral("lote"), item.lote ? QVariant(*item.lote) : QVariant()}});
  }
  LimitesRetaguarda::validarTextos(
      *d, QStringLiteral("ajustes_estoque"),
      {{QStringLiteral("notes"), nota.value_or(QString()), QStringLiteral("A observação")}});
  LimitesRetaguarda::validarTextos(
      *d, QStringLiteral("movimentacoes_estoque"),
      {{QStringLiteral("motivo"), motivo.descricao + (nota ? QStringLiteral(": ") + *nota : QString()),
        QStringLiteral("O motivo com a observação")}});

  return RetentativaTransacao::executar(
      *d, QStringLiteral("registrar o ajuste de estoque"), RetentativaTransacao::estoque(),
      [&](DatabaseTransaction& tx) {
        const DbRows armazem =
            tx.rawQuery(QStringLiteral("SELECT filial_id FROM armazens WHERE id = ? AND deletado_em IS NULL LIMIT 1"),
                        {r.armazemId});
        if (armazem.isEmpty() || armazem.first().value(QStringLiteral("filial_id")).toString() != r.filialId)
          throw AppException(QStringLiteral("Armazém não encontrado nesta loja."));
        QStringList produtos;
        for (const AjusteEstoqueItemModel& item : r.itens) produtos << item.produtoId;
        ajTravarSaldos(tx, r.armazemId, produtos);

        const bool baixa = AjusteEstoqueModel::baixaEstoque(r.tipo);
        QHash<QString, double> variacaoAnterior;  // what earlier lines of this adjustment moved, per product
        QList<AjusteEstoqueItemModel> linhas;
        bool exigeAprovacao = r.aguardarAprovacao;
        qint64 total = 0;
        for (const AjusteEstoqueItemModel& item : r.itens) {
          const DbRows p = tx.rawQuery(QStringLiteral("SELECT * FROM produtos WHERE id = ? LIMIT 1"), {item.produtoId});
          if (p.isEmpty())
            throw AppException(QStringLiteral("Produto ") + item.produtoId + QStringLiteral(" não encontrado."));
          const ProdutoModel produto = ProdutoModel::fromMap(p.first());
          const double saldoAnterior = MovimentacaoEstoqueRepository::saldo(tx, r.armazemId, item.produtoId) +
                                       variacaoAnterior.value(item.produtoId);
          const double q = item.quantidade;
          if (!std::isfinite(q) || q <= 0) throw AppException(QStringLiteral("A quantidade deve ser maior que zero."));
          if (baixa)
            if (const auto recusa = politica.validateQuantity(q, saldoAnterior)) throw AppException(*recusa);
          if (politica.requiresLot(motivo, &produto) && !ajTemTexto(item.lote) && !ajTemTexto(produto.lote) &&
              r.tipo == TipoAjusteEstoque::VENCIMENTO)
            throw AppException(QStringLiteral("Operação por vencimento exige a identificação do lote."));
          const qint64 unitario =
              produto.precoCustoCentavos >= 1 ? produto.precoCustoCentavos : item.precoCustoUnitarioCentavos;
          const qint64 custo = std::llround(static_cast<double>(unitario) * q);
          if (StockAdjustmentPolicyService::exigeAprovacao(motivo, custo, q, saldoAnterior)) exigeAprovacao = true;
          AjusteEstoqueItemModel linha = item;
          if (linha.id.isEmpty()) linha.id = AjusteEstoqueItemModel().id;
          linha.saldoAnterior = saldoAnterior;
          linha.novoSaldo = baixa ? saldoAnterior - q : saldoAnterior + q;
          linha.precoCustoUnitarioCentavos = unitario;
          linha.custoTotalCentavos = custo;
          linha.potentialSalePriceCentavos = produto.precoVendaCentavos;
          variacaoAnterior[item.produtoId] += baixa ? -q : q;
          total += custo;
          linhas << linha;
        }

        const FiscalAdjustmentEvaluation fiscal = FiscalStockAdjustmentPolicy::instance().evaluate(motivo, r.tipo);
        AjusteEstoqueModel h;
        h.empresaId = r.empresaId;
        h.filialId = r.filialId;
        h.armazemId = r.armazemId;
        h.tipo = r.tipo;
        h.motivoId = motivo.id;
        h.motivoDescricao = motivo.descricao;
        h.status = exigeAprovacao ? StatusAjusteEstoque::PENDING_APPROVAL : StatusAjusteEstoque::CONFIRMED;
        h.fiscalStatus = fiscal.fiscalStatus;
        h.criadoPor = usuario.id;
        h.observacao = nota;
        h.custoTotalCentavos = total;
        h.criadoEm = agora;
        h.numeroDocumento = h.id.left(8);
        const bool confirmado = h.status == StatusAjusteEstoque::CONFIRMED;
        if (confirmado) {
          h.aprovadoPor = usuario.id;
          h.confirmadoPor = usuario.id;
          h.confirmadoEm = agora;
        }
        tx.insert(kAjustes, h.toMap());
        enfileirar(tx, kAjustes, h.id);
        for (AjusteEstoqueItemModel& l : linhas) {
          l.ajusteId = h.id;
          l.fiscalStatus = fiscal.fiscalStatus;
          tx.insert(kItens, {{QStringLiteral("id"), l.id},
                             {QStringLiteral("adjustment_id"), h.id},
                             {QStringLiteral("product_id"), l.produtoId},
                             {QStringLiteral("lot_id"), l.lote ? QVariant(*l.lote) : QVariant()},
                             {QStringLiteral("quantidade"), l.quantidade},
                             {QStringLiteral("previous_balance"), l.saldoAnterior},
                             {QStringLiteral("new_balance"), l.novoSaldo},
                             {QStringLiteral("unit_cost_centavos"), l.precoCustoUnitarioCentavos},
                             {QStringLiteral("total_cost_centavos"), l.custoTotalCentavos},
                             {QStringLiteral("potential_sale_price_centavos"),
                              l.potentialSalePriceCentavos ? QVariant(*l.potentialSalePriceCentavos) : QVariant()},
                             {QStringLiteral("fiscal_status"), AjusteEnums::nome(l.fiscalStatus)}});
          enfileirar(tx, kItens, l.id);
        }
        if (confirmado)
          aplicarEfeitoFisico(tx, h, linhas, motivo.descricao + (nota ? QStringLiteral(": ") + *nota : QString()),
                              agoraIso, usuario.id);
        h.itens = linhas;
        return h;
      });
}

void AjusteEstoqueRepository::aplicarEfeitoFisico(DatabaseExecutor& tx, const AjusteEstoqueModel& h,
                                                  const QList<AjusteEstoqueItemModel>& linhas,
                                                  const QString& motivoTexto, const QString& agoraIso,
                                                  const QString& usuarioId) const {
  const bool baixa = AjusteEstoqueModel::baixaEstoque(h.tipo);
  for (const AjusteEstoqueItemModel& l : linhas) {
    MovimentacaoEstoqueModel mov;
    mov.produtoId = l.produtoId;
    mov.tipo = AjusteEstoqueModel::tipoMovimentacao(h.tipo);
    // the ledger holds the signed change, as every other writer of it
    mov.quantidade = baixa ? -l.quantidade : l.quantidade;
    mov.motivo = motivoTexto;
    mov.filialId = h.filialId;
    mov.armazemId = h.armazemId;
    mov.origemTipo = OrigemMovimentacao::kAjusteEstoque;
    mov.origemId = h.id;
    if (!usuarioId.trimmed().isEmpty()) mov.usuarioId = usuarioId;
    mov.dataHora = QDateTime::currentDateTimeUtc();
    MovimentacaoEstoqueRepository::registrar(tx, outbox_, mov, agoraIso);
  }
}

AjusteEstoqueModel AjusteEstoqueRepository::aprovarAjuste(const QString& ajusteId, const QString& aprovadorId) const {
  auto d = db();
  const QDateTime agora = QDateTime::currentDateTime();
  const QString agoraIso = agora.toString(Qt::ISODateWithMs);
  return RetentativaTransacao::executar(
      *d, QStringLiteral("aprovar o ajuste de estoque"), RetentativaTransacao::estoque(), [&](DatabaseTransaction& tx) {
        const DbRows r = tx.rawQuery(QStringLiteral("SELECT * FROM ajustes_estoque WHERE id = ? LIMIT 1"), {ajusteId});
        if (r.isEmpty()) throw AppException(QStringLiteral("Ajuste de estoque não encontrado."));
        AjusteEstoqueModel h = AjusteEstoqueModel::fromMap(r.first());
        if (h.status != StatusAjusteEstoque::PENDING_APPROVAL)
          throw AppException(QStringLiteral("Este ajuste não está aguardando aprovação."));
        // the same write only moves a row still pending: a second approval finds none
        MovimentosStatus::mover(tx, kAjustes, QStringLiteral("status"), ajusteId,
                                r.first().value(QStringLiteral("status")).toString(), QStringLiteral("CONFIRMED"),
                                {{QStringLiteral("approved_by"), aprovadorId},
                                 {QStringLiteral("confirmed_by"), aprovadorId},
                                 {QStringLiteral("confirmed_at"), agoraIso},
                                 {QStringLiteral("updated_at"), agoraIso}},
                                QStringLiteral("Este ajuste não está aguardando aprovação."));
        QList<AjusteEstoqueItemModel> linhas;
        for (const DbRow& i :
             tx.rawQuery(QStringLiteral("SELECT * FROM ajuste_estoque_itens WHERE adjustment_id = ?"), {ajusteId}))
          linhas << AjusteEstoqueItemModel::fromMap(i);
        if (linhas.isEmpty()) throw AppException(QStringLiteral("O ajuste deve conter ao menos um produto."));
        QStringList produtos;
        for (const AjusteEstoqueItemModel& l : linhas) produtos << l.produtoId;
        ajTravarSaldos(tx, h.armazemId, produtos);
        const bool baixa = AjusteEstoqueModel::baixaEstoque(h.tipo);
        QHash<QString, double> variacaoAnterior;
        for (const AjusteEstoqueItemModel& l : linhas) {
          const double atual =
              MovimentacaoEstoqueRepository::saldo(tx, h.armazemId, l.produtoId) + variacaoAnterior.value(l.produtoId);
          if (!std::isfinite(l.quantidade) || l.quantidade <= 0)
            throw AppException(QStringLiteral("A quantidade deve ser maior que zero."));
          if (baixa)
            if (const auto recusa = StockAdjustmentPolicyService::instance().validateQuantity(l.quantidade, atual))
              throw AppException(*recusa);
          variacaoAnterior[l.produtoId] += baixa ? -l.quantidade : l.quantidade;
        }
        const DbRows m = tx.rawQuery(
            QStringLiteral("SELECT descricao FROM motivos_ajuste_estoque WHERE id = ? LIMIT 1"), {h.motivoId});
        const QString descricao =
            m.isEmpty() ? AjusteEnums::nome(h.tipo) : m.first().value(QStringLiteral("descricao")).toString();
        const QString nota = h.observacao.value_or(QString()).trimmed();
        // the stock moves when the approver confirms it: the ledger rows are theirs
        aplicarEfeitoFisico(tx, h, linhas, descricao + (nota.isEmpty() ? QString() : QStringLiteral(": ") + nota),
                            agoraIso, aprovadorId);
        enfileirar(tx, kAjustes, h.id, QStringLiteral("UPDATE"));
        h.status = StatusAjusteEstoque::CONFIRMED;
        h.aprovadoPor = aprovadorId;
        h.confirmadoPor = aprovadorId;
        h.confirmadoEm = agora;
        h.motivoDescricao = descricao;
        h.itens = linhas;
        return h;
      });
}

QList<AjusteEstoqueModel> AjusteEstoqueRepository::listarPendentes(const QString& filialId) const {
  auto d = db();
  QList<AjusteEstoqueModel> out;
  for (const DbRow& row :
       d->rawQuery(QStringLiteral("SELECT a.*, m.descricao AS motivo_descricao FROM ajustes_estoque a LEFT JOIN "
                                  "motivos_ajuste_estoque m ON m.id = a.motivo_id WHERE a.filial_id = ? AND a.status = "
                                  "'PENDING_APPROVAL' ORDER BY a.created_at DESC LIMIT 100"),
                   {filialId})) {
    AjusteEstoqueModel a = AjusteEstoqueModel::fromMap(row);
    for (const DbRow& i : d->rawQuery(
             QStringLiteral("SELECT i.*, p.descricao AS produto_descricao, p.codigo_interno AS produto_codigo_interno, "
                            "p.unidade AS produto_unidade FROM ajuste_estoque_itens i LEFT JOIN produtos p ON p.id = "
                            "i.product_id WHERE i.adjustment_id = ?"),
             {a.id}))
      a.itens << AjusteEstoqueItemModel::fromMap(i);
    out << a;
  }
  return out;
}

QList<AjusteEstoqueModel> AjusteEstoqueRepository::listarAjustes(const std::optional<QString>& filialId) const {
  auto d = db();
  const bool porLoja = filialId && !filialId->isEmpty();
  const DbRows rows =
      porLoja ? d->rawQuery(QStringLiteral("SELECT * FROM ajustes_estoque WHERE filial_id = ? ORDER BY created_at DESC "
                                           "LIMIT 100"),
                            {*filialId})
              : d->rawQuery(QStringLiteral("SELECT * FROM ajustes_estoque ORDER BY created_at DESC LIMIT 100"));
  QList<AjusteEstoqueModel> out;
  out.reserve(rows.size());
  for (const DbRow& row : rows) {
    AjusteEstoqueModel a = AjusteEstoqueModel::fromMap(row);
    for (const DbRow& i :
         d->rawQuery(QStringLiteral("SELECT * FROM ajuste_estoque_itens WHERE adjustment_id = ?"), {a.id}))
      a.itens << AjusteEstoqueItemModel::fromMap(i);
    out << a;
  }
  return out;
}

QList<MotivoAjusteEstoqueModel> AjusteEstoqueRepository::listarMotivos() const {
  QList<MotivoAjusteEstoqueModel> out;
  for (const DbRow& row :
       db()->rawQuery(QStringLiteral("SELECT * FROM motivos_ajuste_estoque WHERE ativo = 1 ORDER BY descricao ASC")))
    out << MotivoAjusteEstoqueModel::fromMap(row);
  return out;
}

double AjusteEstoqueRepository::getSaldoProdutoArmazem(const QString& armazemId, const QString& produtoId) const {
  return MovimentacaoEstoqueRepository::saldo(*db(), armazemId, produtoId);
}
