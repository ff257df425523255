// The field maps of the apply branches and the upsert they share, the branch of a promotion's
// link to a store (a link is never updated), and a title's settlements with the figures they give
// it. The tables applied through a field map are in sync_aplicacao_tabelas.cpp.
#include <tuple>
#include <utility>

#include "core/app_exception.h"
#include "core/database/interfaces/database_executor.h"
#include "repositories/outbox_port.h"
#include "repositories/titulo_baixa_escrita.h"
#include "services/pricing/promotion_service.h"
#include "services/sync_service/sync_aplicacao.h"
#include "services/sync_service/sync_aplicacao_mapa.h"
#include "services/sync_service/sync_service.h"

QVariant SyncMapa::primeiroDe(const QVariantMap& p, const QStringList& chaves) {
  for (const QString& c : chaves) {
    const QVariant v = p.value(c);
    if (SyncCampos::temValor(v)) return v;
  }
  return {};
}

QVariantMap SyncMapa::montar(const QList<Campo>& campos, const AlteracaoServidor& a) {
  QVariantMap out;
  for (const Campo& c : campos) {
    QVariant v = primeiroDe(a.payload, c.chaves);
    if (!SyncCampos::temValor(v)) {
      if (c.padrao == Padrao::agora)
        v = a.agora;
      else if (c.padrao == Padrao::dataHoje)
        v = a.agora.left(10);
      else
        v = c.valor;
    } else if (c.conversao == Conversao::real) {
      v = SyncCampos::real(v, QString::fromLatin1(c.coluna));
    } else if (c.conversao == Conversao::texto) {
      v = SyncCampos::texto(v);
    }
    out.insert(QString::fromLatin1(c.coluna), v);
  }
  return out;
}

QString SyncMapa::syncIdDe(const AlteracaoServidor& a, bool comUuid) {
  QVariant s = a.payload.value(QStringLiteral("sync_id"));
  if (!SyncCampos::temValor(s) && comUuid) s = a.payload.value(QStringLiteral("uuid"));
  const QString t = SyncCampos::texto(s);
  return t.isEmpty() ? a.entityId : t;
}

QVariant SyncMapa::exclusaoEm(const AlteracaoServidor& a) {
  const QVariant v = SyncCampos::primeiro(a.payload, {"deleted_at", "deletado_em"});
  return SyncCampos::temValor(v) ? v : QVariant(a.agora);
}

void SyncService::gravarPorMapa(DatabaseTransaction& tx, const QString& tabela, const AlteracaoServidor& a,
                                const std::optional<QVariantMap>& local, const QString& syncId,
                                const QVariantMap& exclusao, QVariantMap valores, const QVariant& criadoEm) {
  const QString localId = local ? local->value(QStringLiteral("id")).toString() : QString();
  if (a.exclusao) {
    if (local)
      safeUpdate(tx, tabela, exclusao, QStringLiteral("id = ?"), {localId});
    else
      safeUpdate(tx, tabela, exclusao, QStringLiteral("id = ? OR sync_id = ?"), {a.entityId, syncId});
    return;
  }
  if (!valores.contains(QStringLiteral("sync_id"))) {
    // the sync-id rule: the change's, else the local row's, else the entity id
    QString s = syncId;
    if (s.isEmpty() && local) s = local->value(QStringLiteral("sync_id")).toString();
    valores.insert(QStringLiteral("sync_id"), s.isEmpty() ? a.entityId : s);
  }
  if (!local) {
    if (!valores.contains(QStringLiteral("id"))) valores.insert(QStringLiteral("id"), a.entityId);
    valores.insert(QStringLiteral("criado_em"), criadoEm.isValid() ? criadoEm : QVariant(a.agora));
    safeInsert(tx, tabela, valores, ConflictAlgorithm::Ignore);
  } else {
    safeUpdate(tx, tabela, valores, QStringLiteral("id = ?"), {localId});
  }
}

bool SyncService::aplicarPromocaoFilial(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  const QString tabela = QStringLiteral("promocao_filiais");
  if (a.exclusao) {
    safeUpdate(tx, tabela,
               {{QStringLiteral("deletado_em"), SyncMapa::exclusaoEm(a)},
                {QStringLiteral("deletado_por"), SyncCampos::ou(a.payload, {"deleted_by"}, QStringLiteral("sync"))}},
               QStringLiteral("id = ? OR sync_id = ?"), {a.entityId, a.entityId});
  } else if (tx.rawQuery(QStringLiteral("SELECT id FROM promocao_filiais WHERE id = ? LIMIT 1"), {a.entityId})
                 .isEmpty()) {
    // a link is never updated: it exists or it does not
    safeInsert(tx, tabela,
               {{QStringLiteral("id"), a.entityId},
                {QStringLiteral("sync_id"), a.entityId},
                {QStringLiteral("promocao_id"), SyncCampos::primeiro(a.payload, {"promotion_id", "promocao_id"})},
                {QStringLiteral("filial_id"), SyncCampos::primeiro(a.payload, {"branch_id", "filial_id"})},
                {QStringLiteral("criado_em"), SyncCampos::ou(a.payload, {"created_at", "criado_em"}, a.agora)},
                {QStringLiteral("criado_por"), SyncCampos::primeiro(a.payload, {"created_by", "criado_por"})},
                {QStringLiteral("deletado_em"), SyncCampos::primeiro(a.payload, {"deleted_at", "deletado_em"})},
                {QStringLiteral("deletado_por"), SyncCampos::primeiro(a.payload, {"deleted_by", "deletado_por"})}},
               ConflictAlgorithm::Ignore);
  }
  PromotionService::instance().invalidarCache();
  return true;
}

namespace {

// The title table a settlement of this kind belongs to.
std::pair<QString, TituloBaixaEscrita::Lado> tituloDaBaixa(const QString& tipo) {
  if (tipo.trimmed().toUpper() == QLatin1String("PAGAR"))
    return {QStringLiteral("contas_pagar"), TituloBaixaEscrita::Lado::pagar};
  return {QStringLiteral("contas_receber"), TituloBaixaEscrita::Lado::receber};
}

QString chaveFigura(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return QStringLiteral("\x01");
  bool ok = false;
  const double d = v.toDouble(&ok);
  if (ok && v.typeId() != QMetaType::QString) return QString::number(static_cast<qint64>(d));
  return v.toString();
}

}  // namespace

bool SyncService::aplicarBaixaTitulo(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  // a settlement is its writer's record of money taken or paid, and its reversal the only edit
  // it ever gets: every terminal keeps it as sent, and the title's figures are then worked out
  // from all of them (derivarFigurasDoTitulo)
  const QString tabela = QStringLiteral("titulo_baixas");
  const QSet<QString> cols = obterColunasTabela(tx, tabela);
  if (cols.isEmpty()) return true;  // the table is not on this file yet
  const std::optional<QVariantMap> local = localizarEntidadeLocal(tx, tabela, a.entityId, a.syncId);
  if (a.operacao == QLatin1String("DELETE")) {
    if (local) tx.remove(tabela, QStringLiteral("id = ?"), {local->value(QStringLiteral("id"))});
    return true;
  }
  QVariantMap linha;
  for (auto it = a.payload.cbegin(); it != a.payload.cend(); ++it)
    if (it.key() != QLatin1String("id") && cols.contains(it.key())) linha.insert(it.key(), sanitizarValor(it.value()));
  const QString tipo = SyncCampos::texto(linha.value(QStringLiteral("tipo"))).trimmed();
  const QString titulo = SyncCampos::texto(linha.value(QStringLiteral("titulo_id"))).trimmed();
  if (tipo.isEmpty() || titulo.isEmpty() || !SyncCampos::temValor(linha.value(QStringLiteral("data_baixa"))))
    throw AppException(QStringLiteral("Baixa %1 recebida sem o tipo, o título ou a data: recusada.").arg(a.entityId));
  // the title as this terminal keeps it
  if (const auto t = localizarEntidadeLocal(tx, tituloDaBaixa(tipo).first, titulo, titulo))
    linha.insert(QStringLiteral("titulo_id"), t->value(QStringLiteral("id")));
  if (!SyncCampos::temValor(linha.value(QStringLiteral("status"))))
    linha.insert(QStringLiteral("status"), QStringLiteral("EFETIVADA"));
  // the id it travels by, as its writer's row has it once sent (a copy sent on by another
  // terminal may carry none)
  if (cols.contains(QStringLiteral("sync_id")))
    linha.insert(QStringLiteral("sync_id"), a.syncId.trimmed().isEmpty() ? a.entityId : a.syncId);
  if (!SyncCampos::temValor(linha.value(QStringLiteral("criado_em"))))
    linha.insert(QStringLiteral("criado_em"), a.agora);
  if (!local) {
    linha.insert(QStringLiteral("id"), a.entityId);
    safeInsert(tx, tabela, linha, ConflictAlgorithm::Ignore);
    return true;
  }
  // a reversal is never undone by an earlier state of the row arriving after it
  if (SyncCampos::texto(local->value(QStringLiteral("status"))) == QLatin1String("ESTORNADA")) return true;
  safeUpdate(tx, tabela, linha, QStringLiteral("id = ?"), {local->value(QStringLiteral("id"))});
  return true;
}

void SyncService::derivarFigurasDoTitulo(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  QString tabela, titulo;
  TituloBaixaEscrita::Lado lado = TituloBaixaEscrita::Lado::receber;
  const bool daBaixa = a.entidade == QLatin1String("titulo_baixas");
  if (daBaixa) {
    const auto baixa = localizarEntidadeLocal(tx, a.entidade, a.entityId, a.syncId);
    if (!baixa) return;
    std::tie(tabela, lado) = tituloDaBaixa(SyncCampos::texto(baixa->value(QStringLiteral("tipo"))));
    titulo = SyncCampos::texto(baixa->value(QStringLiteral("titulo_id")));
  } else {
    if (a.entidade == QLatin1String("contas_pagar") || a.entidade == QLatin1String("account_payable")) {
      tabela = QStringLiteral("contas_pagar");
      lado = TituloBaixaEscrita::Lado::pagar;
    } else if (a.entidade == QLatin1String("contas_receber") || a.entidade == QLatin1String("account_receivable")) {
      tabela = QStringLiteral("contas_receber");
    } else {
      return;
    }
    // the title's figures as its sender saw them give way to the settlements held here
    const auto linha = localizarEntidadeLocal(tx, tabela, a.entityId, a.syncId);
    if (!linha) return;
    titulo = SyncCampos::texto(linha->value(QStringLiteral("id")));
  }
  if (titulo.trimmed().isEmpty()) return;
  try {
    bool recalculado = false;
    tx.nested(
        [&](DatabaseTransaction& n) { recalculado = TituloBaixaEscrita::recalcularTitulo(n, lado, titulo, a.agora); });
    if (!recalculado) return;
    // in a page, the title's own settlements may come after it: its figures are compared at the end
    if (aplicandoPagina_) {
      const QPair<QString, QString> chave{tabela, titulo};
      if (!titulosDaPagina_.contains(chave)) titulosDaPagina_.append(chave);
      return;
    }
    reenviarTituloSeDivergir(tx, tabela, titulo);
  } catch (const std::exception& e) {
    log(QStringLiteral("[PULL][TITULO] Valores do título %1 não recalculados: %2")
            .arg(titulo, QString::fromUtf8(e.what())));
  }
}

void SyncService::reenviarTituloSeDivergir(DatabaseTransaction& tx, const QString& tabela, const QString& titulo) {
  tx.nested([&](DatabaseTransaction& n) {
    // the server's row of the title came from a terminal that did not hold every settlement held
    // here (two terminals settled it before either pulled, or one sent it on from a partial
    // view): the figures worked out here go to it
    const std::optional<QVariantMap> acordada = lerVersaoBase(n, tabela, titulo);
    if (!acordada) return;
    const DbRows r = n.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(tabela), {titulo});
    if (r.isEmpty()) return;
    const QVariantMap atual = r.first();
    bool difere = false;
    for (const char* c : {"valor_pago_centavos", "valor_recebido_centavos", "saldo_centavos", "status"}) {
      const QString coluna = QString::fromLatin1(c);
      if (atual.contains(coluna) && acordada->contains(coluna) &&
          chaveFigura(atual.value(coluna)) != chaveFigura(acordada->value(coluna)))
        difere = true;
    }
    if (difere) adicionarOutbox(n, tabela, titulo, QStringLiteral("UPDATE"), atual, OutboxPort::versaoDaLinha(atual));
  });
}

void SyncService::reenviarTitulosDaPagina(DatabaseTransaction& tx) {
  const QList<QPair<QString, QString>> titulos = std::exchange(titulosDaPagina_, {});
  for (const auto& [tabela, titulo] : titulos) {
    try {
      reenviarTituloSeDivergir(tx, tabela, titulo);
    } catch (const std::exception& e) {
      log(QStringLiteral("[PULL][TITULO] Título %1 não comparado com o do servidor: %2")
              .arg(titulo, QString::fromUtf8(e.what())));
    }
  }
}
