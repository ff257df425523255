// The final entry of a pre-entry: stock, costs, sale prices, order receipt, supplier links,
// payables and the concluded status in one transaction.
#include "services/compras/pre_entrada_service.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

#include "core/app_exception.h"
#include "core/audit/fiscal_audit_service.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/movimentos_status.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/mask_utils.h"
#include "core/utils/uuid_util.h"
#include "models/leitura_linha.h"
#include "models/movimentacao_estoque_model.h"
#include "models/pedido_compra_model.h"
#include "models/pedido_compra_recebimento_model.h"
#include "repositories/compras_outbox.h"
#include "repositories/conta_pagar_repository.h"
#include "repositories/historico_preco_repository.h"
#include "repositories/limites_retaguarda.h"
#include "repositories/movimentacao_estoque_repository.h"
#include "repositories/nota_entrada_unica.h"
#include "repositories/pre_entrada_repository.h"
#include "repositories/produto_fornecedor_repository.h"
#include "repositories/registro_vivo.h"
#include "repositories/retentativa_transacao.h"
#include "repositories/titulo_baixa_escrita.h"
#include "services/auth/guarda_de_acesso.h"

namespace {

const QString kPeJaFinalizada = QStringLiteral("Esta entrada de mercadoria já foi finalizada no estoque.");
const QString kPeCancelada =
    QStringLiteral("Esta importação foi cancelada ou descartada: ela não dá entrada no estoque nem no contas a pagar.");
// the payables of a note's entry, named by its pre-entry
const char* const kOrigemNota = "ENTRADA_NFE";

double peRealDe(const DbRow& r, const char* c) {
  const QVariant v = r.value(QString::fromLatin1(c));
  return LeituraLinha::presente(v) ? v.toDouble() : 0.0;
}
QString peTextoDe(const DbRow& r, const char* c) {
  const QVariant v = r.value(QString::fromLatin1(c));
  return LeituraLinha::presente(v) ? v.toString().trimmed() : QString();
}

// Another pre-entry of the key already in stock, or a receipt against an order holding it.
bool peJaFinalizada(DatabaseExecutor& db, const QString& chave, const QString& preEntradaId) {
  const qint64 entradas = db.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM pre_entradas WHERE chave_nfe = ? AND "
                                                          "status IN ('ENTRADA_CONCLUIDA', 'PROCESSADA') AND id <> ?"),
                                           {chave, preEntradaId})
                              .value_or(0);
  const qint64 recebimentos =
      db.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM pedido_compra_recebimentos WHERE chave_acesso_nfe = ?"),
                       {chave})
          .value_or(0);
  return entradas > 0 || recebimentos > 0;
}

struct peDestino {
  QString filial;
  std::optional<QString> armazem;
};

peDestino peEscolherDestino(DatabaseExecutor& tx, const PreEntradaModel& pre, const OpcoesEntradaDefinitiva& o) {
  peDestino d;
  const bool filialDada = o.filialId.has_value();
  d.filial = o.filialId.value_or(QString()).trimmed();
  if (d.filial.isEmpty()) {
    const DbRows f = tx.rawQuery(
        QStringLiteral("SELECT id FROM filiais WHERE deletado_em IS NULL ORDER BY criado_em ASC, id ASC LIMIT 1"));
    d.filial = f.isEmpty() ? PreEntradaService::kFilialPadrao : peTextoDe(f.first(), "id");
  }
  auto lojaDoArmazem = [&](const QString& armazem) -> bool {
    const DbRows a = tx.rawQuery(QStringLiteral("SELECT filial_id FROM armazens WHERE id = ? LIMIT 1"), {armazem});
    if (a.isEmpty()) return false;
    if (!filialDada && !peTextoDe(a.first(), "filial_id").isEmpty()) d.filial = peTextoDe(a.first(), "filial_id");
    return true;
  };
  const QString dado = o.armazemId.value_or(QString()).trimmed();
  if (!dado.isEmpty()) {
    lojaDoArmazem(dado);
    d.armazem = dado;
    return d;
  }
  const QString padrao = pre.depositoPadraoId.trimmed();
  if (!padrao.isEmpty() && padrao != QLatin1String("PADRAO") && lojaDoArmazem(padrao)) {
    d.armazem = padrao;
    return d;
  }
  d.armazem = MovimentacaoEstoqueRepository::armazemDaFilial(tx, d.filial);
  if (d.armazem) return d;
  const DbRows qualquer = tx.rawQuery(QStringLiteral(
      "SELECT id FROM armazens WHERE ativo = 1 AND deletado_em IS NULL ORDER BY is_padrao DESC, id ASC LIMIT 1"));
  if (!qualquer.isEmpty()) d.armazem = peTextoDe(qualquer.first(), "id");
  return d;
}

struct peParcela {
  QString numero;
  std::optional<qint64> valor;
  QDateTime vencimento;
};

// The note's duplicates; those without a value share what the valued ones leave of the
// total, the remainder to the last of them.
QList<peParcela> peParcelasDaNota(const PreEntradaModel& pre, const QDateTime& dataEntrada) {
  QList<peParcela> out;
  const QString json = pre.dadosCobrancaJson.value_or(QString()).trimmed();
  if (json.isEmpty()) return out;
  const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
  if (!doc.isArray()) return out;
  for (const QJsonValue& v : doc.array()) {
    const QJsonObject o = v.toObject();
    peParcela p;
    const QJsonValue n = o.value(QStringLiteral("numero"));
    p.numero = n.isString() ? n.toString() : n.isDouble() ? QString::number(n.toVariant().toLongLong()) : QString();
    if (p.numero.isEmpty()) p.numero = QStringLiteral("1");
    const QJsonValue valor = o.value(QStringLiteral("valor_centavos"));
    if (valor.isDouble() && valor.toVariant().toLongLong() >= 1) p.valor = valor.toVariant().toLongLong();
    const QString venc = o.value(QStringLiteral("data_vencimento")).toString().trimmed();
    p.vencimento = venc.isEmpty() ? dataEntrada.addSecs(2592000) : DateFormatter::parseIsoStringOrNull(venc);
    if (!p.vencimento.isValid()) p.vencimento = dataEntrada.addSecs(2592000);
    out << p;
  }
  qint64 comValor = 0;
  int semValor = 0;
  for (const peParcela& p : out) {
    if (p.valor)
      comValor += *p.valor;
    else
      ++semValor;
  }
  if (semValor > 0) {
    const qint64 resto = std::max<qint64>(0, pre.valorTotalCentavos - comValor);
    const qint64 cada = resto / semValor;
    int vistos = 0;
    for (peParcela& p : out) {
      if (p.valor) continue;
      ++vistos;
      p.valor = vistos == semValor ? resto - cada * (semValor - 1) : cada;
    }
  }
  return out;
}

// What names the note in the world: its key, else its issuer, series and number.
NotaEntradaUnica::Identidade peIdentidade(DatabaseExecutor& tx, const PreEntradaModel& pre) {
  const QString cnpj = pre.fornecedorCnpjCpf.value_or(QString()).trimmed();
  return NotaEntradaUnica::identidade(
      cnpj.isEmpty() ? NotaEntradaUnica::emitenteDoFornecedor(tx, pre.fornecedorId.value_or(QString())) : cnpj,
      pre.numeroNfe, pre.serie, pre.chaveNfe);
}

// The receipts of the issuer's orders that are this delivery (its number typed at an order's
// screen, however spelled, a series not said taken as this one), oldest first.
QList<NotaEntradaUnica::Entrega> peRecebimentosDaMesmaEntrega(DatabaseExecutor& tx,
                                                              const NotaEntradaUnica::Identidade& nota) {
  QList<NotaEntradaUnica::Entrega> out;
  if (!nota.valida()) return out;
  for (const NotaEntradaUnica::Entrega& e : NotaEntradaUnica::entregasDoEmitente(tx, nota))
    if (e.recebimento && NotaEntradaUnica::comparar(nota, e.identidade) != NotaEntradaUnica::Encontro::outra) out << e;
  return out;
}

// The order whose screen already took this delivery in: its receipts are this note's goods. The
// number is taken here as a key of its own first, so a receipt of it at the same moment waits
// and then meets the note. Empty when none.
QString pedidoDaMesmaEntrega(DatabaseExecutor& tx, const PreEntradaModel& pre) {
  const NotaEntradaUnica::Identidade nota = peIdentidade(tx, pre);
  if (!nota.valida()) return {};
  (void)NotaEntradaUnica::reservar(tx, NotaEntradaUnica::chaveDoNumero(nota), OrigemMovimentacao::kEntradaNfe, pre.id);
  const QList<NotaEntradaUnica::Entrega> r = peRecebimentosDaMesmaEntrega(tx, nota);
  return r.isEmpty() ? QString() : r.first().pedidoId;
}

// A note that names no order brings the goods an open order of its supplier awaits: the oldest
// one that still awaits one of the note's products receives them (and asks when the note brings
// more). Empty when none awaits them.
QString pedidoAbertoDosProdutos(DatabaseExecutor& tx, const PreEntradaModel& pre) {
  // every supplier registered under the issuer: an order of a twin awaits the same goods
  QStringList fornecedores = NotaEntradaUnica::fornecedoresDoEmitente(tx, peIdentidade(tx, pre).emitente);
  const QString proprio = pre.fornecedorId.value_or(QString()).trimmed();
  if (!proprio.isEmpty() && !fornecedores.contains(proprio)) fornecedores << proprio;
  if (fornecedores.isEmpty()) return {};
  QSet<QString> produtos;
  for (const PreEntradaItemModel& i : pre.itens)
    if (i.temProdutoVinculado()) produtos.insert(*i.produtoId);
  if (produtos.isEmpty()) return {};
  QVariantList args;
  QStringList marcas;
  for (const QString& f : fornecedores) {
    args << f;
    marcas << QStringLiteral("?");
  }
  args << StatusPedidoCompra::kEnviado << StatusPedidoCompra::kParcialmenteRecebido
       << StatusItemPedidoCompra::kCancelado;
  for (const DbRow& l : tx.rawQuery(
           QStringLiteral("SELECT i.pedido_id, i.produto_id FROM pedido_compra_itens i INNER JOIN pedidos_compra p ON "
                          "p.id = i.pedido_id WHERE p.fornecedor_id IN (%1) AND p.status IN (?, ?) AND i.status_item "
                          "<> ? AND COALESCE(i.quantidade_recebida, 0) < COALESCE(i.quantidade_pedida, 0) ORDER BY "
                          "p.data_emissao, p.id")
               .arg(marcas.join(QStringLiteral(", "))),
           args))
    if (produtos.contains(peTextoDe(l, "produto_id"))) return peTextoDe(l, "pedido_id");
  return {};
}

}  // namespace

SituacaoParaEntrada PreEntradaService::situacaoParaEntrada(const QString& statusFiscalNfe) {
  SituacaoParaEntrada s;
  const QString st = statusFiscalNfe.trimmed().toUpper();
  const QString manual =
      QStringLiteral(" Se a mercadoria chegou de fato, lance-a pela entrada manual de estoque, sem esta nota.");
  if (st == kFiscalAutorizada) {
    s.permitida = true;
  } else if (st == kFiscalNaoConfirmada || st == kFiscalSemAssinatura || st == kFiscalSemProtocolo) {
    s.exigeConfirmacao = true;
    s.motivo = st == kFiscalNaoConfirmada
                   ? QStringLiteral(
                         "a autorização desta NF-e ainda não foi confirmada pela SEFAZ (sem consulta: "
                         "sem conexão ou sem certificado digital)")
               : st == kFiscalSemAssinatura ? QStringLiteral("o XML desta NF-e não tem assinatura digital")
                                            : QStringLiteral("o XML desta NF-e não tem o protocolo de autorização");
  } else if (st == kFiscalNaoAutenticada) {
    s.motivo = QStringLiteral(
                   "Esta NF-e não pode dar entrada: XML não autenticado (o certificado que assinou não é do emitente "
                   "ou os valores da nota não conferem). Só a nota confirmada pela SEFAZ dá entrada.") +
               manual;
  } else {
    s.motivo = QStringLiteral("Esta NF-e não pode dar entrada: ") + textoSituacaoFiscal(st) + QLatin1Char('.') + manual;
  }
  return s;
}

bool PreEntradaService::finalizarEntradaDireta(const QString& preEntradaId, const OpcoesEntradaDefinitiva& o) const {
  auto d = db();
  // held until the entry's writes are done
  const GuardaDeAcesso::Resultado ato = GuardaDeAcesso::exigir(
      {.codigo = QStringLiteral("ENTRY_CONFIRM"), .descricao = QStringLiteral("confirmar entradas de mercadoria")}, d);
  PreEntradaRepository repo(d, outbox_);
  const auto lido = repo.obterPorIdComItens(preEntradaId);
  if (!lido) {
    // a copy of a note imported on another terminal too, merged with that one's by the synchronisation
    if (const std::optional<QString> mantida = NotaEntradaUnica::notaMantida(*d, preEntradaId)) {
      const auto m = repo.obterPorIdComItens(*mantida);
      if (m && (m->status == StatusPreEntrada::entradaConcluida || m->status == StatusPreEntrada::processada ||
                m->status == StatusPreEntrada::entradaParcial))
        throw AppException(
            QStringLiteral("A NF-e %1 já deu entrada no estoque pela importação feita em outro terminal. Nada foi "
                           "gravado.")
                .arg(m->numeroNfe));
      throw AppException(QStringLiteral("A NF-e %1 foi importada também em outro terminal e as duas importações "
                                        "foram unificadas em uma. Abra a nota de novo para dar entrada. Nada foi "
                                        "gravado.")
                             .arg(m ? m->numeroNfe : QString()));
    }
    throw AppException(QStringLiteral("Pré-entrada não localizada."));
  }
  const PreEntradaModel& pre = *lido;
  {
    // goods put anywhere but the store's default warehouse: the operation's warehouse was changed
    const peDestino destino = peEscolherDestino(*d, pre, o);
    const std::optional<QString> padrao = MovimentacaoEstoqueRepository::armazemDaFilial(*d, destino.filial);
    if (destino.armazem && padrao && *destino.armazem != *padrao)
      (void)GuardaDeAcesso::exigir(
          {.codigo = QStringLiteral("STOCK_WAREHOUSE_CHANGE"),
           .descricao = QStringLiteral("dar entrada em outro armazém que não o padrão da loja")},
          d);
  }
  if (pre.status == StatusPreEntrada::entradaConcluida || pre.status == StatusPreEntrada::processada)
    throw AppException(kPeJaFinalizada);
  if (pre.status == StatusPreEntrada::cancelada) throw AppException(kPeCancelada);
  if (pre.temPendencias()) {
    QString texto = QStringLiteral("A NF-e %1 possui pendências e não pode ser processada:").arg(pre.numeroNfe);
    for (const QString& p : pre.listaPendencias()) texto += QStringLiteral("\n• ") + p;
    throw AppException(texto);
  }
  if (peJaFinalizada(*d, pre.chaveNfe, pre.id)) throw AppException(kPeJaFinalizada);
  // what the authority said of the note (or has not said yet) decides whether it enters
  const SituacaoParaEntrada situacao = situacaoParaEntrada(pre.statusFiscalNfe);
  if (!situacao.permitida && !situacao.exigeConfirmacao) throw AppException(situacao.motivo);
  if (situacao.exigeConfirmacao && !o.confirmadaSemSefaz)
    throw AppException(
        QStringLiteral("Confirme a entrada sem a confirmação da SEFAZ: ") + situacao.motivo + QLatin1Char('.'),
        kCodigoEntradaSemConfirmacao);
  // The pre-entries of the note (imported on other terminals too), read before the transaction:
  // a read inside it would fix MariaDB's snapshot before the rows are held. Of two posted at once,
  // the later imported reads the earlier one, so the two always share a row to wait on.
  QVariantList daNota;
  QStringList marcas;
  for (const DbRow& r :
       d->rawQuery(QStringLiteral("SELECT id FROM pre_entradas WHERE chave_nfe = ? ORDER BY id"), {pre.chaveNfe})) {
    daNota << r.value(QStringLiteral("id"));
    marcas << QStringLiteral("?");
  }
  if (!daNota.contains(QVariant(pre.id))) {
    daNota << pre.id;
    marcas << QStringLiteral("?");
  }

  const QDateTime dataEntrada = QDateTime::currentDateTime();
  const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
  const QString fornecedorNome = pre.fornecedorNomeExibicao().trimmed().isEmpty()
                                     ? QStringLiteral("Fornecedor Não Identificado")
                                     : pre.fornecedorNomeExibicao();
  const QString observacao = QStringLiteral("Gerado via Entrada de NF-e (") + pre.chaveNfe + QLatin1Char(')');
  ProdutoFornecedorRepository vinculos(d, outbox_);

  RetentativaTransacao::executar(
      *d, QStringLiteral("dar entrada na nota"), RetentativaTransacao::estoque(), [&](DatabaseTransaction& tx) {
        // every pre-entry of the note is held first, in one statement by their ids (the key has no
        // index on the servers: by it, MariaDB would hold the whole table): of two pre-entries of
        // one note posted at once, the second waits here until the first is done and then finds
        // the note in stock below
        tx.rawUpdate(QStringLiteral("UPDATE pre_entradas SET chave_nfe = chave_nfe WHERE id IN (%1)")
                         .arg(marcas.join(QStringLiteral(", "))),
                     daNota);
        // the note's fiscal state as judged above, read again under the hold: a consultation that
        // changed it meanwhile is judged anew
        const QString fiscalAgora =
            peTextoDe(tx.rawQuery(QStringLiteral("SELECT status_fiscal_nfe FROM pre_entradas WHERE id = ?"), {pre.id})
                          .value(0),
                      "status_fiscal_nfe")
                .toUpper();
        if (fiscalAgora != pre.statusFiscalNfe.trimmed().toUpper()) {
          // a verdict that stops the entry (the issuer's cancellation meanwhile) is named as such
          const SituacaoParaEntrada agora = situacaoParaEntrada(fiscalAgora);
          if (!agora.permitida && !agora.exigeConfirmacao) throw AppException(agora.motivo);
          throw AppException(QStringLiteral(
              "A situação fiscal desta NF-e mudou enquanto a entrada era preparada. Abra a nota de novo e confira."));
        }
        // the status is the first change, from the state read on the row held: of two terminals
        // posting the same pre-entry, the second waits on the row and then finds it concluded; a
        // note cancelled, or moved back to its conference or classification meanwhile, does not
        // enter from the older copy; nothing of it is written
        const QString statusLido = peTextoDe(
            tx.rawQuery(QStringLiteral("SELECT status FROM pre_entradas WHERE id = ?"), {pre.id}).value(0), "status");
        const StatusPreEntrada guardado = StatusPreEntradaTexto::deDb(statusLido);
        if (guardado == StatusPreEntrada::entradaConcluida) throw AppException(kPeJaFinalizada);
        if (guardado == StatusPreEntrada::cancelada) throw AppException(kPeCancelada);
        if (guardado != pre.status)
          throw AppException(
              QStringLiteral("Esta NF-e mudou em outro terminal enquanto a entrada era preparada. Abra "
                             "a nota de novo e confira."));
        MovimentosStatus::mover(tx, QStringLiteral("pre_entradas"), QStringLiteral("status"), pre.id, statusLido,
                                QStringLiteral("ENTRADA_CONCLUIDA"),
                                {{QStringLiteral("processado_em"), agora}, {QStringLiteral("atualizado_em"), agora}},
                                kPeJaFinalizada);
        // the note's key is taken before anything enters stock: a receipt of the key against an
        // order at the same moment waits on it and is refused, and so is this entry after one
        if (!NotaEntradaUnica::reservar(tx, pre.chaveNfe, OrigemMovimentacao::kEntradaNfe, pre.id))
          throw AppException(kPeJaFinalizada);
        // and the supplier's number, which is all the order's screen knows of a note: a receipt
        // there under it, before or at this same moment, is this delivery, judged below on its order
        const QString pedidoDaEntrega = pedidoDaMesmaEntrega(tx, pre);
        // another pre-entry of the same key may have been posted since the checks above
        if (peJaFinalizada(tx, pre.chaveNfe, pre.id)) throw AppException(kPeJaFinalizada);
        const peDestino destino = peEscolherDestino(tx, pre, o);
        // the warehouse chosen and the supplier may have been deleted since the note was opened
        if (destino.armazem) RegistroVivo::exigir(tx, RegistroVivo::Tipo::armazem, *destino.armazem);
        if (pre.fornecedorCadastrado()) RegistroVivo::exigir(tx, RegistroVivo::Tipo::fornecedor, *pre.fornecedorId);

        // what was not counted enters as invoiced; the item's classification stays as it is
        QList<PreEntradaItemModel> itens = pre.itens;
        std::stable_sort(itens.begin(), itens.end(),
                         [](const auto& a, const auto& b) { return a.numeroItem < b.numeroItem; });
        const QString cfopGeral = o.cfopEntradaInternoGeral.value_or(QString()).trimmed();
        for (PreEntradaItemModel& i : itens) {
          QStringList sets;
          QVariantList args;
          if (i.quantidadeFisica == 0) {
            i.quantidadeFisica = i.quantidadeXml;
            i.quantidadeAvaria = 0;
            sets << QStringLiteral("quantidade_fisica = ?") << QStringLiteral("quantidade_avaria = 0.0");
            args << i.quantidadeFisica;
          }
          if (!cfopGeral.isEmpty() && i.cfopEntradaInterno.value_or(QString()).isEmpty()) {
            i.cfopEntradaInterno = cfopGeral;
            sets << QStringLiteral("cfop_entrada_interno = ?");
            args << cfopGeral;
          }
          if (sets.isEmpty()) continue;
          sets << QStringLiteral("atualizado_em = ?");
          args << agora << i.id;
          tx.rawUpdate(QStringLiteral("UPDATE pre_entrada_itens SET ") + sets.join(QStringLiteral(", ")) +
                           QStringLiteral(" WHERE id = ?"),
                       args);
          PreEntradaRepository::enfileirar(tx, outbox_, QStringLiteral("pre_entrada_itens"), i.id);
        }

        // receipt against the purchase order
        std::optional<QString> recebimentoId;
        const QString pedidoCitado = pre.pedidoCompraId.value_or(QString()).trimmed();
        const QString pedidoId = !pedidoCitado.isEmpty()      ? pedidoCitado
                                 : !pedidoDaEntrega.isEmpty() ? pedidoDaEntrega
                                                              : pedidoAbertoDosProdutos(tx, pre);
        QString statusPedido;
        // the order's row held here (after the key, before its lines, as an order's receipt holds
        // it): receipts of one order take their turns, and what it awaits is read as stored
        if (!pedidoId.isEmpty() &&
            tx.rawUpdate(QStringLiteral("UPDATE pedidos_compra SET atualizado_em = ? WHERE id = ?"),
                         {agora, pedidoId}) > 0)
          statusPedido = peTextoDe(
              tx.rawQuery(QStringLiteral("SELECT status FROM pedidos_compra WHERE id = ?"), {pedidoId}).value(0),
              "status");
        // a cancelled order, or a draft never sent, receives nothing: the note enters on its own
        const bool recebePedido = statusPedido == StatusPedidoCompra::kEnviado ||
                                  statusPedido == StatusPedidoCompra::kParcialmenteRecebido ||
                                  statusPedido == StatusPedidoCompra::kRecebido;
        // what each order line still awaits, as stored; the note's lines take it in their order
        QHash<QString, double> aguardado;
        QHash<QString, double> daNotaNoPedido;  // item id -> what enters the order line (and stock)
        QStringList alem;
        if (recebePedido) {
          // in the order the order's screen lists them: the note's nItemPed is a position there
          QList<std::pair<QString, QString>> linhas;  // line id, its product
          for (const DbRow& l :
               tx.rawQuery(QStringLiteral("SELECT id, produto_id, quantidade_pedida, "
                                          "quantidade_recebida, status_item FROM pedido_compra_itens "
                                          "WHERE pedido_id = ? ORDER BY descricao_produto ASC, id ASC"),
                           {pedidoId})) {
            linhas.append({peTextoDe(l, "id"), peTextoDe(l, "produto_id")});
            // a line whose rest was closed awaits nothing
            const bool fechada = peTextoDe(l, "status_item") == StatusItemPedidoCompra::kCancelado;
            aguardado.insert(
                peTextoDe(l, "id"),
                fechada ? 0.0 : std::max(0.0, peRealDe(l, "quantidade_pedida") - peRealDe(l, "quantidade_recebida")));
          }
          // Each item's line is decided here, with the product as linked now (at the import, at
          // the classification or by the supplier's code): the line the note names, else the
          // order's line of that product that still awaits something, else its first one.
          for (PreEntradaItemModel& i : itens) {
            if (!i.temProdutoVinculado()) continue;
            QString linha;
            bool nomeada = false;
            const int n = i.nItemPed.value_or(QString()).trimmed().toInt(&nomeada);
            if (nomeada && n >= 1 && n <= linhas.size()) linha = linhas.at(n - 1).first;
            for (qsizetype k = 0; linha.isEmpty() && k < linhas.size(); ++k)
              if (linhas.at(k).second == *i.produtoId && aguardado.value(linhas.at(k).first) > 1e-9)
                linha = linhas.at(k).first;
            for (qsizetype k = 0; linha.isEmpty() && k < linhas.size(); ++k)
              if (linhas.at(k).second == *i.produtoId) linha = linhas.at(k).first;
            if (linha.isEmpty() || linha == i.pedidoCompraItemId.value_or(QString())) continue;
            i.pedidoCompraItemId = linha;
            tx.rawUpdate(QStringLiteral(
                             "UPDATE pre_entrada_itens SET pedido_compra_item_id = ?, atualizado_em = ? WHERE id = ?"),
                         {linha, agora, i.id});
            PreEntradaRepository::enfileirar(tx, outbox_, QStringLiteral("pre_entrada_itens"), i.id);
          }
          // what receipts of the issuer's orders under the note's number (typed at an order's screen,
          // without the key) brought of each product: goods of this same note, in stock already,
          // whichever order took them
          QHash<QString, double> peloNumero;
          QHash<QString, QStringList> pedidosDoNumero;  // product -> the orders that took it
          for (const NotaEntradaUnica::Entrega& e : peRecebimentosDaMesmaEntrega(tx, peIdentidade(tx, pre)))
            for (const DbRow& l :
                 tx.rawQuery(QStringLiteral("SELECT produto_id, quantidade_recebida FROM "
                                            "pedido_compra_recebimento_itens WHERE recebimento_id = ?"),
                             {e.id})) {
              const QString produto = peTextoDe(l, "produto_id");
              peloNumero[produto] += peRealDe(l, "quantidade_recebida");
              if (!pedidosDoNumero[produto].contains(e.numeroPedido)) pedidosDoNumero[produto] << e.numeroPedido;
            }
          const bool mesma = o.alemDoPedido == OpcoesEntradaDefinitiva::AlemDoPedido::mesmaEntrega;
          for (const PreEntradaItemModel& i : itens) {
            const QString linha = i.pedidoCompraItemId.value_or(QString());
            if (!i.temProdutoVinculado() || !aguardado.contains(linha)) continue;
            const double q = i.quantidadeFisica > 0
                                 ? i.quantidadeFisica * (i.fatorConversao > 0 ? i.fatorConversao : 1.0)
                                 : i.quantidadeEstoque;
            const double resta = aguardado.value(linha);
            const double ja = std::min(q, peloNumero.value(*i.produtoId));
            peloNumero[*i.produtoId] = peloNumero.value(*i.produtoId) - ja;
            // of the same delivery only what neither the screen took in nor the order stopped awaiting
            const double cabe = std::min(mesma ? q - ja : q, resta);
            aguardado[linha] = resta - cabe;
            if (q > std::min(q, resta) + 1e-9 || ja > 1e-9)
              alem << QStringLiteral("%1: na nota %2, o pedido aguardava %3")
                              .arg(i.produtoDescricao.value_or(i.descricaoXml),
                                   MaskUtils::formatarQuantidade(q, 3, true),
                                   MaskUtils::formatarQuantidade(resta, 3, true)) +
                          (ja > 1e-9 ? QStringLiteral(" (%1 já recebidos no pedido %2 com o número desta nota)")
                                           .arg(MaskUtils::formatarQuantidade(ja, 3, true),
                                                pedidosDoNumero.value(*i.produtoId).join(QStringLiteral(", ")))
                                     : QString());
            daNotaNoPedido.insert(i.id, mesma ? cabe : q);
          }
          if (!alem.isEmpty() && o.alemDoPedido == OpcoesEntradaDefinitiva::AlemDoPedido::perguntar)
            throw AppException(
                (pedidoCitado.isEmpty()
                     ? QStringLiteral("A NF-e %1 traz mais do que o pedido de compra %2 deste fornecedor, que recebe "
                                      "as mercadorias dela, ainda aguarda (a mesma entrega pode já ter sido recebida "
                                      "no pedido pelo número da nota):\n")
                           .arg(pre.numeroNfe,
                                peTextoDe(tx.rawQuery(QStringLiteral("SELECT numero_pedido FROM pedidos_compra WHERE "
                                                                     "id = ?"),
                                                      {pedidoId})
                                              .value(0),
                                          "numero_pedido"))
                     : QStringLiteral("A NF-e %1 traz mais do que o pedido de compra que ela cita ainda aguarda (a "
                                      "mesma entrega pode já ter sido recebida no pedido pelo número da nota):\n")
                           .arg(pre.numeroNfe)) +
                    alem.join(QLatin1Char('\n')),
                PreEntradaService::kCodigoEntradaAlemDoPedido);
        }
        // the note's receipt against the order, written with its first line: a note whose goods the
        // order's screen took in already brings nothing, and an empty receipt would count as a
        // delivery of its own
        const auto recebimentoDaNota = [&]() -> QString {
          if (recebimentoId) return *recebimentoId;
          PedidoCompraRecebimentoModel r;
          r.id = UuidUtil::v7();
          r.pedidoId = pedidoId;
          r.numeroNotaFiscal = pre.numeroNfe;
          r.chaveAcessoNfe = pre.chaveNfe;
          r.dataRecebimento = dataEntrada;
          r.valorTotalNotaCentavos = pre.valorTotalCentavos;
          r.usuarioId = o.usuarioId ? o.usuarioId : pre.usuarioId;
          r.usuarioNome = o.usuarioNome ? o.usuarioNome : pre.usuarioNome;
          r.observacoes = pre.observacoes;
          tx.insert(QStringLiteral("pedido_compra_recebimentos"), r.toMap(), ConflictAlgorithm::Upsert);
          ComprasOutbox::enfileirar(tx, outbox_, QStringLiteral("pedido_compra_recebimentos"), r.id,
                                    QStringLiteral("INSERT"));
          recebimentoId = r.id;
          return r.id;
        };

        for (const PreEntradaItemModel& i : itens) {
          if (!i.temProdutoVinculado()) continue;
          const QString produtoId = *i.produtoId;
          const double fator = i.fatorConversao > 0 ? i.fatorConversao : 1.0;
          const QString pedidoItem = i.pedidoCompraItemId.value_or(QString());
          const bool linhaExiste = daNotaNoPedido.contains(i.id);
          // of the same delivery received already, only what the order still awaited enters
          const double q = linhaExiste              ? daNotaNoPedido.value(i.id)
                           : i.quantidadeFisica > 0 ? i.quantidadeFisica * fator
                                                    : i.quantidadeEstoque;

          if (recebePedido && linhaExiste && q > 0) {
            PedidoCompraRecebimentoItemModel ri;
            ri.id = UuidUtil::v7();
            ri.recebimentoId = recebimentoDaNota();
            ri.pedidoItemId = pedidoItem;
            ri.produtoId = produtoId;
            ri.quantidadeRecebida = q;
            ri.precoCustoAplicadoCentavos = i.custoUnitarioEstoqueCentavos;
            ri.atualizarCustoProduto = true;
            tx.insert(QStringLiteral("pedido_compra_recebimento_itens"), ri.toMap(), ConflictAlgorithm::Upsert);
            ComprasOutbox::enfileirar(tx, outbox_, QStringLiteral("pedido_compra_recebimento_itens"), ri.id,
                                      QStringLiteral("INSERT"));
          }

          const bool produtoExiste =
              !tx.rawQuery(QStringLiteral("SELECT id FROM produtos WHERE id = ? LIMIT 1"), {produtoId}).isEmpty();
          if (produtoExiste) {
            QStringList sets{QStringLiteral("preco_custo_centavos = ?"), QStringLiteral("atualizado_em = ?")};
            QVariantList args{
                i.custoUnitarioFinalCentavos > 0 ? i.custoUnitarioFinalCentavos : i.custoUnitarioEstoqueCentavos,
                agora};
            if (i.lote && !i.lote->trimmed().isEmpty()) {
              LimitesRetaguarda::validarTextos(tx, QStringLiteral("produtos"),
                                               {{QStringLiteral("lote"), i.lote->trimmed(), QStringLiteral("O lote")}});
              sets << QStringLiteral("lote = ?");
              args << i.lote->trimmed();
            }
            if (i.dataValidade && i.dataValidade->isValid()) {
              sets << QStringLiteral("data_validade = ?");
              args << DateFormatter::toIsoString(*i.dataValidade);
            }
            args << produtoId;
            tx.rawUpdate(QStringLiteral("UPDATE produtos SET ") + sets.join(QStringLiteral(", ")) +
                             QStringLiteral(" WHERE id = ?"),
                         args);
            if (o.novosPrecosVenda.value(produtoId, 0) > 0)
              HistoricoPrecoRepository::gravarPrecoVenda(tx, produtoId, o.novosPrecosVenda.value(produtoId));
          }

          if (o.gerarEstoque && produtoExiste && q > 0) {
            MovimentacaoEstoqueModel mov;
            mov.produtoId = produtoId;
            mov.tipo = TipoMovimentacaoEstoque::RECEBIMENTO_COMPRA;
            mov.quantidade = q;
            mov.motivo = QStringLiteral("Entrada NF-e %1 (Item %2)").arg(pre.numeroNfe).arg(i.numeroItem);
            if (!destino.filial.isEmpty()) mov.filialId = destino.filial;
            mov.armazemId = destino.armazem;
            mov.origemTipo = OrigemMovimentacao::kEntradaNfe;
            mov.origemId = pre.id;
            mov.dataHora = dataEntrada;
            MovimentacaoEstoqueRepository::registrar(tx, outbox_, mov, agora);
          }
          if (produtoExiste)
            ComprasOutbox::enfileirar(tx, outbox_, QStringLiteral("produtos"), produtoId, QStringLiteral("UPDATE"));

          if (linhaExiste && q > 0) {
            // added where it is stored (the status first: one engine reads what the assignments
            // before it set)
            // a line whose rest was closed stays closed
            tx.rawUpdate(
                QStringLiteral("UPDATE pedido_compra_itens SET status_item = CASE WHEN status_item = ? THEN "
                               "status_item WHEN COALESCE(quantidade_recebida, 0) + ? >= COALESCE(quantidade_pedida, "
                               "0) THEN ? ELSE ? END, quantidade_recebida = COALESCE(quantidade_recebida, 0) + ? WHERE "
                               "id = ?"),
                {StatusItemPedidoCompra::kCancelado, q, StatusItemPedidoCompra::kRecebido,
                 StatusItemPedidoCompra::kRecebidoParcial, q, pedidoItem});
            ComprasOutbox::enfileirar(tx, outbox_, QStringLiteral("pedido_compra_itens"), pedidoItem,
                                      QStringLiteral("UPDATE"));
          }

          if (pre.fornecedorCadastrado() && !i.codigoProdutoFornecedor.isEmpty())
            vinculos.salvarOuAtualizarVinculo(i.codigoProdutoFornecedor, *pre.fornecedorId, i.valorUnitarioXmlCentavos,
                                              produtoId, i.fatorConversao, &tx);
        }

        if (recebePedido) {
          bool todos = true, algum = false;
          for (const DbRow& l : tx.rawQuery(QStringLiteral("SELECT quantidade_pedida, quantidade_recebida, status_item "
                                                           "FROM pedido_compra_itens WHERE pedido_id = ?"),
                                            {pedidoId})) {
            if (peRealDe(l, "quantidade_recebida") < peRealDe(l, "quantidade_pedida") &&
                peTextoDe(l, "status_item") != StatusItemPedidoCompra::kCancelado)
              todos = false;
            algum = algum || peRealDe(l, "quantidade_recebida") > 1e-9;
          }
          // an order that took nothing (the same delivery, received on another order) stays as it was
          const QString status = todos   ? StatusPedidoCompra::kRecebido
                                 : algum ? StatusPedidoCompra::kParcialmenteRecebido
                                         : statusPedido;
          // from the state read under the hold, through the moves table
          if (status != statusPedido)
            MovimentosStatus::mover(tx, QStringLiteral("pedidos_compra"), QStringLiteral("status"), pedidoId,
                                    statusPedido, status, {{QStringLiteral("atualizado_em"), agora}},
                                    QStringLiteral("O pedido de compra mudou em outro terminal durante a entrada."));
          ComprasOutbox::enfileirar(tx, outbox_, QStringLiteral("pedidos_compra"), pedidoId, QStringLiteral("UPDATE"));
        }

        // payables: a failure here undoes the whole entry
        if (o.gerarContasPagar) {
          // instalments that do not add up to the note would owe the supplier more, or less, than
          // the note says: refused, nothing written
          const QList<peParcela> daNota =
              o.parcelasPersonalizadas.isEmpty() ? peParcelasDaNota(pre, dataEntrada) : QList<peParcela>();
          if (!o.parcelasPersonalizadas.isEmpty() || !daNota.isEmpty()) {
            qint64 soma = 0;
            for (const ContaPagarModel& c : o.parcelasPersonalizadas) soma += c.valorCentavos;
            for (const peParcela& p : daNota) soma += p.valor.value_or(0);
            if (soma != pre.valorTotalCentavos)
              throw AppException(
                  QStringLiteral("A soma das parcelas (%1) difere do valor da nota (%2). Ajuste as parcelas "
                                 "para que somem o valor da nota.")
                      .arg(CurrencyFormatter::formatCentavos(soma),
                           CurrencyFormatter::formatCentavos(pre.valorTotalCentavos)));
          }
          // only what an earlier run of this entry made, and only while nothing was paid on it
          for (const DbRow& c :
               tx.rawQuery(QStringLiteral("SELECT * FROM contas_pagar WHERE ((origem_tipo = ? AND origem_id = ?) OR "
                                          "(origem_tipo IS NULL AND observacao = ?)) AND deletado_em IS NULL AND "
                                          "status = 'PENDENTE' AND COALESCE(valor_pago_centavos, 0) = 0"),
                           {QString::fromLatin1(kOrigemNota), pre.id, observacao})) {
            const QString id = peTextoDe(c, "id");
            if (TituloBaixaEscrita::temBaixaEfetivada(tx, id)) continue;
            tx.rawUpdate(QStringLiteral("UPDATE contas_pagar SET deletado_em = ?, deletado_por = ?, atualizado_em = ? "
                                        "WHERE id = ?"),
                         {agora, QStringLiteral("Sistema"), agora, id});
            QVariantMap linha = c;
            linha.insert(QStringLiteral("deletado_em"), agora);
            ComprasOutbox::enfileirarExclusao(
                tx, outbox_, QStringLiteral("contas_pagar"), linha,
                {{QStringLiteral("deletado_em"), agora}, {QStringLiteral("deletado_por"), QStringLiteral("Sistema")}});
          }
          // what the payable pays for is kept where no form writes it: the goods of this note,
          // whatever its note says later
          const auto deNota = [&](ContaPagarModel c) {
            c.origemTipo = QString::fromLatin1(kOrigemNota);
            c.origemId = pre.id;
            ContaPagarRepository::inserir(tx, outbox_, c.toMap());
          };
          auto nova = [&](const QString& descricao, const QString& documento, qint64 valor,
                          const QDateTime& vencimento) {
            ContaPagarModel c;
            c.id = UuidUtil::v7();
            c.descricao = descricao;
            c.fornecedorNome = fornecedorNome;
            // by its id where the supplier is registered: its deletion check counts payables by id
            if (pre.fornecedorCadastrado()) c.fornecedorId = pre.fornecedorId;
            c.documentoNumero = documento;
            c.valorCentavos = valor;
            c.dataEmissao = pre.dataEmissao;
            c.dataVencimento = vencimento;
            c.status = QStringLiteral("PENDENTE");
            c.observacao = observacao;
            c.version = 1;
            c.criadoEm = QDateTime::currentDateTime();
            deNota(c);
          };
          if (!o.parcelasPersonalizadas.isEmpty()) {
            for (ContaPagarModel c : o.parcelasPersonalizadas) {
              if (pre.fornecedorCadastrado() && !(c.fornecedorId && !c.fornecedorId->isEmpty()))
                c.fornecedorId = pre.fornecedorId;
              deNota(c);
            }
          } else if (const QList<peParcela> parcelas = peParcelasDaNota(pre, dataEntrada); !parcelas.isEmpty()) {
            for (const peParcela& p : parcelas)
              nova(QStringLiteral("NF-e %1 Parc. %2 - %3").arg(pre.numeroNfe, p.numero, fornecedorNome),
                   pre.numeroNfe + QLatin1Char('/') + p.numero, p.valor.value_or(0), p.vencimento);
          } else if (pre.valorTotalCentavos > 0) {
            nova(QStringLiteral("NF-e %1 - %2").arg(pre.numeroNfe, fornecedorNome), pre.numeroNfe,
                 pre.valorTotalCentavos, dataEntrada.addSecs(2592000));
          }
        }

        // the status was moved above, in this transaction
        tx.rawUpdate(QStringLiteral("UPDATE pre_entradas SET deposito_padrao_id = ?, processado_em = ?, "
                                    "atualizado_em = ? WHERE id = ?"),
                     {destino.armazem.value_or(pre.depositoPadraoId), agora, agora, pre.id});
        PreEntradaRepository::enfileirar(tx, outbox_, QStringLiteral("pre_entradas"), pre.id);

        FiscalAuditOptions a;
        a.entidadeTipo = QStringLiteral("pre_entradas");
        a.entidadeId = pre.id;
        a.usuarioId = o.usuarioId;
        a.usuarioNome = o.usuarioNome && !o.usuarioNome->isEmpty() ? *o.usuarioNome : QStringLiteral("Sistema");
        FiscalAuditService::instance().registrar(
            tx, QStringLiteral("RECEBIMENTO_DFE"),
            QStringLiteral("Entrada definitiva processada com sucesso para NF-e %1. Estoque movimentado, custos "
                           "atualizados e duplicatas lançadas.")
                .arg(pre.numeroNfe),
            pre.empresaId, QStringLiteral("ENTRADA_DEFINITIVA_PROCESSADA"), QStringLiteral("SUCESSO"), a);
        if (!alem.isEmpty())
          FiscalAuditService::instance().registrar(
              tx, QStringLiteral("RECEBIMENTO_DFE"),
              (o.alemDoPedido == OpcoesEntradaDefinitiva::AlemDoPedido::mesmaEntrega
                   ? QStringLiteral("NF-e %1: a mesma entrega já recebida no pedido de compra, confirmada pelo "
                                    "usuário; entrou no estoque só o que o pedido ainda aguardava: %2.")
                   : QStringLiteral("NF-e %1: o fornecedor enviou mais do que o pedido de compra aguardava, "
                                    "confirmado pelo usuário; entrou tudo o que a nota traz: %2."))
                  .arg(pre.numeroNfe, alem.join(QStringLiteral("; "))),
              pre.empresaId, QStringLiteral("ENTRADA_ALEM_DO_PEDIDO"), QStringLiteral("ALERTA"), a);
        if (situacao.exigeConfirmacao)
          FiscalAuditService::instance().registrar(
              tx, QStringLiteral("RECEBIMENTO_DFE"),
              QStringLiteral("NF-e %1 (chave %2) entrou no estoque sem a confirmação da SEFAZ, confirmada pelo "
                             "usuário: %3.")
                  .arg(pre.numeroNfe, pre.chaveNfe, situacao.motivo),
              pre.empresaId, QStringLiteral("ENTRADA_SEM_CONFIRMACAO_SEFAZ"), QStringLiteral("ALERTA"), a);
      });

  // read back what the caller will be told
  const auto gravado = repo.obterPorIdComItens(preEntradaId);
  return gravado && gravado->status == StatusPreEntrada::entradaConcluida;
}
