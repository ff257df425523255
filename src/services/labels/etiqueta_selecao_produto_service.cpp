#include "services/labels/etiqueta_selecao_produto_service.h"

#include <QHash>

#include <cmath>

#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/texto_dobrado_sql.h"
#include "core/utils/clock.h"
#include "core/utils/date_formatter.h"
#include "repositories/outbox_port.h"
#include "repositories/promocao_repository.h"
#include "services/pricing/price_resolver.h"

namespace {

bool selTem(const QVariantMap& f, const char* chave) {
  const QVariant v = f.value(QString::fromLatin1(chave));
  return v.isValid() && !v.isNull();
}

QString selTexto(const QVariantMap& f, const char* chave) {
  return selTem(f, chave) ? f.value(QString::fromLatin1(chave)).toString() : QString();
}

// A criterion's own key, else the shared key older callers send, else the default: a map
// built for several criteria never lends one criterion's value to another.
QString selProprio(const QVariantMap& f, const char* proprio, const char* antigo, const QString& padrao) {
  if (selTem(f, proprio)) return selTexto(f, proprio);
  return selTem(f, antigo) ? selTexto(f, antigo) : padrao;
}

int selInteiro(const QVariantMap& f, const char* chave, int padrao) {
  if (!selTem(f, chave)) return padrao;
  bool ok = false;
  const int v = f.value(QString::fromLatin1(chave)).toInt(&ok);
  return ok ? v : padrao;
}

// Local wall-clock text without a zone: how price history and goods receipts keep their moments.
QString selLocal(const QDateTime& t) { return t.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }

// Products and promotions keep UTC text: a local bound must be turned into the same form,
// or the comparison is off by the time-zone offset.
QString selUtc(const QDateTime& t) { return DateFormatter::toIsoString(t); }

QDateTime selInicioDoDia(const QDate& d) { return QDateTime(d, QTime(0, 0, 0), Qt::LocalTime); }
// the whole last second, milliseconds included
QDateTime selFimDoDia(const QDate& d) { return QDateTime(d, QTime(23, 59, 59, 999), Qt::LocalTime); }

std::optional<QString> selOpcional(const DbRow& r, const QString& coluna) {
  const QVariant v = r.value(coluna);
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return v.toString();
}

qint64 selCentavos(const DbRow& r, const QString& coluna) {
  const QVariant v = r.value(coluna);
  if (v.isNull()) return 0;
  bool ok = false;
  const double d = v.toDouble(&ok);
  return ok ? static_cast<qint64>(std::llround(d)) : 0;
}

double selReal(const DbRow& r, const QString& coluna, double padrao) {
  const QVariant v = r.value(coluna);
  if (!v.isValid() || v.isNull()) return padrao;
  bool ok = false;
  const double d = v.toDouble(&ok);
  return ok ? d : padrao;
}

// The product condition shared by every criterion, and the optional text condition.
struct SelConsulta {
  QString where;
  QVariantList args;

  void e(const QString& condicao, const QVariantList& valores = {}) {
    where += QStringLiteral(" AND ") + condicao;
    args << valores;
  }
};

SelConsulta selBase(const DatabaseExecutor& d, const QVariantMap& f, const QString& alias = QStringLiteral("p")) {
  SelConsulta c;
  c.where = QStringLiteral("%1.deletado_em IS NULL AND %1.ativo = 1").arg(alias);
  const QString termo = selTexto(f, "termoBusca");
  if (!termo.trimmed().isEmpty()) {
    const QString like = TextoDobradoSql::contendo(termo);
    QStringList campos;
    for (const char* coluna : {"descricao", "codigo_barras", "codigo_interno"})
      campos << TextoDobradoSql::coluna(d, QStringLiteral("COALESCE(%1.%2, '')").arg(alias, QLatin1String(coluna))) +
                    QStringLiteral(" LIKE ?") + QLatin1String(TextoDobradoSql::kEscape);
    c.e(QLatin1Char('(') + campos.join(QStringLiteral(" OR ")) + QLatin1Char(')'), {like, like, like});
  }
  return c;
}

EtiquetaSelecaoProdutoItem selItemDoProduto(const DbRow& r, LabelProductSource fonte) {
  EtiquetaSelecaoProdutoItem i;
  i.produtoId = r.value(QStringLiteral("id")).toString();
  i.descricao = r.value(QStringLiteral("descricao")).toString();
  i.codigoBarras = selOpcional(r, QStringLiteral("codigo_barras"));
  i.codigoInterno = r.value(QStringLiteral("codigo_interno")).toString();
  i.precoCentavos = selCentavos(r, QStringLiteral("preco_venda_centavos"));
  i.estoque = selReal(r, QStringLiteral("estoque"), 0.0);
  i.unidade = selOpcional(r, QStringLiteral("unidade")).value_or(QStringLiteral("UN"));
  i.lote = selOpcional(r, QStringLiteral("lote"));
  i.dataValidade = DateFormatter::parseIsoStringOrNull(r.value(QStringLiteral("data_validade")).toString());
  i.supplierId = selOpcional(r, QStringLiteral("fornecedor_id"));
  i.source = fonte;
  return i;
}

}  // namespace

EtiquetaSelecaoProdutoService& EtiquetaSelecaoProdutoService::instance() {
  static EtiquetaSelecaoProdutoService service(nullptr);
  return service;
}

EtiquetaSelecaoProdutoService::EtiquetaSelecaoProdutoService(std::shared_ptr<Database> database, const Clock* clock)
    : database_(std::move(database)), clock_(clock ? clock : &Clock::system()) {}

std::shared_ptr<Database> EtiquetaSelecaoProdutoService::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

QList<EtiquetaSelecaoProdutoItem> EtiquetaSelecaoProdutoService::buscarProdutos(const QVariantMap& f,
                                                                                LabelProductSource criterio) const {
  const QDateTime agora = clock_->now().toLocalTime();
  const bool temTermo = !selTexto(f, "termoBusca").trimmed().isEmpty();
  QList<EtiquetaSelecaoProdutoItem> out;

  switch (criterio) {
    case LabelProductSource::priceChange: {
      const QString periodo = selTem(f, "periodo") ? selTexto(f, "periodo") : QStringLiteral("HOJE");
      const QDate hoje = agora.date();
      QString inicio = selLocal(selInicioDoDia(hoje));
      QString fim = selLocal(selFimDoDia(hoje));
      const QHash<QString, int> diasAtras{{"3_DIAS", 3}, {"7_DIAS", 7}, {"15_DIAS", 15}, {"30_DIAS", 30}};
      if (periodo == u"ONTEM") {
        inicio = selLocal(selInicioDoDia(hoje.addDays(-1)));
        fim = selLocal(selFimDoDia(hoje.addDays(-1)));
      } else if (diasAtras.contains(periodo)) {
        inicio = selLocal(selInicioDoDia(hoje.addDays(-diasAtras.value(periodo))));
      } else if (periodo == u"ESTE_MES") {
        inicio = selLocal(selInicioDoDia(QDate(hoje.year(), hoje.month(), 1)));
      } else if (periodo == u"CUSTOM") {
        auto limite = [&](const char* chave, const QString& padrao) {
          if (!selTem(f, chave)) return padrao;
          const QVariant v = f.value(QString::fromLatin1(chave));
          if (v.metaType().id() == QMetaType::QDateTime) return selLocal(v.toDateTime());
          return v.toString();
        };
        inicio = limite("dataInicio", inicio);
        fim = limite("dataFim", fim);
      }
      SelConsulta c = selBase(*db(), f);
      c.e(QStringLiteral("h.changed_at >= ? AND h.changed_at <= ?"), {inicio, fim});
      const QVariant pendentes = f.value(QStringLiteral("somentePendentes"));
      const bool somentePendentes = !(pendentes.metaType().id() == QMetaType::Bool && !pendentes.toBool());
      if (somentePendentes) c.e(QStringLiteral("(s.status = 'PENDING' OR s.id IS NULL)"));
      const QString variacao = selTexto(f, "tipoVariacao");
      if (variacao == u"AUMENTOS") c.e(QStringLiteral("h.new_price_cents > h.old_price_cents"));
      if (variacao == u"REDUCOES") c.e(QStringLiteral("h.new_price_cents < h.old_price_cents"));
      const DbRows rows = db()->rawQuery(
          QStringLiteral(
              "SELECT h.id AS history_id, h.product_id AS product_id, h.old_price_cents AS old_price_cents, "
              "h.new_price_cents AS new_price_cents, h.changed_at AS changed_at, h.changed_by_user_name AS "
              "changed_by_user_name, s.status AS label_status, p.descricao AS descricao, p.codigo_barras AS "
              "codigo_barras, p.codigo_interno AS codigo_interno, p.estoque AS estoque, p.unidade AS unidade "
              "FROM product_price_history h INNER JOIN produtos p ON p.id = h.product_id "
              "LEFT JOIN price_change_label_status s ON s.price_history_id = h.id WHERE ") +
              c.where + QStringLiteral(" ORDER BY h.changed_at ASC, h.created_at ASC"),
          c.args);
      // one item per product, from its earliest old price to its latest new price
      QStringList ordem;
      QHash<QString, std::pair<const DbRow*, const DbRow*>> porProduto;
      for (const DbRow& r : rows) {
        const QString id = r.value(QStringLiteral("product_id")).toString();
        auto it = porProduto.find(id);
        if (it == porProduto.end()) {
          ordem << id;
          porProduto.insert(id, {&r, &r});
        } else {
          it->second = &r;
        }
      }
      for (const QString& id : ordem) {
        const DbRow& primeiro = *porProduto.value(id).first;
        const DbRow& ultimo = *porProduto.value(id).second;
        EtiquetaSelecaoProdutoItem i;
        i.produtoId = id;
        i.descricao = selOpcional(ultimo, QStringLiteral("descricao")).value_or(QStringLiteral("Produto"));
        i.codigoBarras = selOpcional(ultimo, QStringLiteral("codigo_barras"));
        i.codigoInterno = ultimo.value(QStringLiteral("codigo_interno")).toString();
        i.estoque = selReal(ultimo, QStringLiteral("estoque"), 0.0);
        i.unidade = selOpcional(ultimo, QStringLiteral("unidade")).value_or(QStringLiteral("UN"));
        i.precoCentavos = selCentavos(ultimo, QStringLiteral("new_price_cents"));
        i.precoAnteriorCentavos = selCentavos(primeiro, QStringLiteral("old_price_cents"));
        i.historyId = selOpcional(ultimo, QStringLiteral("history_id"));
        i.labelStatus = PriceLabelStatus::fromCode(ultimo.value(QStringLiteral("label_status")).toString());
        i.changedAt = DateFormatter::parseIsoStringOrNull(ultimo.value(QStringLiteral("changed_at")).toString());
        i.changedByUserName = selOpcional(ultimo, QStringLiteral("changed_by_user_name"));
        i.source = LabelProductSource::priceChange;
        i.notes = QStringLiteral("Preço alterado no período selecionado");
        i.extraData = {{QStringLiteral("price_history_id"), i.historyId ? QVariant(*i.historyId) : QVariant()},
                       {QStringLiteral("old_price_cents"), *i.precoAnteriorCentavos},
                       {QStringLiteral("new_price_cents"), i.precoCentavos}};
        out << i;
      }
      return out;
    }

    case LabelProductSource::promotion: {
      const QString tipo = selProprio(f, "tipoPromocao", "tipo", QStringLiteral("ATIVAS"));
      const QString promocaoId = selTexto(f, "promocaoId");
      const QString filialId = selTexto(f, "filialId").trimmed();
      const bool encerradas = tipo == u"ENCERRADAS";
      SelConsulta c = selBase(*db(), f);
      c.e(QStringLiteral("pi.deletado_em IS NULL AND pr.deletado_em IS NULL"));
      const QDate hoje = agora.date();
      if (!promocaoId.isEmpty()) {
        c.e(QStringLiteral("pr.id = ?"), {promocaoId});
      } else if (tipo == u"ATIVAS") {
        c.e(QStringLiteral(
                "pr.status = 'ACTIVE' AND pr.data_inicio <= ? AND (pr.data_fim IS NULL OR pr.data_fim >= ?)"),
            {selUtc(agora), selUtc(agora)});
      } else if (tipo == u"COMECA_HOJE" || tipo == u"COMECA_AMANHA") {
        const QDate dia = tipo == u"COMECA_HOJE" ? hoje : hoje.addDays(1);
        c.e(QStringLiteral("pr.data_inicio >= ? AND pr.data_inicio <= ?"),
            {selUtc(selInicioDoDia(dia)), selUtc(selFimDoDia(dia))});
      } else if (encerradas) {
        c.e(QStringLiteral("(pr.status = 'FINISHED' OR (pr.data_fim IS NOT NULL AND pr.data_fim < ? AND pr.data_fim >= "
                           "?))"),
            {selUtc(agora), selUtc(agora.addDays(-7))});
      }
      const DbRows rows = db()->rawQuery(
          QStringLiteral(
              "SELECT pi.id AS id, pi.uuid AS uuid, pi.promocao_id AS promocao_id, pi.produto_id AS "
              "produto_id, pi.tipo_promocao AS tipo_promocao, pi.preco_promocional_centavos AS "
              "preco_promocional_centavos, pi.percentual_desconto AS percentual_desconto, "
              "pi.quantidade_minima AS quantidade_minima, pi.quantidade_maxima AS quantidade_maxima, "
              "pr.nome AS promocao_nome, pr.data_inicio AS promocao_inicio, pr.data_fim AS promocao_fim, "
              "p.descricao AS descricao, p.codigo_barras AS codigo_barras, p.codigo_interno AS "
              "codigo_interno, p.preco_venda_centavos AS preco_venda_centavos, p.preco_atacado_centavos AS "
              "preco_atacado_centavos, p.quantidade_atacado AS quantidade_atacado, p.estoque AS estoque, "
              "p.unidade AS unidade FROM promocao_itens pi INNER JOIN promocoes pr ON pr.id = pi.promocao_id "
              "INNER JOIN produtos p ON p.id = pi.produto_id WHERE ") +
              c.where + QStringLiteral(" ORDER BY pr.data_inicio DESC, p.descricao ASC"),
          c.args);
      // the price a label shows is the one the counter will charge: the same resolution,
      // at the item's minimum quantity, in the label's store, once the promotion has begun
      OutboxNulo semFila;  // only reads promotions
      PromocaoRepository promocoes(db(), semFila, clock_);
      QHash<QString, QList<PromocaoModel>> vigentesEm;
      for (const DbRow& r : rows) {
        const PromocaoItemModel item = PromocaoItemModel::fromMap(r);
        const qint64 precoVenda = selCentavos(r, QStringLiteral("preco_venda_centavos"));
        EtiquetaSelecaoProdutoItem i;
        i.produtoId = r.value(QStringLiteral("produto_id")).toString();
        i.descricao = r.value(QStringLiteral("descricao")).toString();
        i.codigoBarras = selOpcional(r, QStringLiteral("codigo_barras"));
        i.codigoInterno = r.value(QStringLiteral("codigo_interno")).toString();
        i.estoque = selReal(r, QStringLiteral("estoque"), 0.0);
        i.unidade = selOpcional(r, QStringLiteral("unidade")).value_or(QStringLiteral("UN"));
        const QString promoId = r.value(QStringLiteral("promocao_id")).toString();
        const QString promoNome = r.value(QStringLiteral("promocao_nome")).toString();
        if (encerradas) {
          i.precoCentavos = precoVenda;
          i.precoAnteriorCentavos = item.calcularPrecoFinal(precoVenda);
          i.notes = QStringLiteral("Promoção encerrada em ") + r.value(QStringLiteral("promocao_fim")).toString() +
                    QStringLiteral(" - Retorno ao preço normal");
        } else {
          QDateTime momento = agora;
          const QDateTime inicio =
              DateFormatter::parseIsoStringOrNull(r.value(QStringLiteral("promocao_inicio")).toString());
          const QDateTime fimPromo =
              DateFormatter::parseIsoStringOrNull(r.value(QStringLiteral("promocao_fim")).toString());
          if (inicio.isValid() && inicio > momento && (!fimPromo.isValid() || inicio <= fimPromo)) momento = inicio;
          const QString chave = selUtc(momento);
          if (!vigentesEm.contains(chave)) vigentesEm.insert(chave, promocoes.listarVigentes(momento, filialId));
          ProdutoModel produto;
          produto.id = i.produtoId;
          produto.precoVendaCentavos = precoVenda;
          if (!r.value(QStringLiteral("preco_atacado_centavos")).isNull())
            produto.precoAtacadoCentavos = selCentavos(r, QStringLiteral("preco_atacado_centavos"));
          if (!r.value(QStringLiteral("quantidade_atacado")).isNull())
            produto.quantidadeAtacado = selReal(r, QStringLiteral("quantidade_atacado"), 0.0);
          const PriceResolutionResult preco =
              PriceResolver::resolve(produto, vigentesEm.value(chave), item.quantidadeMinima, momento, filialId);
          i.precoCentavos = preco.precoFinalCentavos;
          i.precoAnteriorCentavos = precoVenda;
          i.notes = QStringLiteral("Campanha: ") + promoNome;
        }
        i.origemId = promoId;
        i.promocaoId = promoId;
        i.promocaoNome = promoNome;
        i.source = LabelProductSource::promotion;
        i.extraData = {{QStringLiteral("promotion_id"), promoId},
                       {QStringLiteral("promotion_name"), promoNome},
                       {QStringLiteral("is_encerrada"), encerradas}};
        out << i;
      }
      return out;
    }

    case LabelProductSource::purchaseEntry: {
      SelConsulta c = selBase(*db(), f);
      const QString preEntradaId = selTexto(f, "preEntradaId");
      if (!preEntradaId.isEmpty())
        c.e(QStringLiteral("e.id = ?"), {preEntradaId});
      else
        c.e(QStringLiteral("e.data_emissao >= ?"), {selLocal(agora.addDays(-15))});
      const DbRows rows = db()->rawQuery(
          QStringLiteral("SELECT i.id AS linha_id, i.pre_entrada_id AS pre_entrada_id, i.produto_id AS produto_id, "
                         "i.quantidade_estoque AS quantidade_estoque, i.quantidade_xml AS quantidade_xml, "
                         "e.numero_nfe AS numero_nfe, e.fornecedor_id AS fornecedor_id, e.fornecedor_razao_social AS "
                         "fornecedor_razao_social, e.fornecedor_nome_fantasia AS fornecedor_nome_fantasia, p.id AS id, "
                         "p.descricao AS descricao, p.codigo_barras AS codigo_barras, p.codigo_interno AS "
                         "codigo_interno, p.preco_venda_centavos AS preco_venda_centavos, p.estoque AS estoque, "
                         "p.unidade AS unidade, p.lote AS lote, p.data_validade AS data_validade "
                         "FROM pre_entrada_itens i INNER JOIN pre_entradas e ON e.id = i.pre_entrada_id "
                         "INNER JOIN produtos p ON p.id = i.produto_id WHERE ") +
              c.where + QStringLiteral(" ORDER BY e.data_emissao DESC, i.id ASC"),
          c.args);
      for (const DbRow& r : rows) {
        EtiquetaSelecaoProdutoItem i = selItemDoProduto(r, LabelProductSource::purchaseEntry);
        double recebida = selReal(r, QStringLiteral("quantidade_estoque"), -1.0);
        if (r.value(QStringLiteral("quantidade_estoque")).isNull())
          recebida = selReal(r, QStringLiteral("quantidade_xml"), 1.0);
        i.quantidade = std::max<int>(1, static_cast<int>(std::llround(recebida)));
        const QString preEntrada = r.value(QStringLiteral("pre_entrada_id")).toString();
        const QString numero = r.value(QStringLiteral("numero_nfe")).toString();
        const QString fornecedor =
            selOpcional(r, QStringLiteral("fornecedor_razao_social"))
                .value_or(
                    selOpcional(r, QStringLiteral("fornecedor_nome_fantasia")).value_or(QStringLiteral("Fornecedor")));
        i.origemId = preEntrada;
        i.itemEntradaId = r.value(QStringLiteral("linha_id")).toString();
        i.supplierId = selOpcional(r, QStringLiteral("fornecedor_id"));
        i.supplierName = fornecedor;
        i.notes = QStringLiteral("Entrada NF ") + numero + QStringLiteral(" • ") + fornecedor;
        i.extraData = {{QStringLiteral("pre_entrada_id"), preEntrada},
                       {QStringLiteral("numero_nota"), numero},
                       {QStringLiteral("fornecedor_nome"), fornecedor}};
        out << i;
      }
      return out;
    }

    default:
      break;
  }

  // the criteria that read the product table alone
  SelConsulta c = selBase(*db(), f);
  QString from = QStringLiteral("produtos p");
  QString select = QStringLiteral("p.*");
  QString ordem = QStringLiteral("p.descricao ASC");
  int limite = 500;
  std::optional<QString> nota;
  switch (criterio) {
    case LabelProductSource::manual:
      if (!temTermo) return out;
      limite = 100;
      break;
    case LabelProductSource::withoutLabel:
      // a batch line without a product must not empty the whole NOT IN
      c.e(
          QStringLiteral("p.id NOT IN (SELECT DISTINCT product_id FROM label_print_batch_items WHERE deleted_at IS "
                         "NULL AND product_id IS NOT NULL)"));
      nota = QStringLiteral("Sem etiqueta impressa no Balcora");
      break;
    case LabelProductSource::newProducts: {
      // "periodoNovos" as the selection offers it; else a number of days
      const QString periodo = selTexto(f, "periodoNovos");
      QDateTime desde = agora.addDays(-selInteiro(f, "dias", 7));
      if (periodo == u"HOJE") desde = selInicioDoDia(agora.date());
      if (periodo == u"7_DIAS") desde = agora.addDays(-7);
      if (periodo == u"30_DIAS") desde = agora.addDays(-30);
      c.e(QStringLiteral("p.criado_em >= ?"), {selUtc(desde)});
    }
      ordem = QStringLiteral("p.criado_em DESC");
      nota = QStringLiteral("Cadastrado recentemente");
      break;
    case LabelProductSource::lotExpiry: {
      const QString tipo = selProprio(f, "filtroValidade", "tipo", QStringLiteral("PROXIMOS"));
      if (tipo == u"VENCIDOS") {
        c.e(QStringLiteral("p.data_validade IS NOT NULL AND p.data_validade < ?"), {selUtc(agora)});
      } else if (tipo == u"PROXIMOS" || tipo == u"VENCEM_30_DIAS") {
        const int dias = tipo == u"VENCEM_30_DIAS" ? 30 : selInteiro(f, "dias", 30);
        c.e(QStringLiteral("p.data_validade IS NOT NULL AND p.data_validade >= ? AND p.data_validade <= ?"),
            {selUtc(agora), selUtc(agora.addDays(dias))});
      } else {
        c.e(QStringLiteral("(p.lote IS NOT NULL OR p.data_validade IS NOT NULL)"));
      }
      ordem = QStringLiteral("p.data_validade ASC, p.descricao ASC");
      break;
    }
    case LabelProductSource::stock: {
      const QString tipo = selProprio(f, "tipoEstoque", "tipo", QStringLiteral("COM_ESTOQUE"));
      if (tipo == u"COM_ESTOQUE") c.e(QStringLiteral("p.estoque > 0"));
      if (tipo == u"ESTOQUE_BAIXO") c.e(QStringLiteral("p.estoque > 0 AND p.estoque <= p.estoque_minimo"));
      if (tipo == u"SEM_ESTOQUE") c.e(QStringLiteral("p.estoque <= 0"));
      ordem = QStringLiteral("p.estoque DESC, p.descricao ASC");
      break;
    }
    case LabelProductSource::supplier: {
      from = QStringLiteral("produtos p LEFT JOIN produto_fornecedor pf ON pf.produto_id = p.id");
      select = QStringLiteral("DISTINCT p.*");
      const QString fornecedor = selTexto(f, "fornecedorId");
      if (!fornecedor.isEmpty())
        c.e(QStringLiteral("(p.fornecedor_id = ? OR pf.fornecedor_id = ?)"), {fornecedor, fornecedor});
      break;
    }
    case LabelProductSource::brand: {
      const QString marca = selTexto(f, "marca");
      if (!marca.isEmpty()) {
        c.e(TextoDobradoSql::coluna(*db(), QStringLiteral("p.descricao")) + QStringLiteral(" LIKE ?") +
                QLatin1String(TextoDobradoSql::kEscape),
            {TextoDobradoSql::contendo(marca)});
      }
      break;
    }
    case LabelProductSource::category: {
      const QString categoria = selTexto(f, "categoriaId");
      if (!categoria.isEmpty()) c.e(QStringLiteral("p.categoria_id = ?"), {categoria});
      break;
    }
    default:
      break;
  }
  const DbRows rows = db()->rawQuery(
      QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4 LIMIT %5").arg(select, from, c.where, ordem).arg(limite),
      c.args);
  const bool porFornecedor = criterio == LabelProductSource::supplier && selTem(f, "fornecedorId");
  for (const DbRow& r : rows) {
    EtiquetaSelecaoProdutoItem i = selItemDoProduto(r, criterio);
    if (porFornecedor) i.supplierId = selTexto(f, "fornecedorId");
    if (criterio == LabelProductSource::lotExpiry) {
      if (!i.dataValidade.isValid())
        i.notes = QStringLiteral("Com controle de lote");
      else if (i.dataValidade < agora)
        i.notes = QStringLiteral("Vencido em ") + DateFormatter::formatDate(i.dataValidade);
      else
        i.notes = QStringLiteral("Vence em ") + DateFormatter::formatDate(i.dataValidade);
    } else {
      i.notes = nota;
    }
    out << i;
  }
  return out;
}
