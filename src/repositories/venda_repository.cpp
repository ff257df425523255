#include "repositories/venda_repository.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/audit/audit_details.h"
#include "core/audit/audit_service.h"
#include "core/database/caixa_somas.h"
#include "core/database/colunas_conhecidas.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/livro_caixa_historico.h"
#include "core/database/movimentos_status.h"
#include "core/database/sqlite/sqlite_executor.h"
#include "core/database/texto_dobrado_sql.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/dinheiro_exato.h"
#include "core/utils/log.h"
#include "core/utils/trava.h"
#include "core/utils/uuid_util.h"
#include "models/fiscal_documento_model.h"
#include "models/tipo_forma_pagamento.h"
#include "repositories/caixa_repository.h"
#include "repositories/cliente_repository.h"
#include "repositories/conta_receber_repository.h"
#include "repositories/livro_caixa_repository.h"
#include "repositories/movimentacao_estoque_repository.h"
#include "repositories/numeracao_vendas.h"
#include "repositories/pagamento_transacao_repository.h"
#include "repositories/registro_vivo.h"
#include "repositories/retentativa_transacao.h"

namespace {

const QString kVrVendas = QStringLiteral("vendas");
const QString kVrItens = QStringLiteral("venda_itens");
const QString kVrPagamentos = QStringLiteral("venda_pagamentos");
const QString kVrCaixaFechado = QStringLiteral("Caixa informado não está aberto. Não é possível finalizar a venda.");
constexpr qint64 kVrSegundosDia = 24 * 60 * 60;

bool vrVazio(const std::optional<QString>& v) { return !v || v->isEmpty(); }

bool vrTemColuna(DatabaseExecutor& tx, const QString& tabela, const QString& coluna) {
  return ColunasConhecidas::de(tx, tabela).contains(coluna.toLower());
}

// The company of the sale's store, else the logged-in user's.
QString vrEmpresaDaVenda(DatabaseExecutor& tx, const std::optional<QString>& filialId, bool temFiliais) {
  if (!vrVazio(filialId) && temFiliais) {
    const DbRows r =
        tx.rawQuery(QStringLiteral("SELECT empresa_id FROM filiais WHERE id = ? LIMIT 1"), {filialId->trimmed()});
    const QString empresa = r.isEmpty() ? QString() : r.first().value(QStringLiteral("empresa_id")).toString();
    if (!empresa.trimmed().isEmpty()) return empresa.trimmed();
  }
  return AuditContext::current().empresaId().value_or(QString()).trimmed();
}
bool vrBranco(const std::optional<QString>& v) { return !v || v->trimmed().isEmpty(); }

bool vrSoDigitos(const QString& t) {
  if (t.isEmpty()) return false;
  for (const QChar c : t) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

std::optional<QString> vrTexto(const DbRow& r, const QString& k) {
  const QVariant v = r.value(k);
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return v.toString();
}

// Shortest decimal form with at least one decimal: 3.0, 0.25.
QString vrQuantidade(double q) {
  QString t = QString::number(q, 'g', QLocale::FloatingPointShortest);
  if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e')) && !t.contains(QLatin1Char('n')) &&
      !t.contains(QLatin1Char('i')))
    t += QStringLiteral(".0");
  return t;
}

QString vrPlaceholders(int n) {
  QStringList p;
  for (int i = 0; i < n; ++i) p << QStringLiteral("?");
  return p.join(QStringLiteral(", "));
}

// Every line of the given sales, with the product's photo.
QString vrSqlItensComFoto(const QString& condicao) {
  return QStringLiteral(
             "SELECT vi.*, p.foto_path AS foto_path FROM venda_itens vi LEFT JOIN produtos p ON p.id = vi.produto_id "
             "WHERE ") +
         condicao;
}

QString vrSqlItensDevolucaoComFoto(const QString& condicao) {
  return QStringLiteral(
             "SELECT di.*, p.foto_path AS foto_path FROM devolucao_itens di LEFT JOIN produtos p ON p.id = "
             "di.produto_id WHERE ") +
         condicao;
}

// A copy of the row whose blank customer name is taken from a "Cliente: " note.
void vrNomeDaObservacao(DbRow& r) {
  const auto nome = vrTexto(r, QStringLiteral("cliente_nome"));
  const auto obs = vrTexto(r, QStringLiteral("observacao"));
  if (vrBranco(nome) && obs && obs->startsWith(QStringLiteral("Cliente: ")))
    r.insert(QStringLiteral("cliente_nome"), obs->mid(9).trimmed());
}

struct VrFiltroSql {
  QString where;
  QVariantList args;
};

// a discarded draft or held sale is no sale: it never reaches the history. A cancelled sale is
// stamped the same way, but it was finished (its payments are written only then) or went
// through a cancellation run; a draft has neither.
QString vrDescartada(DatabaseExecutor& d) {
  QString c = QStringLiteral(
      "status = 'CANCELADA' AND deletado_em IS NOT NULL AND NOT EXISTS (SELECT 1 FROM venda_pagamentos vpd WHERE "
      "vpd.venda_id = vendas.id)");
  if (d.hasTable(QStringLiteral("sale_cancellations")))
    c += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM sale_cancellations scd WHERE scd.sale_id = vendas.id)");
  return c;
}

// a sale with a return recorded, or one an older version marked in its note
QString vrComDevolucao(DatabaseExecutor& d) {
  QString c = QStringLiteral("COALESCE(observacao, '') LIKE '%DEVOLUÇÃO%'");
  if (d.hasTable(QStringLiteral("devolucoes_venda")))
    c = QStringLiteral("(EXISTS (SELECT 1 FROM devolucoes_venda dvf WHERE dvf.venda_id = vendas.id) OR ") + c +
        QStringLiteral(")");
  return c;
}

// The filter's conditions; `semDescartadas` adds the one that hides discarded rows (left out
// where the caller counts them apart, or where a fixed status already excludes them).
VrFiltroSql vrCondicoes(DatabaseExecutor& d, const FiltroVendas& f, bool semDescartadas = true) {
  QStringList c;
  VrFiltroSql out;
  if (semDescartadas) c << QStringLiteral("NOT (%1)").arg(vrDescartada(d));
  if (f.filialId && !f.filialId->trimmed().isEmpty()) {
    c << QStringLiteral("filial_id = ?");
    out.args << f.filialId->trimmed();
  }
  if (f.dataInicio) {
    c << QStringLiteral("data_hora >= ?");
    out.args << DateFormatter::toIsoString(*f.dataInicio);
  }
  if (f.dataFim) {
    c << QStringLiteral("data_hora <= ?");
    out.args << DateFormatter::toIsoString(*f.dataFim);
  }
  if (f.status && !f.status->isEmpty()) {
    c << QStringLiteral("status = ?");
    out.args << *f.status;
  }
  if (f.numeroVenda && !f.numeroVenda->trimmed().isEmpty()) {
    c << QStringLiteral("numero_venda LIKE ?");
    out.args << QStringLiteral("%") + f.numeroVenda->trimmed() + QStringLiteral("%");
  }
  if (f.busca && !f.busca->trimmed().isEmpty()) {
    // accents and case aside, as the counter's and the catalogues' searches
    c << QStringLiteral("(numero_venda LIKE ?%1 OR %2 LIKE ?%1 OR %3 LIKE ?%1)")
             .arg(QLatin1String(TextoDobradoSql::kEscape),
                  TextoDobradoSql::coluna(d, QStringLiteral("COALESCE(cliente_nome, '')")),
                  TextoDobradoSql::coluna(d, QStringLiteral("COALESCE(observacao, '')")));
    const QString termo = TextoDobradoSql::contendo(*f.busca);
    out.args << termo << termo << termo;
  }
  if (f.pagamento && !f.pagamento->trimmed().isEmpty()) {
    // the sale's own method, one of its payments', or the name it was stored with
    c << QStringLiteral(
             "(forma_pagamento_id = ? OR EXISTS (SELECT 1 FROM venda_pagamentos vpf WHERE vpf.venda_id = vendas.id AND "
             "vpf.forma_pagamento_id = ?) OR %1 LIKE ?%2)")
             .arg(TextoDobradoSql::coluna(d, QStringLiteral("COALESCE(forma_pagamento, '')")),
                  QLatin1String(TextoDobradoSql::kEscape));
    const QString forma = f.pagamento->trimmed();
    out.args << forma << forma << TextoDobradoSql::contendo(forma);
  }
  if (f.comDevolucao) c << vrComDevolucao(d);
  if (f.nfceNaoEmitida) {
    c << QStringLiteral("(status = 'FINALIZADA' AND status_fiscal IN (?, ?))");
    out.args << StatusDocumentoFiscalTexto::armazenado(StatusDocumentoFiscal::erroConfiguracao)
             << StatusDocumentoFiscalTexto::armazenado(StatusDocumentoFiscal::erroComunicacao);
  }
  if (!c.isEmpty()) out.where = QStringLiteral("WHERE ") + c.join(QStringLiteral(" AND "));
  return out;
}

QList<VendaItemModel> vrItens(const DbRows& rows) {
  QList<VendaItemModel> out;
  out.reserve(rows.size());
  for (const DbRow& r : rows) out << VendaItemModel::fromMap(r);
  return out;
}

QList<VendaPagamentoModel> vrPagamentos(const DbRows& rows) {
  QList<VendaPagamentoModel> out;
  out.reserve(rows.size());
  for (const DbRow& r : rows) out << VendaPagamentoModel::fromMap(r);
  return out;
}

// The method of a payment: its registered id and type ("OUTRO" when unknown).
struct VrForma {
  std::optional<QString> id;
  QString tipo;
  bool registrada = false;  // a row of formas_pagamento was found
};

// The sale's fiscal status is its fiscal document's, moved by the fiscal writer over the state it
// read: a cart's save, the checkout and a resume never write the screen's copy over it; they give
// a first one only to a row that has none.
QVariantMap vrSemSituacaoFiscal(DatabaseExecutor& tx, QVariantMap row, const QString& id) {
  const QVariant situacao = row.take(QStringLiteral("status_fiscal"));
  if (!situacao.toString().isEmpty())
    tx.rawUpdate(QStringLiteral("UPDATE vendas SET status_fiscal = ? WHERE id = ? AND (status_fiscal IS NULL OR "
                                "status_fiscal = '')"),
                 {situacao, id});
  return row;
}

}  // namespace

struct VendaRepository::EstruturaVista {
  Trava mutex{"venda_repository:mutex"};
  const Database* banco = nullptr;
  QString caminho;
  QSet<QString> presentes;
};

VendaRepository::VendaRepository(Dependencias d) : deps_(std::move(d)), estrutura_(std::make_shared<EstruturaVista>()) {
  if (!deps_.outbox) throw AppException(QStringLiteral("[VendaRepository] Fila de sincronização não informada."));
}

std::shared_ptr<Database> VendaRepository::database() const {
  return deps_.database ? deps_.database : DatabaseHelper::instance().database();
}

// ---------------------------------------------------------------------------------------
// Numbering

namespace {

const QString kVrNumeracao = QStringLiteral("vendas_numeracao");
const QString kVrChaveNumeracao = QStringLiteral("vendas");
const QString kVrFaixas = QString::fromLatin1(NumeracaoVendas::kTabelaFaixas);

std::optional<qint64> vrMaiorNumeroGuardado(DatabaseExecutor& ex) { return NumeracaoVendas::maiorNumeroGuardado(ex); }

QString vrFormatarNumero(qint64 n) { return QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')); }

// The numbering row raised by one statement: on a server the row stays locked until the
// sale commits, so the next take waits for it and reads the raised value.
std::optional<qint64> vrElevarNumeracao(DatabaseExecutor& ex) {
  // a file reads the raised value in the same statement
  if (isSqliteExecutor(ex)) {
    const DbRows r = ex.rawQuery(QStringLiteral("UPDATE vendas_numeracao SET ultimo_numero = ultimo_numero + 1 "
                                                "WHERE id = ? RETURNING ultimo_numero"),
                                 {kVrChaveNumeracao});
    if (r.isEmpty()) return std::nullopt;
    return r.first().value(QStringLiteral("ultimo_numero")).toLongLong();
  }
  if (ex.rawUpdate(QStringLiteral("UPDATE vendas_numeracao SET ultimo_numero = ultimo_numero + 1 WHERE id = ?"),
                   {kVrChaveNumeracao}) == 0)
    return std::nullopt;
  return ex.firstIntValue(QStringLiteral("SELECT ultimo_numero FROM vendas_numeracao WHERE id = ?"),
                          {kVrChaveNumeracao});
}

bool vrNumeroUsado(DatabaseExecutor& ex, const QString& numero) {
  return !ex.rawQuery(QStringLiteral("SELECT 1 FROM vendas WHERE numero_venda = ? LIMIT 1"), {numero}).isEmpty();
}

// Read together when no block was found: whether blocks were leased before (now used up), and
// whether the terminal is registered with the central server (the other terminals of its
// company hold blocks of numbers it cannot see).
struct VrSemFaixa {
  bool esgotada = false;
  bool pareado = false;
};

VrSemFaixa vrSemFaixa(DatabaseExecutor& ex, bool comConfiguracoes) {
  const QString token =
      comConfiguracoes ? QStringLiteral("(SELECT valor FROM configuracoes WHERE chave = ?)") : QStringLiteral("NULL");
  const DbRow r = ex.rawQuery(QStringLiteral("SELECT (SELECT MAX(fim) FROM vendas_numeracao_faixas) AS maior_fim, "
                                             "%1 AS token")
                                  .arg(token),
                              comConfiguracoes ? QVariantList{QStringLiteral("saas_terminal_token")} : QVariantList{})
                      .value(0);
  const QVariant fim = r.value(QStringLiteral("maior_fim"));
  return {fim.isValid() && !fim.isNull(), !r.value(QStringLiteral("token")).toString().trimmed().isEmpty()};
}

QString vrTomarNumero(DatabaseExecutor& ex, bool comNumeracao, bool comFaixas, bool comConfiguracoes) {
  // a paired terminal numbers from the blocks the central server leased to it; used up (the
  // server out of reach for long), or not leased yet, it goes on in a series of its own, which
  // no block can hold: a number on a receipt is never given by another terminal and never
  // changes. The greatest number stored plus one would fall in another terminal's block as soon
  // as this file holds that terminal's sales. A sale is never held back for want of a block.
  if (comFaixas) {
    if (const auto n = NumeracaoVendas::tomarDaFaixa(ex)) return vrFormatarNumero(*n);
    const VrSemFaixa sem = comNumeracao ? vrSemFaixa(ex, comConfiguracoes) : VrSemFaixa{};
    const bool esgotada = sem.esgotada;
    if (esgotada || sem.pareado) {
      const QString numero = NumeracaoVendas::tomarDaSerieDoTerminal(ex);
      Log::warn(QStringLiteral("[VENDAS] Faixa de numeração do servidor %1: a venda recebe o número %2, da "
                               "série própria deste terminal.")
                    .arg(esgotada ? QStringLiteral("esgotada") : QStringLiteral("ainda não recebida"), numero));
      return numero;
    }
  }
  if (!comNumeracao) return vrFormatarNumero(vrMaiorNumeroGuardado(ex).value_or(0) + 1);
  for (int tentativa = 0; tentativa < 3; ++tentativa) {
    std::optional<qint64> n = vrElevarNumeracao(ex);
    if (!n) {
      // the first take of this file: the row starts at the greatest number stored; of two
      // terminals starting it at once one insert wins and the other raises the row it made
      ex.insert(kVrNumeracao,
                {{QStringLiteral("id"), kVrChaveNumeracao},
                 {QStringLiteral("ultimo_numero"), vrMaiorNumeroGuardado(ex).value_or(0)}},
                ConflictAlgorithm::Ignore);
      continue;
    }
    // a number stored by another road (a caller's number, a sale from the server) is never
    // given twice: the row moves past it
    bool usado = vrNumeroUsado(ex, vrFormatarNumero(*n));
    for (int passo = 0; passo < 1000 && usado; ++passo) {
      n = vrElevarNumeracao(ex);
      usado = vrNumeroUsado(ex, vrFormatarNumero(*n));
    }
    if (usado) {
      const qint64 maior = vrMaiorNumeroGuardado(ex).value_or(0);
      ex.rawUpdate(QStringLiteral("UPDATE vendas_numeracao SET ultimo_numero = ? WHERE id = ?"),
                   {maior + 1, kVrChaveNumeracao});
      n = maior + 1;
    }
    return vrFormatarNumero(*n);
  }
  throw AppException(QStringLiteral("Não foi possível reservar o número da venda."));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Finalisation

bool VendaRepository::estruturaPresente(DatabaseExecutor& tx, const QString& tabela, const QString& coluna) const {
  const QString chave = coluna.isEmpty() ? tabela : tabela + QLatin1Char('.') + coluna;
  {
    std::lock_guard lock(estrutura_->mutex);
    if (estrutura_->presentes.contains(chave)) return true;
  }
  const bool existe = coluna.isEmpty() ? tx.hasTable(tabela) : vrTemColuna(tx, tabela, coluna);
  if (existe) {
    std::lock_guard lock(estrutura_->mutex);
    estrutura_->presentes.insert(chave);
  }
  return existe;
}

namespace {

QString vrDinheiro(qint64 centavos) { return CurrencyFormatter::formatCentavos(centavos); }

QString vrQuantidadeTexto(double q) {
  if (!std::isfinite(q)) return QStringLiteral("não numérica");
  return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(q, 'g', 15);
}

void vrLimiteTexto(const std::optional<QString>& texto, int limite, const QString& campo) {
  if (texto && texto->size() > limite)
    throw AppException(
        QStringLiteral("%1 tem %2 caracteres; o máximo é %3.").arg(campo).arg(texto->size()).arg(limite));
}

// A write of the sales in one transaction, tried again after a transient refusal.
template <typename F>
auto vrComRetentativa(Database& d, const QString& oQue, F&& trabalho) {
  static const RetentativaTransacao::Textos kTextos{QStringLiteral("[VENDA]"), QStringLiteral("outra venda"),
                                                    QStringLiteral("outras vendas"), QStringLiteral("VENDA_CONFLITO")};
  return RetentativaTransacao::executar(d, oQue, kTextos, std::forward<F>(trabalho));
}

}  // namespace

QString VendaRepository::gerarProximoNumeroVenda(DatabaseExecutor* txn) const {
  auto tomar = [this](DatabaseExecutor& ex) {
    return vrTomarNumero(ex, estruturaPresente(ex, kVrNumeracao), estruturaPresente(ex, kVrFaixas),
                         estruturaPresente(ex, QStringLiteral("configuracoes")));
  };
  if (txn) return tomar(*txn);
  // alone, the take is a write of its own: two that meet on a server are tried again
  return vrComRetentativa(*database(), QStringLiteral("reservar o número da venda"),
                          [&](DatabaseTransaction& tx) { return tomar(tx); });
}

void VendaRepository::validarVenda(const VendaModel& v) {
  if (v.itens.isEmpty()) throw AppException(QStringLiteral("A venda não tem itens."));
  qint64 somaLinhas = 0;
  for (const VendaItemModel& i : v.itens) {
    const QString nome = i.descricaoProduto.trimmed().isEmpty() ? i.produtoId : i.descricaoProduto.left(40);
    if (!(std::isfinite(i.quantidade) && i.quantidade > 0))
      throw AppException(QStringLiteral("Quantidade inválida no item \"%1\": %2. A quantidade deve ser maior que "
                                        "zero.")
                             .arg(nome, vrQuantidadeTexto(i.quantidade)));
    if (i.quantidade > kQuantidadeMaxima)
      throw AppException(QStringLiteral("Quantidade inválida no item \"%1\": %2. O limite por item é 99.999.")
                             .arg(nome, vrQuantidadeTexto(i.quantidade)));
    if (i.precoUnitarioCentavos < 0 || i.precoUnitarioCentavos > kTotalMaximoCentavos)
      throw AppException(
          QStringLiteral("Preço unitário inválido no item \"%1\": %2.").arg(nome, vrDinheiro(i.precoUnitarioCentavos)));
    // to the ten-thousandth: a price label's weight is kept that fine
    const qint64 bruto = DinheiroExato::totalLinhaDezMilesimos(i.quantidade, i.precoUnitarioCentavos);
    if (i.descontoCentavos < 0 || i.descontoCentavos > bruto)
      throw AppException(QStringLiteral("Desconto inválido no item \"%1\": %2 sobre %3.")
                             .arg(nome, vrDinheiro(i.descontoCentavos), vrDinheiro(bruto)));
    if (i.totalCentavos < 0 || i.totalCentavos > bruto)
      throw AppException(QStringLiteral("Total inválido no item \"%1\": %2 (quantidade vezes preço: %3).")
                             .arg(nome, vrDinheiro(i.totalCentavos), vrDinheiro(bruto)));
    if (i.produtoId.trimmed().isEmpty())
      throw AppException(QStringLiteral("O item \"%1\" não informa o produto.").arg(nome));
    vrLimiteTexto(i.descricaoProduto, kMaxDescricaoItem, QStringLiteral("A descrição do item \"%1\"").arg(nome));
    vrLimiteTexto(i.codigoProduto, kMaxCodigoItem, QStringLiteral("O código do item \"%1\"").arg(nome));
    somaLinhas += i.totalCentavos;
    if (somaLinhas > kTotalMaximoCentavos)
      throw AppException(
          QStringLiteral("O total da venda passa do limite de %1.").arg(vrDinheiro(kTotalMaximoCentavos)));
  }
  if (v.descontoCentavos < 0)
    throw AppException(QStringLiteral("Desconto negativo: %1.").arg(vrDinheiro(v.descontoCentavos)));
  if (v.acrescimoCentavos < 0 || v.acrescimoCentavos > kTotalMaximoCentavos)
    throw AppException(QStringLiteral("Acréscimo inválido: %1.").arg(vrDinheiro(v.acrescimoCentavos)));
  if (v.subtotalCentavos != somaLinhas)
    throw AppException(QStringLiteral("O subtotal da venda (%1) não é a soma dos itens (%2).")
                           .arg(vrDinheiro(v.subtotalCentavos), vrDinheiro(somaLinhas)));
  if (v.descontoCentavos > v.subtotalCentavos + v.acrescimoCentavos)
    throw AppException(QStringLiteral("Desconto de %1 maior que o subtotal de %2.")
                           .arg(vrDinheiro(v.descontoCentavos), vrDinheiro(v.subtotalCentavos + v.acrescimoCentavos)));
  const qint64 total = v.subtotalCentavos + v.acrescimoCentavos - v.descontoCentavos;
  if (total > kTotalMaximoCentavos)
    throw AppException(QStringLiteral("O total da venda passa do limite de %1.").arg(vrDinheiro(kTotalMaximoCentavos)));
  if (v.totalCentavos != total)
    throw AppException(QStringLiteral("O total da venda (%1) não confere com subtotal, acréscimo e desconto (%2).")
                           .arg(vrDinheiro(v.totalCentavos), vrDinheiro(total)));
  if (v.valorRecebidoCentavos < 0 || v.trocoCentavos < 0)
    throw AppException(QStringLiteral("Valor recebido ou troco negativo."));
  if (v.pagamentos.isEmpty()) {
    // no payment list: the sale's own received amount, when given, must cover it
    if (v.valorRecebidoCentavos > 0 && v.valorRecebidoCentavos < total)
      throw AppException(QStringLiteral("Pagamento de %1 não cobre o total de %2.")
                             .arg(vrDinheiro(v.valorRecebidoCentavos), vrDinheiro(total)));
  } else {
    qint64 pago = 0;
    for (const VendaPagamentoModel& p : v.pagamentos) {
      if (p.valorCentavos <= 0 || p.valorCentavos > kTotalMaximoCentavos)
        throw AppException(QStringLiteral("Valor de pagamento inválido em %1: %2.")
                               .arg(p.formaPagamentoNome, vrDinheiro(p.valorCentavos)));
      if (p.valorRecebidoCentavos < 0 || p.trocoCentavos < 0 || p.taxaOperadoraCentavos < 0 ||
          p.taxaOperadoraCentavos > p.valorCentavos)
        throw AppException(QStringLiteral("Valores inválidos no pagamento em %1.").arg(p.formaPagamentoNome));
      pago += p.valorCentavos;
    }
    if (pago < total)
      throw AppException(
          QStringLiteral("Pagamentos de %1 não cobrem o total de %2.").arg(vrDinheiro(pago), vrDinheiro(total)));
    // what rises above the total is change in cash handed back, carried by its line
    if (pago > total)
      throw AppException(QStringLiteral("Pagamentos de %1 passam do total de %2. Remova o excesso: só o troco em "
                                        "dinheiro fica acima do total.")
                             .arg(vrDinheiro(pago), vrDinheiro(total)));
  }
  vrLimiteTexto(v.clienteNome, kMaxNomeCliente, QStringLiteral("O nome do cliente"));
  vrLimiteTexto(v.clienteCpfCnpj, kMaxDocumentoCliente, QStringLiteral("O documento do cliente"));
  vrLimiteTexto(v.observacao, kMaxObservacao, QStringLiteral("A observação da venda"));
}

VendaModel VendaRepository::finalizarVenda(const VendaModel& venda, bool permitirEstoqueNegativo) const {
  validarVenda(venda);
  auto d = database();
  conferirBancoDaEstrutura(*d);
  return vrComRetentativa(*d, QStringLiteral("registrar a venda"),
                          [&](DatabaseTransaction& tx) { return finalizarEm(tx, venda, permitirEstoqueNegativo); });
}

VendaModel VendaRepository::finalizarNaTransacao(DatabaseTransaction& tx, const VendaModel& venda,
                                                 bool permitirEstoqueNegativo) const {
  validarVenda(venda);
  conferirBancoDaEstrutura(*database());
  return finalizarEm(tx, venda, permitirEstoqueNegativo);
}

void VendaRepository::conferirBancoDaEstrutura(const Database& d) const {
  // what was seen belongs to one database: another one (a switch of engine) is asked again
  std::lock_guard lock(estrutura_->mutex);
  if (estrutura_->banco != &d || estrutura_->caminho != d.path()) {
    estrutura_->banco = &d;
    estrutura_->caminho = d.path();
    estrutura_->presentes.clear();
  }
}

namespace {

// What one finalisation carries from step to step, all inside its one transaction.
struct VrFinalizacao {
  using Estrutura = std::function<bool(const QString& tabela, const QString& coluna)>;
  VrFinalizacao(DatabaseTransaction& t, const VendaModel& v, const VendaRepository& r,
                const VendaRepository::Dependencias& d, Estrutura e)
      : tx(t), venda(v), repositorio(r), deps(d), estrutura(std::move(e)) {}

  DatabaseTransaction& tx;
  const VendaModel& venda;
  const VendaRepository& repositorio;         // the number, taken in this transaction
  const VendaRepository::Dependencias& deps;  // outbox, this terminal, the cash session's database
  Estrutura estrutura;                        // the repository's memo of the structures seen
  bool tem(const QString& tabela, const QString& coluna = {}) const { return estrutura(tabela, coluna); }

  std::optional<QString> diaId;
  std::optional<QString> filialId;
  std::optional<QString> armazemId;
  bool temArmazens = false;         // the file has the stock tables
  bool produtosVivosLidos = false;  // the products' deletion marks were judged in the sale's own read
  bool armazemVivoLido = false;     // and the warehouse's, under the hold of its balance rows
  QString numero;
  std::optional<QString> usuarioId;
  std::optional<QString> usuarioNome;
  QString terminalId;
  QString terminalNome;
  std::optional<VendaModel> resolvida;  // set once the sale's fields are resolved
  bool linhaLida = false;
  std::optional<DbRow> linhaGuardada;  // the sale's stored row (a draft or held sale): number, status
  QDateTime agora;
  QString agoraIso;
  QList<VendaItemModel> itensGravados;
  QList<VendaPagamentoModel> pagamentosGravados;
  QList<QString> tiposGravados;  // the method's kind of each stored payment
  qint64 fiadoCentavos = 0;
  qint64 aReceberCentavos = 0;  // the receivables written: what was not taken at the counter
  QString empresaVenda;
  bool comEmpresa = false;     // the row got the store's company
  bool vendaInserida = false;  // a new row, written with its sync id and company
};

// The sync identity a new row of the sale's tables is written with (its own id), where the
// table has the column.
void vrComSyncId(const VrFinalizacao& f, const QString& tabela, QVariantMap& row) {
  if (f.tem(tabela, QStringLiteral("sync_id"))) row.insert(QStringLiteral("sync_id"), row.value(QStringLiteral("id")));
}

// The cash session, which must be open; the operational day, the store and the warehouse,
// each the sale's own when it gives one.
void vrResolverCaixaEArmazem(VrFinalizacao& f) {
  DatabaseTransaction& tx = f.tx;
  const VendaModel& venda = f.venda;
  // cash session
  f.diaId = venda.diaOperacionalId;
  std::optional<DbRow> caixa;
  if (!vrVazio(venda.caixaId)) {
    const DbRows r = tx.rawQuery(
        QStringLiteral(
            "SELECT id, dia_operacional_id, filial_id FROM caixas WHERE id = ? AND status IN (?, ?) LIMIT 1"),
        {*venda.caixaId, QStringLiteral("ABERTO"), QStringLiteral("EM_CONFERENCIA")});
    if (r.isEmpty()) throw AppException(kVrCaixaFechado);
    caixa = r.first();
    if (vrVazio(f.diaId)) f.diaId = vrTexto(*caixa, QStringLiteral("dia_operacional_id"));
  }
  // operational day
  if (vrVazio(f.diaId)) {
    const DbRows r =
        tx.rawQuery(QStringLiteral("SELECT id FROM dias_operacionais WHERE status IN ('ABERTO', 'EM_FECHAMENTO') "
                                   "ORDER BY aberto_em DESC LIMIT 1"));
    if (!r.isEmpty()) f.diaId = vrTexto(r.first(), QStringLiteral("id"));
  }
  // store
  f.filialId = venda.filialId;
  if (vrVazio(f.filialId) && caixa) {
    if (auto fc = vrTexto(*caixa, QStringLiteral("filial_id"))) f.filialId = fc;
  }
  if (vrVazio(f.filialId)) f.filialId = QStringLiteral("filial-matriz");
  // warehouse (a file that has not got the stock tables yet sells without one)
  f.temArmazens = f.tem(QStringLiteral("armazens")) && f.tem(QStringLiteral("armazem_estoque_saldos"));
  f.armazemId = venda.armazemId;
  if (vrVazio(f.armazemId)) {
    f.armazemId.reset();
    if (f.temArmazens) {
      DbRows r = tx.rawQuery(QStringLiteral("SELECT id FROM armazens WHERE filial_id = ? AND is_padrao = 1 AND "
                                            "ativo = 1 AND deletado_em IS NULL LIMIT 1"),
                             {*f.filialId});
      // else the one the store names as its default; any other warehouse only when it is the
      // store's only one: stock is never taken from a warehouse the store does not sell from
      if (r.isEmpty() && f.tem(QStringLiteral("filiais"), QStringLiteral("default_warehouse_id")))
        r = tx.rawQuery(QStringLiteral("SELECT a.id FROM filiais f JOIN armazens a ON a.id = f.default_warehouse_id "
                                       "WHERE f.id = ? AND a.ativo = 1 AND a.deletado_em IS NULL LIMIT 1"),
                        {*f.filialId});
      if (r.isEmpty()) {
        r = tx.rawQuery(
            QStringLiteral("SELECT id FROM armazens WHERE filial_id = ? AND ativo = 1 AND deletado_em IS NULL LIMIT 2"),
            {*f.filialId});
        if (r.size() > 1)
          throw AppException(
              QStringLiteral("A filial tem mais de um armazém e nenhum é o padrão: defina o armazém "
                             "padrão da filial antes de vender."));
      }
      if (!r.isEmpty()) f.armazemId = vrTexto(r.first(), QStringLiteral("id"));
    }
  }
}

// Stock, summed per product: two lines of one product must not oversell it.
void vrConferirEstoque(VrFinalizacao& f) {
  DatabaseTransaction& tx = f.tx;
  QStringList ordem;
  QHash<QString, double> pedido;
  QHash<QString, QString> descricao;
  for (const VendaItemModel& i : f.venda.itens) {
    if (!pedido.contains(i.produtoId)) {
      ordem << i.produtoId;
      descricao.insert(i.produtoId, i.descricaoProduto);
    }
    pedido[i.produtoId] += i.quantidade;
  }
  // in the order the stock rows are locked below: two sales wait in turn, never for each other
  std::sort(ordem.begin(), ordem.end());
  // a file is held whole by its writer from the transaction's start: the balances read with the
  // products are the ones this sale moves, no row needs locking; a server locks each row below
  const bool saldosLidos = f.armazemId && isSqliteExecutor(tx);
  QHash<QString, QVariant> saldoLido;  // per product read: its balance in the warehouse, null without a row
  // On a server each balance row is locked and judged first, in the products' order, in one
  // statement on its newest value (a read and a later update would let two sales of the last
  // units at once both pass); the products' read then comes under the hold the moves keep to the
  // sale's end, so a deletion of the warehouse (which holds its balances) waits for this sale or
  // is seen by this read.
  QHash<QString, bool> cobertoNoServidor;
  if (!saldosLidos && f.armazemId)
    for (const QString& produtoId : ordem)
      cobertoNoServidor.insert(
          produtoId, tx.rawUpdate(QStringLiteral("UPDATE armazem_estoque_saldos SET quantidade = quantidade "
                                                 "WHERE armazem_id = ? AND produto_id = ? AND quantidade >= ?"),
                                  {*f.armazemId, produtoId, pedido.value(produtoId) - 1e-9}) > 0);
  // the sale's one read of its products judges their deletion marks, and the warehouse's with
  // them: the stock moves read none again
  const bool comMarca = f.tem(QStringLiteral("produtos"), QStringLiteral("deletado_em"));
  const bool marcaDoArmazem =
      comMarca && f.armazemId && f.tem(QStringLiteral("armazens"), QStringLiteral("deletado_em"));
  QString colunas = QStringLiteral("p.id AS id");
  QString juncoes;
  QVariantList antes;
  if (saldosLidos) {
    colunas += QStringLiteral(", s.quantidade AS quantidade");
    juncoes += QStringLiteral(" LEFT JOIN armazem_estoque_saldos s ON s.produto_id = p.id AND s.armazem_id = ?");
    antes << *f.armazemId;
  }
  if (comMarca) {
    colunas += QStringLiteral(", p.deletado_em AS deletado_em");
    if (f.tem(QStringLiteral("produtos"), QStringLiteral("descricao")))
      colunas += QStringLiteral(", p.descricao AS descricao");
  }
  if (marcaDoArmazem) {
    colunas += QStringLiteral(", a.deletado_em AS armazem_deletado_em");
    if (f.tem(QStringLiteral("armazens"), QStringLiteral("nome")))
      colunas += QStringLiteral(", a.nome AS armazem_nome");
    juncoes += QStringLiteral(" LEFT JOIN armazens a ON a.id = ?");
    antes << *f.armazemId;
  }
  bool armazemJulgado = false;
  // the products of all lines in one read (in parts for a very long sale)
  QSet<QString> existentes;
  constexpr int kPorConsulta = 400;
  for (qsizetype i = 0; i < ordem.size(); i += kPorConsulta) {
    const QStringList parte = ordem.mid(i, kPorConsulta);
    QVariantList args = antes;
    for (const QString& id : parte) args << id;
    const QString sql = QStringLiteral("SELECT ") + colunas + QStringLiteral(" FROM produtos p") + juncoes +
                        QStringLiteral(" WHERE p.id IN (") + vrPlaceholders(parte.size()) + QLatin1Char(')');
    for (const DbRow& r : tx.rawQuery(sql, args)) {
      const QString id = r.value(QStringLiteral("id")).toString();
      existentes.insert(id);
      if (saldosLidos) saldoLido.insert(id, r.value(QStringLiteral("quantidade")));
      if (marcaDoArmazem && !armazemJulgado) {
        RegistroVivo::exigirNaLinha(RegistroVivo::Tipo::armazem, *f.armazemId,
                                    {{QStringLiteral("deletado_em"), r.value(QStringLiteral("armazem_deletado_em"))},
                                     {QStringLiteral("nome"), r.value(QStringLiteral("armazem_nome"))}});
        armazemJulgado = true;
      }
      if (comMarca) RegistroVivo::exigirNaLinha(RegistroVivo::Tipo::produto, id, r);
    }
  }
  f.produtosVivosLidos = comMarca;
  f.armazemVivoLido = armazemJulgado;
  for (const QString& produtoId : ordem) {
    // not among the ids read back: asked alone, as the engine compares ids (MariaDB ignores case)
    if (!existentes.contains(produtoId)) {
      const DbRows sozinho = tx.rawQuery(comMarca ? QStringLiteral("SELECT * FROM produtos WHERE id = ? LIMIT 1")
                                                  : QStringLiteral("SELECT id FROM produtos WHERE id = ? LIMIT 1"),
                                         {produtoId});
      if (sozinho.isEmpty())
        throw AppException(QStringLiteral("Produto %1 não encontrado.").arg(descricao.value(produtoId)));
      if (comMarca) RegistroVivo::exigirNaLinha(RegistroVivo::Tipo::produto, produtoId, sozinho.first());
    }
    double disponivel = 0;
    bool curto = false;
    if (saldosLidos && saldoLido.contains(produtoId)) {
      const QVariant q = saldoLido.value(produtoId);
      const bool comSaldo = q.isValid() && !q.isNull();
      if (comSaldo && q.toDouble() >= pedido.value(produtoId) - 1e-9) continue;
      disponivel = comSaldo ? q.toDouble() : 0.0;
      curto = true;
    } else if (f.armazemId) {
      if (cobertoNoServidor.value(produtoId)) continue;
      const DbRows r = tx.rawQuery(QStringLiteral("SELECT quantidade FROM armazem_estoque_saldos WHERE "
                                                  "armazem_id = ? AND produto_id = ? LIMIT 1"),
                                   {*f.armazemId, produtoId});
      if (!r.isEmpty()) disponivel = r.first().value(QStringLiteral("quantidade")).toDouble();
      curto = true;  // the update judged the newest value; this read is for the message only
    } else if (f.temArmazens) {
      const DbRows r = tx.rawQuery(QStringLiteral("SELECT COALESCE(SUM(quantidade), 0.0) AS total FROM "
                                                  "armazem_estoque_saldos WHERE filial_id = ? AND produto_id = ?"),
                                   {*f.filialId, produtoId});
      if (!r.isEmpty()) disponivel = r.first().value(QStringLiteral("total")).toDouble();
    }
    const double solicitado = pedido.value(produtoId);
    if (curto || disponivel < solicitado - 1e-9)
      throw AppException(QStringLiteral("Estoque insuficiente na filial para \"%1\". Disponível: %2, Solicitado: %3")
                             .arg(descricao.value(produtoId), vrQuantidade(disponivel), vrQuantidade(solicitado)));
  }
}

// The sale's stored row, read once for its number and its status.
const std::optional<DbRow>& vrLinhaGuardada(VrFinalizacao& f) {
  if (!f.linhaLida) {
    const DbRows r =
        f.tx.rawQuery(QStringLiteral("SELECT numero_venda, status FROM vendas WHERE id = ? LIMIT 1"), {f.venda.id});
    if (!r.isEmpty()) f.linhaGuardada = r.first();
    f.linhaLida = true;
  }
  return f.linhaGuardada;
}

// The sale's own number, else the one its stored draft already has (saving it again or
// finishing it never burns a second number), else the next one.
void vrNumerarVenda(VrFinalizacao& f) {
  f.numero = f.venda.numeroVenda;
  if (!vrSoDigitos(f.numero)) {
    const std::optional<DbRow>& guardada = vrLinhaGuardada(f);
    f.numero = guardada ? guardada->value(QStringLiteral("numero_venda")).toString() : QString();
  }
  if (!vrSoDigitos(f.numero)) f.numero = f.repositorio.gerarProximoNumeroVenda(&f.tx);
}

// The seller (else the logged-in user) and the terminal (else this computer).
void vrResolverUsuarioETerminal(VrFinalizacao& f) {
  const VendaModel& venda = f.venda;
  f.usuarioId = venda.usuarioId;
  f.usuarioNome = venda.usuarioNome;
  if (!f.usuarioId || !f.usuarioNome) {
    const AuditContext ctx = AuditContext::current();
    if (!f.usuarioId) f.usuarioId = ctx.usuarioId();
    if (!f.usuarioNome) f.usuarioNome = ctx.usuarioNome();
  }
  const auto terminal = f.deps.terminalAtual ? f.deps.terminalAtual() : std::nullopt;
  f.terminalId = !vrVazio(venda.terminalId)            ? *venda.terminalId
                 : terminal && !terminal->id.isEmpty() ? terminal->id
                                                       : QStringLiteral("TERM-01");
  f.terminalNome = !vrVazio(venda.terminalNome)            ? *venda.terminalNome
                   : terminal && !terminal->nome.isEmpty() ? terminal->nome
                                                           : QStringLiteral("Terminal PDV");
}

// The resolved sale and its row: a draft or held sale is finished in place; a row that is
// no longer one (finished or discarded by another seller or terminal) is never replaced.
void vrGravarVenda(VrFinalizacao& f) {
  DatabaseTransaction& tx = f.tx;
  VendaModel::Alteracoes alt;
  alt.numeroVenda = f.numero;
  alt.diaOperacionalId = f.diaId;
  alt.filialId = f.filialId;
  alt.armazemId = f.armazemId;
  alt.usuarioId = f.usuarioId;
  alt.usuarioNome = f.usuarioNome;
  alt.terminalId = f.terminalId;
  alt.terminalNome = f.terminalNome;
  alt.status = StatusVenda::FINALIZADA;
  f.resolvida = f.venda.copyWith(alt);
  const VendaModel& resolvida = *f.resolvida;
  f.empresaVenda = vrEmpresaDaVenda(tx, f.filialId, f.tem(QStringLiteral("filiais")));
  f.comEmpresa = !f.empresaVenda.isEmpty() && f.tem(kVrVendas, QStringLiteral("empresa_id"));
  if (const std::optional<DbRow>& guardada = vrLinhaGuardada(f)) {
    // over the draft or held sale as read in this transaction
    const QString lido = guardada->value(QStringLiteral("status")).toString();
    const bool rascunho = lido == QStringLiteral("EM_ABERTO") || lido == QStringLiteral("SUSPENSA");
    const int tomadas = rascunho ? tx.update(kVrVendas, vrSemSituacaoFiscal(tx, resolvida.toMap(), resolvida.id),
                                             QStringLiteral("id = ? AND status = ?"), {resolvida.id, lido})
                                 : 0;
    if (tomadas != 1)
      throw AppException(QStringLiteral("Esta venda (#%1) já foi finalizada ou cancelada e não pode ser registrada "
                                        "novamente.")
                             .arg(f.numero));
    tx.remove(kVrItens, QStringLiteral("venda_id = ?"), {resolvida.id});
    tx.remove(kVrPagamentos, QStringLiteral("venda_id = ?"), {resolvida.id});
  } else {
    QVariantMap row = resolvida.toMap();
    vrComSyncId(f, kVrVendas, row);
    if (f.comEmpresa) row.insert(QStringLiteral("empresa_id"), f.empresaVenda);
    tx.insert(kVrVendas, row);
    f.vendaInserida = true;
  }
}

// The lines under their own ids, then their stock movements.
void vrGravarItensEEstoque(VrFinalizacao& f) {
  DatabaseTransaction& tx = f.tx;
  const VendaModel& resolvida = *f.resolvida;
  QList<VendaItemModel>& itensGravados = f.itensGravados;
  itensGravados.reserve(resolvida.itens.size());
  for (const VendaItemModel& original : resolvida.itens) {
    VendaItemModel item = original;
    item.id = UuidUtil::v7();
    item.vendaId = resolvida.id;
    QVariantMap row = item.toMap();
    vrComSyncId(f, kVrItens, row);
    try {
      tx.insert(kVrItens, row);
    } catch (const std::exception& e) {
      Log::error(QStringLiteral("[VENDA][ERRO] Falha ao inserir venda_itens: ") + QString::fromUtf8(e.what()));
      throw;
    }
    itensGravados << item;
  }
  // the stock rows are locked in one order, the products' ids, by every sale: two sales at
  // once on a server wait for each other instead of deadlocking
  QList<int> ordemEstoque;
  for (int i = 0; i < itensGravados.size(); ++i) ordemEstoque << i;
  std::stable_sort(ordemEstoque.begin(), ordemEstoque.end(),
                   [&](int a, int b) { return itensGravados.at(a).produtoId < itensGravados.at(b).produtoId; });
  // each product and the warehouse checked for a deletion mark once: by the sale's own read, else
  // by its first move, whose hold on the balance row keeps a deletion waiting until the sale ends
  QString anterior;
  bool primeiro = true;
  for (const int indice : ordemEstoque) {
    const VendaItemModel& item = itensGravados.at(indice);
    MovimentacaoEstoqueRepository::Vivos vivos;
    vivos.produto = !f.produtosVivosLidos && (primeiro || item.produtoId != anterior);
    vivos.armazem = primeiro && !f.armazemVivoLido;
    anterior = item.produtoId;
    primeiro = false;
    MovimentacaoEstoqueModel mov;
    mov.produtoId = item.produtoId;
    mov.tipo = TipoMovimentacaoEstoque::VENDA;
    mov.quantidade = -item.quantidade;
    mov.motivo = QStringLiteral("Venda #") + f.numero;
    mov.vendaId = resolvida.id;
    mov.filialId = f.filialId;
    mov.armazemId = f.armazemId;
    mov.origemTipo = QStringLiteral("VENDA");
    mov.origemId = resolvida.id;
    mov.usuarioId = f.usuarioId;
    MovimentacaoEstoqueRepository::lancar(tx, *f.deps.outbox, mov, f.agoraIso,
                                          MovimentacaoEstoqueRepository::TotalDoProduto::mesmaVariacao,
                                          MovimentacaoEstoqueRepository::Autor::sessao, vivos);
  }
}

// An integrated payment names the approved charge that paid it, of its amount, which no other
// sale took; the link is written in the sale's transaction, so a link refused refuses the sale.
void vrVincularTransacao(VrFinalizacao& f, const VendaPagamentoModel& p, bool temTransacoes) {
  DatabaseTransaction& tx = f.tx;
  const QString& vendaId = f.resolvida->id;
  const QString& transacao = *p.paymentTransactionId;
  const auto recusar = [&](const QString& motivo) {
    throw AppException(QStringLiteral("O pagamento de %1 em %2 não pode ser registrado: %3")
                           .arg(vrDinheiro(p.valorCentavos), p.formaPagamentoNome, motivo));
  };
  if (!temTransacoes) recusar(QStringLiteral("a transação de pagamento não foi encontrada."));
  const DbRows t =
      tx.rawQuery(QStringLiteral("SELECT status, amount_cents, sale_id FROM payment_transactions WHERE id = ? LIMIT 1"),
                  {transacao});
  if (t.isEmpty()) recusar(QStringLiteral("a transação de pagamento não foi encontrada."));
  const QString status = t.first().value(QStringLiteral("status")).toString();
  if (status != QStringLiteral("APPROVED"))
    recusar(QStringLiteral("a transação não está aprovada (situação: %1).").arg(status));
  const qint64 valor = t.first().value(QStringLiteral("amount_cents")).toLongLong();
  if (valor != p.valorCentavos) recusar(QStringLiteral("a transação aprovada é de %1.").arg(vrDinheiro(valor)));
  if (!tx.rawQuery(QStringLiteral("SELECT 1 FROM venda_pagamentos WHERE payment_transaction_id = ? AND venda_id <> ? "
                                  "LIMIT 1"),
                   {transacao, vendaId})
           .isEmpty())
    recusar(QStringLiteral("a transação já pagou outra venda."));
  // judged again by the statement that takes it: two sales at once never both take one charge
  if (tx.rawUpdate(QStringLiteral("UPDATE payment_transactions SET sale_id = ?, atualizado_em = ? WHERE id = ? AND "
                                  "status = 'APPROVED' AND amount_cents = ? AND (sale_id IS NULL OR sale_id = '' OR "
                                  "sale_id = ?)"),
                   {vendaId, f.agoraIso, transacao, p.valorCentavos, vendaId}) != 1)
    recusar(QStringLiteral("a transação já pagou outra venda."));
  // the other terminals must see the attempt belong to this sale (a cancellation there reverses it)
  const DbRows linha = tx.rawQuery(QStringLiteral("SELECT * FROM payment_transactions WHERE id = ?"), {transacao});
  f.deps.outbox->adicionarOutbox(
      tx, QStringLiteral("payment_transactions"), transacao, QStringLiteral("UPDATE"),
      PagamentoTransacaoRepository::linhaParaGravar(PagamentoTransacaoModel::fromMap(linha.first())), 1);
}

// The payments (one from the sale's own method when it lists none), each linked to its
// electronic transaction; sums the on-account part.
void vrGravarPagamentos(VrFinalizacao& f) {
  DatabaseTransaction& tx = f.tx;
  const VendaModel& resolvida = *f.resolvida;
  QList<VendaPagamentoModel> pagamentos = resolvida.pagamentos;
  if (pagamentos.isEmpty()) {
    VendaPagamentoModel p;
    p.formaPagamentoId = resolvida.formaPagamentoId;
    p.formaPagamentoNome = resolvida.formaPagamento;
    p.valorCentavos = resolvida.totalCentavos;
    p.valorRecebidoCentavos =
        resolvida.valorRecebidoCentavos > 0 ? resolvida.valorRecebidoCentavos : resolvida.totalCentavos;
    p.trocoCentavos = resolvida.trocoCentavos;
    p.dataHora = resolvida.dataHora;
    pagamentos << p;
  }
  const bool temTransacoes = f.tem(QStringLiteral("payment_transactions"));
  QHash<QString, VrForma> formasPorNome;
  for (const VendaPagamentoModel& original : pagamentos) {
    VrForma forma;
    if (!vrVazio(original.formaPagamentoId)) {
      const DbRows r = tx.rawQuery(QStringLiteral("SELECT tipo FROM formas_pagamento WHERE id = ? LIMIT 1"),
                                   {*original.formaPagamentoId});
      forma.id = original.formaPagamentoId;
      forma.tipo = r.isEmpty() ? QString() : r.first().value(QStringLiteral("tipo")).toString();
      forma.registrada = !r.isEmpty();
    } else if (formasPorNome.contains(original.formaPagamentoNome)) {
      forma = formasPorNome.value(original.formaPagamentoNome);
    } else {
      const DbRows r =
          tx.rawQuery(QStringLiteral("SELECT id, tipo FROM formas_pagamento WHERE nome = ? OR tipo = ? LIMIT 1"),
                      {original.formaPagamentoNome, original.formaPagamentoNome});
      if (r.isEmpty()) {
        forma.id = original.formaPagamentoId;
      } else {
        forma.id = vrTexto(r.first(), QStringLiteral("id"));
        forma.tipo = r.first().value(QStringLiteral("tipo")).toString();
        forma.registrada = true;
      }
      formasPorNome.insert(original.formaPagamentoNome, forma);
    }
    if (forma.tipo.isEmpty()) forma.tipo = QStringLiteral("OUTRO");
    VendaPagamentoModel p = original;
    p.id = UuidUtil::v7();
    p.vendaId = resolvida.id;
    p.formaPagamentoId = forma.id;
    QVariantMap row = p.toMap();
    vrComSyncId(f, kVrPagamentos, row);
    tx.insert(kVrPagamentos, row);
    if (!vrVazio(p.paymentTransactionId)) vrVincularTransacao(f, p, temTransacoes);
    if (TipoFormaPagamento::isAPrazoDoCliente(p.formaPagamentoNome, forma.tipo)) f.fiadoCentavos += p.valorCentavos;
    f.pagamentosGravados << p;
    f.tiposGravados << forma.tipo;
  }
}

// The on-account part within the customer's credit, or within the release given for it.
void vrConferirFiado(const VrFinalizacao& f) {
  if (f.fiadoCentavos <= 0) return;
  DatabaseTransaction& tx = f.tx;
  const QString clienteFiado = f.resolvida->clienteId.value_or(QString()).trimmed();
  const std::optional<bool> cabe =
      clienteFiado.isEmpty() ? std::nullopt : ClienteRepository::limiteCobreEm(tx, clienteFiado, f.fiadoCentavos);
  if (!cabe)
    throw AppException(
        QStringLiteral("A venda no fiado (%1) exige um cliente cadastrado.").arg(vrDinheiro(f.fiadoCentavos)));
  if (!*cabe && f.resolvida->fiadoLiberadoCentavos < f.fiadoCentavos)
    throw AppException(
        QStringLiteral("Venda fiado acima do limite não autorizada: %1 no fiado, crédito disponível "
                       "%2. É necessária a liberação de um supervisor.")
            .arg(vrDinheiro(f.fiadoCentavos), vrDinheiro(ClienteRepository::creditoDisponivelEm(tx, clienteFiado))));
}

// The receivables of the sale: the on-account part, then a forecast for each card payment
// (or payment an operator takes a fee from).
void vrGerarContasReceber(VrFinalizacao& f) {
  DatabaseTransaction& tx = f.tx;
  const VendaModel& resolvida = *f.resolvida;
  const QString& numero = f.numero;
  const QVariant clienteId = resolvida.clienteId ? QVariant(*resolvida.clienteId) : QVariant();
  const QString clienteNome = resolvida.clienteNome ? *resolvida.clienteNome : QStringLiteral("Cliente não informado");
  if (f.fiadoCentavos > 0) {
    f.aReceberCentavos += f.fiadoCentavos;
    ContaReceberRepository::inserir(
        tx, *f.deps.outbox,
        {{QStringLiteral("id"), UuidUtil::v7()},
         {QStringLiteral("descricao"), QStringLiteral("Venda #") + numero + QStringLiteral(" - Fiado / Crédito Loja")},
         {QStringLiteral("cliente_id"), clienteId},
         {QStringLiteral("cliente_nome"), clienteNome},
         {QStringLiteral("venda_id"), resolvida.id},
         {QStringLiteral("documento_numero"), numero},
         {QStringLiteral("valor_centavos"), f.fiadoCentavos},
         {QStringLiteral("taxa_operadora_centavos"), 0},
         {QStringLiteral("valor_liquido_centavos"), f.fiadoCentavos},
         {QStringLiteral("data_emissao"), f.agoraIso},
         {QStringLiteral("data_vencimento"),
          DateFormatter::toIsoString(f.agora.addSecs(kPrazoFiadoDias * kVrSegundosDia))},
         {QStringLiteral("status"), QStringLiteral("PENDENTE")},
         {QStringLiteral("forma_pagamento_nome"), QStringLiteral("Fiado / Crédito Loja")},
         {QStringLiteral("observacao"),
          QStringLiteral("Lançamento automático via PDV (Venda #") + numero + QStringLiteral(")")},
         {QStringLiteral("criado_em"), f.agoraIso},
         {QStringLiteral("version"), 1}});
  }
  for (int i = 0; i < f.pagamentosGravados.size(); ++i) {
    const VendaPagamentoModel& p = f.pagamentosGravados.at(i);
    const QString& nome = p.formaPagamentoNome;
    const QString& tipo = f.tiposGravados.at(i);
    if (TipoFormaPagamento::isAPrazoDoCliente(nome, tipo)) continue;
    // money taken at the counter is never a receivable; a card is one by its method's kind, and
    // another method (PIX...) only when an operator takes a fee from it. The settlement days
    // are not evidence: every method carries some.
    const bool tipoConhecido = tipo != QStringLiteral("OUTRO");
    if (TipoFormaPagamento::isDinheiroFisico(tipoConhecido ? tipo : nome)) continue;
    const bool dadosOperadora =
        p.taxaOperadoraCentavos > 0 || (p.operadoraNome && !p.operadoraNome->trimmed().isEmpty());
    if (!TipoFormaPagamento::isPrevisaoCartao(tipo, nome) && !dadosOperadora) continue;
    QDateTime vencimento;
    if (p.dataPrevistaRecebimento && p.dataPrevistaRecebimento->isValid()) {
      vencimento = *p.dataPrevistaRecebimento;
    } else {
      qint64 dias = p.diasRecebimento                                                  ? *p.diasRecebimento
                    : TipoFormaPagamento::isCartaoCredito(f.tiposGravados.at(i), nome) ? 30
                                                                                       : 1;
      if (dias < 1) dias = 1;
      vencimento = f.agora.addSecs(dias * kVrSegundosDia);
    }
    const qint64 liquido = p.valorLiquidoCentavos && *p.valorLiquidoCentavos > 0
                               ? *p.valorLiquidoCentavos
                               : p.valorCentavos - p.taxaOperadoraCentavos;
    f.aReceberCentavos += p.valorCentavos;
    QString descricao = QStringLiteral("Venda #") + numero + QStringLiteral(" - ") + nome;
    if (p.operadoraNome && !p.operadoraNome->trimmed().isEmpty())
      descricao += QStringLiteral(" (") + *p.operadoraNome + QStringLiteral(")");
    ContaReceberRepository::inserir(
        tx, *f.deps.outbox,
        {{QStringLiteral("id"), UuidUtil::v7()},
         {QStringLiteral("descricao"), descricao},
         {QStringLiteral("cliente_id"), clienteId},
         {QStringLiteral("cliente_nome"), clienteNome},
         {QStringLiteral("venda_id"), resolvida.id},
         {QStringLiteral("origem_tipo"), QStringLiteral("VENDA_CARTAO")},
         {QStringLiteral("origem_id"), resolvida.id},
         {QStringLiteral("documento_numero"), numero},
         {QStringLiteral("valor_centavos"), p.valorCentavos},
         {QStringLiteral("taxa_operadora_centavos"), p.taxaOperadoraCentavos},
         {QStringLiteral("valor_liquido_centavos"), liquido},
         {QStringLiteral("operadora_nome"), p.operadoraNome ? QVariant(*p.operadoraNome) : QVariant()},
         {QStringLiteral("data_emissao"), f.agoraIso},
         {QStringLiteral("data_vencimento"), DateFormatter::toIsoString(vencimento)},
         {QStringLiteral("status"), QStringLiteral("PENDENTE")},
         {QStringLiteral("forma_pagamento_nome"), nome},
         {QStringLiteral("observacao"),
          QStringLiteral("Lançamento de previsão de recebimento de cartão via PDV (Venda #") + numero +
              QStringLiteral(")")},
         {QStringLiteral("criado_em"), f.agoraIso},
         {QStringLiteral("version"), 1}});
  }
}

// A draft or held sale finished in place keeps the sync identity and company it has, else gets
// its own id and the store's company (the lines and payments were written with theirs; a new
// sale's row too).
void vrMarcarSyncEEmpresa(VrFinalizacao& f) {
  if (f.vendaInserida) return;
  DatabaseTransaction& tx = f.tx;
  const QString& vendaId = f.resolvida->id;
  if (f.tem(kVrVendas, QStringLiteral("sync_id")))
    tx.rawUpdate(QStringLiteral("UPDATE vendas SET sync_id = id WHERE id = ? AND (sync_id IS NULL OR sync_id = '')"),
                 {vendaId});
  if (f.comEmpresa)
    tx.rawUpdate(
        QStringLiteral("UPDATE vendas SET empresa_id = ? WHERE id = ? AND (empresa_id IS NULL OR empresa_id = '')"),
        {f.empresaVenda, vendaId});
}

// The stored lines and payments become the sale's, and the sale goes to the outbox with
// them embedded.
void vrRegistrarOutbox(VrFinalizacao& f) {
  VendaModel& resolvida = *f.resolvida;
  resolvida.itens = f.itensGravados;
  resolvida.pagamentos = f.pagamentosGravados;
  QVariantMap payload = resolvida.toMap();
  payload.insert(QStringLiteral("sync_id"), resolvida.id);
  if (f.comEmpresa) payload.insert(QStringLiteral("empresa_id"), f.empresaVenda);
  QVariantList itens;
  for (const auto& i : f.itensGravados) {
    QVariantMap m = i.toMap();
    m.insert(QStringLiteral("sync_id"), i.id);
    itens << m;
  }
  QVariantList pags;
  for (const auto& p : f.pagamentosGravados) {
    QVariantMap m = p.toMap();
    m.insert(QStringLiteral("sync_id"), p.id);
    pags << m;
  }
  payload.insert(QStringLiteral("itens"), itens);
  payload.insert(QStringLiteral("pagamentos"), pags);
  f.deps.outbox->adicionarOutbox(f.tx, kVrVendas, resolvida.id, QStringLiteral("INSERT"), payload, 1);
}

// The audit event (the writer nests it in a savepoint and never throws).
void vrRegistrarAuditoria(const VrFinalizacao& f) {
  const VendaModel& resolvida = *f.resolvida;
  const QString nomeUsuario = f.usuarioNome.value_or(QString());
  AuditEventOptions o;
  o.modulo = QStringLiteral("PDV");
  o.entidadeId = resolvida.id;
  o.filialId = f.filialId;
  o.terminalId = f.terminalNome;
  o.usuarioId = f.usuarioId;
  o.usuarioNome = f.usuarioNome;
  o.descricao = QStringLiteral("Venda #%1 finalizada no valor de %2 por %3 no terminal %4 às %5")
                    .arg(f.numero, AuditService::formatarDinheiro(resolvida.totalCentavos), nomeUsuario, f.terminalNome,
                         resolvida.dataHora.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
  o.detalhes = AuditDetails{{QStringLiteral("numero_venda"), f.numero},
                            {QStringLiteral("total_centavos"), resolvida.totalCentavos},
                            {QStringLiteral("total_itens"), static_cast<int>(f.itensGravados.size())},
                            {QStringLiteral("forma_pagamento"), resolvida.formaPagamento},
                            {QStringLiteral("usuario_id"), f.usuarioId ? QVariant(*f.usuarioId) : QVariant()},
                            {QStringLiteral("usuario_nome"), nomeUsuario},
                            {QStringLiteral("terminal_id"), f.terminalId},
                            {QStringLiteral("terminal_nome"), f.terminalNome},
                            {QStringLiteral("data_hora"), DateFormatter::toIsoString(resolvida.dataHora)}};
  o.executor = &f.tx;
  AuditService::instance().recordEvent(AuditAction::create, QStringLiteral("venda"), QStringLiteral("Venda finalizada"),
                                       o);
}

// Cash totals: this sale's cash added in one statement, never a total read before and
// written back, which a sale committed meanwhile would make stale.
void vrLancarNoCaixa(const VrFinalizacao& f) {
  if (vrVazio(f.resolvida->caixaId)) return;
  const CaixaRepository caixas(f.deps.database, *f.deps.outbox);
  // the card and Pix figures follow the session as its cash does, not only at its closing
  QList<TotalFormaPagamentoModel> formas;
  const bool porForma = f.tem(QStringLiteral("caixas"), QStringLiteral("total_pix_centavos"));
  for (int i = 0; porForma && i < f.pagamentosGravados.size(); ++i) {
    TotalFormaPagamentoModel t;
    t.nome = f.pagamentosGravados.at(i).formaPagamentoNome;
    t.tipo = f.tiposGravados.at(i);
    t.totalCentavos = f.pagamentosGravados.at(i).valorCentavos;
    formas << t;
  }
  // the sale's cash read back by the rule the session's recompute uses: the stored figure and
  // the recomputed one never part; a session recomputed whole counted this sale's payments already
  if (!caixas.somarVendaAoCaixa(*f.resolvida->caixaId, CaixaSomas::dinheiroDaVenda(f.tx, f.resolvida->id), f.tx,
                                porForma ? &formas : nullptr))
    throw AppException(kVrCaixaFechado);
}

}  // namespace

VendaModel VendaRepository::finalizarEm(DatabaseTransaction& tx, const VendaModel& venda,
                                        bool permitirEstoqueNegativo) const {
  VrFinalizacao f(tx, venda, *this, deps_, [this, &tx](const QString& tabela, const QString& coluna) {
    return estruturaPresente(tx, tabela, coluna);
  });
  vrResolverCaixaEArmazem(f);
  if (!permitirEstoqueNegativo) vrConferirEstoque(f);
  vrNumerarVenda(f);
  vrResolverUsuarioETerminal(f);
  vrGravarVenda(f);
  // one timestamp for the stock, the payment links and the receivables
  f.agora = QDateTime::currentDateTimeUtc();
  f.agoraIso = DateFormatter::toIsoString(f.agora);
  vrGravarItensEEstoque(f);
  vrGravarPagamentos(f);
  vrConferirFiado(f);
  vrGerarContasReceber(f);
  // what was taken at the counter: the whole sale less the receivables just written
  LivroCaixaRepository::lancarVenda(
      tx, *f.deps.outbox,
      LivroCaixaHistorico::entradaDaVenda(f.resolvida->id, f.numero, f.resolvida->dataHora,
                                          f.resolvida->totalCentavos - f.aReceberCentavos, f.resolvida->formaPagamento,
                                          f.resolvida->observacao));
  vrMarcarSyncEEmpresa(f);
  vrRegistrarOutbox(f);
  vrRegistrarAuditoria(f);
  vrLancarNoCaixa(f);
  return std::move(*f.resolvida);
}

// ---------------------------------------------------------------------------------------
// Drafts and held sales

namespace {

// A draft's row written (inserted, or its header replaced) with its number; whether the row
// was there already. Refused when the row is a finished or cancelled sale.
std::pair<VendaModel, bool> vrGravarCabecalhoRascunho(DatabaseTransaction& tx, const VendaRepository& repo,
                                                      const VendaModel& venda, bool suspender) {
  const QString id = venda.id;
  QString numero = venda.numeroVenda;
  // a draft never joins a session that is no longer open: it waits, unattached, for the next
  VendaModel rascunho = venda;
  if (!vrVazio(rascunho.caixaId) &&
      tx.rawQuery(QStringLiteral("SELECT 1 FROM caixas WHERE id = ? AND status IN ('ABERTO', 'EM_CONFERENCIA') "
                                 "LIMIT 1"),
                  {*rascunho.caixaId})
          .isEmpty())
    rascunho.caixaId.reset();
  // the row of this id only: another cart of the same session (a second seller) has its own
  const DbRows guardada = tx.rawQuery(QStringLiteral("SELECT * FROM vendas WHERE id = ? LIMIT 1"), {id});
  const QString statusGuardado =
      guardada.isEmpty() ? QString() : guardada.first().value(QStringLiteral("status")).toString();
  if (!guardada.isEmpty() && statusGuardado != QStringLiteral("EM_ABERTO") &&
      statusGuardado != QStringLiteral("SUSPENSA"))
    throw AppException(QStringLiteral("Esta venda já foi finalizada ou cancelada; o rascunho não foi gravado."));
  if (!vrSoDigitos(numero) && !guardada.isEmpty())
    numero = guardada.first().value(QStringLiteral("numero_venda")).toString();
  if (!vrSoDigitos(numero)) numero = repo.gerarProximoNumeroVenda(&tx);
  VendaModel::Alteracoes alt;
  alt.id = id;
  alt.numeroVenda = numero;
  alt.status = suspender ? StatusVenda::SUSPENSA : StatusVenda::EM_ABERTO;
  VendaModel registro = rascunho.copyWith(alt);
  if (guardada.isEmpty()) {
    tx.insert(kVrVendas, registro.toMap());
    return {std::move(registro), false};
  }
  // only the columns that changed: a column set to its own value still rewrites the entries
  // of every index over it, and the draft is saved after every scan
  QVariantMap mudou = vrSemSituacaoFiscal(tx, registro.toMap(), id);
  const DbRow& antes = guardada.first();
  for (auto it = mudou.begin(); it != mudou.end();) {
    const auto guardado = antes.constFind(it.key());
    const bool igual = guardado != antes.constEnd() && (it.value().isNull() || guardado.value().isNull()
                                                            ? it.value().isNull() && guardado.value().isNull()
                                                            : it.value().toString() == guardado.value().toString());
    it = igual ? mudou.erase(it) : std::next(it);
  }
  // over the state read: a sale finished, discarded or resumed meanwhile is not written over,
  // nor its lines (with nothing of the header changed, the row is only held in that state)
  const int escritas =
      mudou.isEmpty() ? tx.rawUpdate(QStringLiteral("UPDATE vendas SET version = version WHERE id = ? AND status = ?"),
                                     {id, statusGuardado})
                      : tx.update(kVrVendas, mudou, QStringLiteral("id = ? AND status = ?"), {id, statusGuardado});
  if (escritas != 1)
    throw AppException(
        QStringLiteral("Esta venda mudou em outro terminal (finalizada, cancelada ou retomada); o "
                       "rascunho não foi gravado. Abra-a novamente."));
  return {std::move(registro), true};
}

}  // namespace

VendaModel VendaRepository::salvarRascunhoVenda(const VendaModel& venda, bool suspender) const {
  auto d = database();
  return vrComRetentativa(*d, QStringLiteral("gravar a venda em aberto"), [&](DatabaseTransaction& tx) {
    auto [registro, existia] = vrGravarCabecalhoRascunho(tx, *this, venda, suspender);
    if (existia) tx.remove(kVrItens, QStringLiteral("venda_id = ?"), {registro.id});
    QList<VendaItemModel> gravados;
    for (const VendaItemModel& original : registro.itens) {
      VendaItemModel item = original;
      item.id = UuidUtil::v7();
      item.vendaId = registro.id;
      tx.insert(kVrItens, item.toMap());
      gravados << item;
    }
    registro.itens = gravados;
    return registro;
  });
}

VendaModel VendaRepository::gravarRascunhoDoBalcao(const VendaModel& venda,
                                                   const std::optional<QSet<QString>>& guardadas) const {
  auto d = database();
  return vrComRetentativa(*d, QStringLiteral("gravar a venda em aberto"), [&](DatabaseTransaction& tx) {
    auto cabecalho = vrGravarCabecalhoRascunho(tx, *this, venda, false);
    VendaModel registro = std::move(cabecalho.first);
    const bool existia = cabecalho.second;
    QSet<QString> novas;
    novas.reserve(registro.itens.size());
    for (VendaItemModel& item : registro.itens) {
      item.vendaId = registro.id;
      novas.insert(item.id);
    }
    const auto escreverTodas = [&] {
      tx.remove(kVrItens, QStringLiteral("venda_id = ?"), {registro.id});
      for (const VendaItemModel& item : registro.itens) tx.insert(kVrItens, item.toMap());
    };
    if (!existia || !guardadas) {
      if (existia) {
        escreverTodas();
      } else {
        for (const VendaItemModel& item : registro.itens) tx.insert(kVrItens, item.toMap());
      }
      return registro;
    }
    qsizetype mantidas = 0;
    for (const QString& id : *guardadas) mantidas += novas.contains(id) ? 1 : 0;
    if (mantidas == 0) {  // the cart rebuilt: one statement clears the old lines
      escreverTodas();
      return registro;
    }
    for (const QString& id : *guardadas)
      if (!novas.contains(id)) tx.remove(kVrItens, QStringLiteral("id = ? AND venda_id = ?"), {id, registro.id});
    for (const VendaItemModel& item : registro.itens)
      if (!guardadas->contains(item.id)) tx.insert(kVrItens, item.toMap());
    // what the counter believed stored, checked on the row itself: lines written meanwhile by
    // anything else make it write the whole cart again, in this same transaction
    const qint64 naLinha =
        tx.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM venda_itens WHERE venda_id = ?"), {registro.id})
            .value_or(-1);
    if (naLinha != registro.itens.size()) escreverTodas();
    return registro;
  });
}

std::optional<VendaModel> VendaRepository::obterUltimaVendaEmAberto(const std::optional<QString>& caixaId,
                                                                    const std::optional<QString>& terminalId) const {
  auto d = database();
  QString where = QStringLiteral("status = ?");
  QVariantList args{QStringLiteral("EM_ABERTO")};
  if (caixaId) {
    where += QStringLiteral(" AND (caixa_id = ? OR caixa_id IS NULL)");
    args << *caixaId;
  }
  if (terminalId && !terminalId->isEmpty()) {
    where += QStringLiteral(" AND (terminal_id = ? OR terminal_id IS NULL OR terminal_id = '')");
    args << *terminalId;
  }
  const DbRows r =
      d->rawQuery(QStringLiteral("SELECT * FROM vendas WHERE %1 ORDER BY data_hora DESC LIMIT 1").arg(where), args);
  if (r.isEmpty()) return std::nullopt;
  const QString id = r.first().value(QStringLiteral("id")).toString();
  return VendaModel::fromMap(
      r.first(), vrItens(d->rawQuery(QStringLiteral("SELECT * FROM venda_itens WHERE venda_id = ?"), {id})));
}

QList<VendaModel> VendaRepository::listarVendasSuspensas(const std::optional<QString>& caixaId) const {
  auto d = database();
  QString where = QStringLiteral("status = ?");
  QVariantList args{QStringLiteral("SUSPENSA")};
  if (caixaId) {
    where += QStringLiteral(" AND caixa_id = ?");
    args << *caixaId;
  }
  QList<VendaModel> out;
  for (const DbRow& r :
       d->rawQuery(QStringLiteral("SELECT * FROM vendas WHERE %1 ORDER BY data_hora DESC").arg(where), args)) {
    const QString id = r.value(QStringLiteral("id")).toString();
    out << VendaModel::fromMap(r, vrItens(d->rawQuery(vrSqlItensComFoto(QStringLiteral("vi.venda_id = ?")), {id})));
  }
  return out;
}

namespace {

// Soft-cancels one draft or held sale inside the caller's transaction; refused while one
// of its electronic payments stands approved or awaits TEF confirmation.
void vrDescartarRascunhoEm(DatabaseTransaction& tx, const QString& vendaId) {
  const DbRows r =
      tx.rawQuery(QStringLiteral("SELECT id, status FROM vendas WHERE id = ? AND (status = ? OR status = ?) LIMIT 1"),
                  {vendaId, QStringLiteral("EM_ABERTO"), QStringLiteral("SUSPENSA")});
  if (r.isEmpty()) {
    Log::info(QStringLiteral("[descartarVendaRascunho] Abortado: venda %1 não é rascunho ou já foi finalizada.")
                  .arg(vendaId));
    return;
  }
  if (tx.hasTable(QStringLiteral("payment_transactions"))) {
    const qint64 n =
        tx.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM payment_transactions WHERE sale_id = ? AND "
                                        "(status = 'APPROVED' OR tef_status_confirmacao = 'PENDENTE_CONFIRMACAO')"),
                         {vendaId})
            .value_or(0);
    if (n > 0) {
      Log::warn(QStringLiteral("[descartarVendaRascunho] Bloqueado: Rascunho %1 possui %2 pagamento(s) "
                               "eletrônico(s) aprovado(s) não estornado(s).")
                    .arg(vendaId)
                    .arg(n));
      throw AppException(QStringLiteral("A venda rascunho %1 possui %2 pagamento(s) eletrônico(s) aprovado(s) não "
                                        "estornado(s). É obrigatório estornar antes de descartar.")
                             .arg(vendaId)
                             .arg(n));
    }
  }
  const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
  // over the state read: one finished or resumed meanwhile is no longer a draft to discard
  if (tx.update(kVrVendas,
                {{QStringLiteral("status"), QStringLiteral("CANCELADA")},
                 {QStringLiteral("deletado_em"), agora},
                 {QStringLiteral("observacao"), QStringLiteral("Rascunho descartado")},
                 {QStringLiteral("atualizado_em"), agora}},
                QStringLiteral("id = ? AND status = ?"), {vendaId, r.first().value(QStringLiteral("status"))}) != 1) {
    Log::info(QStringLiteral("[descartarVendaRascunho] Abortado: venda %1 mudou em outro terminal.").arg(vendaId));
    return;
  }
  Log::info(QStringLiteral("[descartarVendaRascunho] Rascunho %1 descartado com sucesso (soft cancel).").arg(vendaId));
}

// The row's header replaced and its lines written again under the row's own id.
QList<VendaItemModel> vrGravarLinhas(DatabaseTransaction& tx, const VendaModel& registro) {
  QList<VendaItemModel> gravados;
  for (const VendaItemModel& original : registro.itens) {
    VendaItemModel item = original;
    item.id = UuidUtil::v7();
    item.vendaId = registro.id;
    tx.insert(kVrItens, item.toMap());
    gravados << item;
  }
  return gravados;
}

}  // namespace

void VendaRepository::descartarVendaRascunho(const QString& vendaId) const {
  vrComRetentativa(*database(), QStringLiteral("descartar a venda"),
                   [&](DatabaseTransaction& tx) { vrDescartarRascunhoEm(tx, vendaId); });
}

VendaModel VendaRepository::retomarVendaSuspensa(const VendaModel& venda,
                                                 const std::optional<QString>& rascunhoAtualId) const {
  return vrComRetentativa(*database(), QStringLiteral("retomar a venda"), [&](DatabaseTransaction& tx) {
    // the row is claimed first, by its status: of two terminals resuming it at once, one wins
    const int tomadas = tx.rawUpdate(QStringLiteral("UPDATE vendas SET status = ? WHERE id = ? AND status = ?"),
                                     {QStringLiteral("EM_ABERTO"), venda.id, QStringLiteral("SUSPENSA")});
    if (tomadas != 1)
      throw AppException(
          QStringLiteral("Esta venda não está mais em espera (já foi retomada, finalizada ou excluída)."));
    const DbRows r = tx.rawQuery(QStringLiteral("SELECT numero_venda FROM vendas WHERE id = ? LIMIT 1"), {venda.id});
    // the cart it replaces: the draft this counter knew, never another seller's of the session
    if (rascunhoAtualId && !rascunhoAtualId->isEmpty() && *rascunhoAtualId != venda.id)
      vrDescartarRascunhoEm(tx, *rascunhoAtualId);
    QString numero = r.first().value(QStringLiteral("numero_venda")).toString();
    if (!vrSoDigitos(numero)) numero = gerarProximoNumeroVenda(&tx);
    VendaModel::Alteracoes alt;
    alt.numeroVenda = numero;
    alt.status = StatusVenda::EM_ABERTO;
    VendaModel registro = venda.copyWith(alt);
    tx.update(kVrVendas, vrSemSituacaoFiscal(tx, registro.toMap(), registro.id),
              QStringLiteral("id = ? AND status = ?"), {registro.id, StatusVendaTexto::nome(StatusVenda::EM_ABERTO)});
    tx.remove(kVrItens, QStringLiteral("venda_id = ?"), {registro.id});
    registro.itens = vrGravarLinhas(tx, registro);
    return registro;
  });
}

// ---------------------------------------------------------------------------------------
// Reads

std::optional<VendaModel> VendaRepository::getById(const QString& id) const {
  auto d = database();
  const DbRows rows = d->rawQuery(QStringLiteral("SELECT * FROM vendas WHERE id = ? LIMIT 1"), {id});
  if (rows.isEmpty()) {
    Log::info(QStringLiteral("[DIAG][getById] Venda NÃO encontrada na tabela vendas. id=") + id);
    return std::nullopt;
  }
  DbRow row = rows.first();
  const auto clienteId = vrTexto(row, QStringLiteral("cliente_id"));
  if (vrBranco(vrTexto(row, QStringLiteral("cliente_nome"))) && !vrVazio(clienteId)) {
    const DbRows c = d->rawQuery(QStringLiteral("SELECT nome FROM clientes WHERE id = ? LIMIT 1"), {*clienteId});
    if (!c.isEmpty() && !c.first().value(QStringLiteral("nome")).isNull())
      row.insert(QStringLiteral("cliente_nome"), c.first().value(QStringLiteral("nome")));
  }
  vrNomeDaObservacao(row);
  const auto usuarioId = vrTexto(row, QStringLiteral("usuario_id"));
  if (vrBranco(vrTexto(row, QStringLiteral("usuario_nome"))) && !vrVazio(usuarioId)) {
    const DbRows u = d->rawQuery(QStringLiteral("SELECT nome FROM usuarios WHERE id = ? LIMIT 1"), {*usuarioId});
    if (!u.isEmpty() && !u.first().value(QStringLiteral("nome")).isNull())
      row.insert(QStringLiteral("usuario_nome"), u.first().value(QStringLiteral("nome")));
  }
  const QString sqlItens = vrSqlItensComFoto(QStringLiteral("vi.venda_id = ?"));
  DbRows itens = d->rawQuery(sqlItens, {id});
  Log::info(QStringLiteral("[DIAG][getById] Itens encontrados para venda_id=%1: %2").arg(id).arg(itens.size()));
  if (itens.isEmpty()) {
    // only a table emptied as a whole points at a terminal whose lines never arrived
    const qint64 total = d->firstIntValue(QStringLiteral("SELECT COUNT(*) AS cnt FROM venda_itens")).value_or(0);
    Log::info(QStringLiteral("[DIAG][getById] Total de registros em venda_itens (geral): %1").arg(total));
    if (total == 0 && deps_.recuperarItensVendas) {
      Log::info(QStringLiteral("[DIAG][getById] Tabela venda_itens vazia. Acionando auto-recuperação do servidor..."));
      try {
        deps_.recuperarItensVendas(d);
        itens = d->rawQuery(sqlItens, {id});
        Log::info(QStringLiteral("[DIAG][getById] Itens pós auto-recuperação: %1").arg(itens.size()));
      } catch (const std::exception& e) {
        Log::warn(QStringLiteral("[DIAG][getById] Erro na auto-recuperação de itens: ") + QString::fromUtf8(e.what()));
      }
    }
  }
  const DbRows pags = d->rawQuery(QStringLiteral("SELECT * FROM venda_pagamentos WHERE venda_id = ?"), {id});
  Log::info(QStringLiteral("[DIAG][getById] Pagamentos encontrados para venda_id=%1: %2").arg(id).arg(pags.size()));
  return VendaModel::fromMap(row, vrItens(itens), vrPagamentos(pags), getDevolucoesPorVenda(id));
}

namespace {

// The sales of `rows` with their lines, payments and returns, read a block of sales at a time
// (a whole filter may hold more sales than a statement takes parameters).
QList<VendaModel> vrComLinhas(DatabaseExecutor& d, const DbRows& rows) {
  constexpr qsizetype kBloco = 500;
  QList<VendaModel> out;
  out.reserve(rows.size());
  const bool comDevolucoes = d.hasTable(QStringLiteral("devolucoes_venda"));
  for (qsizetype inicio = 0; inicio < rows.size(); inicio += kBloco) {
    const DbRows bloco = rows.mid(inicio, kBloco);
    QVariantList ids;
    for (const DbRow& r : bloco) ids << r.value(QStringLiteral("id"));
    const QString in = vrPlaceholders(static_cast<int>(ids.size()));
    QHash<QString, QList<VendaItemModel>> itens;
    for (const DbRow& r : d.rawQuery(vrSqlItensComFoto(QStringLiteral("vi.venda_id IN (%1)").arg(in)), ids)) {
      VendaItemModel i = VendaItemModel::fromMap(r);
      if (!vrVazio(i.vendaId)) itens[*i.vendaId] << i;
    }
    QHash<QString, QList<VendaPagamentoModel>> pags;
    for (const DbRow& r :
         d.rawQuery(QStringLiteral("SELECT * FROM venda_pagamentos WHERE venda_id IN (%1)").arg(in), ids)) {
      VendaPagamentoModel p = VendaPagamentoModel::fromMap(r);
      if (!vrVazio(p.vendaId)) pags[*p.vendaId] << p;
    }
    QHash<QString, QList<DevolucaoVendaModel>> devs;
    if (comDevolucoes) {
      for (const DbRow& r :
           d.rawQuery(QStringLiteral("SELECT * FROM devolucoes_venda WHERE venda_id IN (%1)").arg(in), ids)) {
        DevolucaoVendaModel dv = DevolucaoVendaModel::fromMap(r);
        devs[dv.vendaId] << dv;
      }
    }
    for (DbRow r : bloco) {
      vrNomeDaObservacao(r);
      const QString id = r.value(QStringLiteral("id")).toString();
      out << VendaModel::fromMap(r, itens.value(id), pags.value(id), devs.value(id));
    }
  }
  return out;
}

}  // namespace

QList<VendaModel> VendaRepository::getAll(int limite, const FiltroVendas& filtro, int offset) const {
  auto d = database();
  const VrFiltroSql f = vrCondicoes(*d, filtro);
  return vrComLinhas(*d,
                     d->rawQuery(QStringLiteral("SELECT * FROM vendas %1 ORDER BY data_hora DESC LIMIT %2 OFFSET %3")
                                     .arg(f.where)
                                     .arg(std::max(limite, 0))
                                     .arg(std::max(offset, 0)),
                                 f.args));
}

QList<VendaModel> VendaRepository::todasDoFiltro(const FiltroVendas& filtro) const {
  // one statement for the sales: pages read apart could skip or repeat a sale written between them
  auto d = database();
  const VrFiltroSql f = vrCondicoes(*d, filtro);
  return vrComLinhas(
      *d, d->rawQuery(QStringLiteral("SELECT * FROM vendas %1 ORDER BY data_hora DESC").arg(f.where), f.args));
}

int VendaRepository::countVendas(const FiltroVendas& filtro) const {
  // all rows of the filter less the discarded ones: a count with no condition walks the
  // smallest index, and the discarded rows are found by the status index, where counting
  // the rows that are not discarded would test every row
  auto d = database();
  const VrFiltroSql f = vrCondicoes(*d, filtro, false);
  const QString descartadas =
      (f.where.isEmpty() ? QStringLiteral("WHERE ") : f.where + QStringLiteral(" AND ")) + vrDescartada(*d);
  return static_cast<int>(
      database()
          ->firstIntValue(QStringLiteral("SELECT (SELECT COUNT(*) FROM vendas %1) - (SELECT COUNT(*) FROM vendas %2) "
                                         "AS total")
                              .arg(f.where, descartadas),
                          f.args + f.args)
          .value_or(0));
}

ResumoVendas VendaRepository::resumirVendas(const FiltroVendas& filtro) const {
  auto d = database();
  // a finished sale is never a discarded one: the status alone selects them, read from the
  // index on (status, deletado_em, total_centavos) without the table
  const VrFiltroSql f = vrCondicoes(*d, filtro, false);
  const auto e = [&f](const QString& condicao) {
    return f.where.isEmpty() ? QStringLiteral("WHERE ") + condicao : f.where + QStringLiteral(" AND ") + condicao;
  };
  const QString finalizada = QStringLiteral("status = 'FINALIZADA'");
  const DbRows rows = d->rawQuery(
      QStringLiteral("SELECT COUNT(*) AS quantidade, COALESCE(SUM(total_centavos), 0) AS total FROM vendas ") +
          e(finalizada),
      f.args);
  ResumoVendas r;
  if (rows.isEmpty()) return r;
  r.finalizadas = rows.first().value(QStringLiteral("quantidade")).toInt();
  r.totalFinalizadasCentavos = rows.first().value(QStringLiteral("total")).toLongLong();
  // each sale's lines counted through the lines' sale index as the sales are walked: a list of
  // every finished sale's id, probed line by line, cost more than the rest of the cards together
  r.itensFinalizadas = static_cast<int>(
      d->firstIntValue(QStringLiteral("SELECT COALESCE(SUM((SELECT COUNT(*) FROM venda_itens vi WHERE vi.venda_id = "
                                      "vendas.id)), 0) AS n FROM vendas %1")
                           .arg(e(finalizada)),
                       f.args)
          .value_or(0));
  // the cards of cancellations and returns: every sale of the filter but the discarded drafts
  const VrFiltroSql todas = vrCondicoes(*d, filtro);
  const auto t = [&todas](const QString& condicao) {
    return todas.where.isEmpty() ? QStringLiteral("WHERE ") + condicao
                                 : todas.where + QStringLiteral(" AND ") + condicao;
  };
  // a cancelled sale refunds what its returns did not: a sale returned in full is counted once
  const bool temDevolucoes = d->hasTable(QStringLiteral("devolucoes_venda"));
  const QString cancelado =
      temDevolucoes
          ? QStringLiteral(
                "CASE WHEN total_centavos > COALESCE(dvc.n, 0) THEN total_centavos - COALESCE(dvc.n, 0) ELSE 0 END")
          : QStringLiteral("total_centavos");
  const QString devolvidoDaVenda =
      temDevolucoes ? QStringLiteral(
                          " LEFT JOIN (SELECT venda_id, SUM(valor_total_centavos) AS n FROM devolucoes_venda "
                          "GROUP BY venda_id) dvc ON dvc.venda_id = vendas.id")
                    : QString();
  const DbRows canc = d->rawQuery(
      QStringLiteral("SELECT COUNT(*) AS quantidade, COALESCE(SUM(%1), 0) AS total FROM vendas").arg(cancelado) +
          devolvidoDaVenda + QLatin1Char(' ') + t(QStringLiteral("status = 'CANCELADA'")),
      todas.args);
  if (!canc.isEmpty()) {
    r.canceladas = canc.first().value(QStringLiteral("quantidade")).toInt();
    r.estornadoCentavos = canc.first().value(QStringLiteral("total")).toLongLong();
  }
  r.comDevolucao =
      static_cast<int>(d->firstIntValue(QStringLiteral("SELECT COUNT(*) AS n FROM vendas ") +
                                            t(QStringLiteral("status <> 'CANCELADA' AND ") + vrComDevolucao(*d)),
                                        todas.args)
                           .value_or(0));
  // from the returns, few, each looked up among the filter's sales (not every sale of the filter
  // listed first)
  if (d->hasTable(QStringLiteral("devolucoes_venda")))
    r.estornadoCentavos +=
        d->firstIntValue(
             QStringLiteral("SELECT COALESCE(SUM(dv.valor_total_centavos), 0) AS n FROM devolucoes_venda dv "
                            "WHERE EXISTS (SELECT 1 FROM vendas %1)")
                 .arg(t(QStringLiteral("vendas.id = dv.venda_id"))),
             todas.args)
            .value_or(0);
  return r;
}

QList<DevolucaoVendaModel> VendaRepository::getDevolucoesPorVenda(const QString& vendaId) const {
  auto d = database();
  QList<DevolucaoVendaModel> out;
  if (!d->hasTable(QStringLiteral("devolucoes_venda"))) return out;
  for (const DbRow& r : d->rawQuery(
           QStringLiteral("SELECT * FROM devolucoes_venda WHERE venda_id = ? ORDER BY data_hora DESC"), {vendaId})) {
    QList<ItemDevolucaoModel> itens;
    for (const DbRow& i : d->rawQuery(vrSqlItensDevolucaoComFoto(QStringLiteral("di.devolucao_id = ?")),
                                      {r.value(QStringLiteral("id"))}))
      itens << ItemDevolucaoModel::fromMap(i);
    out << DevolucaoVendaModel::fromMap(r, itens);
  }
  return out;
}

QList<DevolucaoVendaModel> VendaRepository::listarTodasDevolucoes(const std::optional<QDateTime>& dataInicio,
                                                                  const std::optional<QDateTime>& dataFim) const {
  auto d = database();
  QList<DevolucaoVendaModel> out;
  if (!d->hasTable(QStringLiteral("devolucoes_venda"))) return out;
  QStringList c;
  QVariantList args;
  if (dataInicio) {
    c << QStringLiteral("data_hora >= ?");
    args << DateFormatter::toIsoString(*dataInicio);
  }
  if (dataFim) {
    c << QStringLiteral("data_hora <= ?");
    args << DateFormatter::toIsoString(*dataFim);
  }
  const QString where = c.isEmpty() ? QString() : QStringLiteral("WHERE ") + c.join(QStringLiteral(" AND "));
  const DbRows rows = d->rawQuery(
      QStringLiteral("SELECT * FROM devolucoes_venda %1 ORDER BY data_hora DESC LIMIT 200").arg(where), args);
  if (rows.isEmpty()) return out;
  QVariantList ids;
  for (const DbRow& r : rows) ids << r.value(QStringLiteral("id"));
  QHash<QString, QList<ItemDevolucaoModel>> itens;
  for (const DbRow& r :
       d->rawQuery(vrSqlItensDevolucaoComFoto(
                       QStringLiteral("di.devolucao_id IN (%1)").arg(vrPlaceholders(static_cast<int>(ids.size())))),
                   ids)) {
    ItemDevolucaoModel i = ItemDevolucaoModel::fromMap(r);
    if (!i.devolucaoId.isEmpty()) itens[i.devolucaoId] << i;
  }
  QHash<QString, qint64> doCaixa;
  if (d->hasTable(QStringLiteral("movimentacoes_caixa")))
    for (const DbRow& r : d->rawQuery(
             QStringLiteral("SELECT referencia_id, SUM(valor_centavos) AS n FROM movimentacoes_caixa WHERE tipo = "
                            "'DEVOLUCAO' AND referencia_tipo = 'DEVOLUCAO' AND status = 'ATIVA' AND referencia_id "
                            "IN (%1) GROUP BY referencia_id")
                 .arg(vrPlaceholders(static_cast<int>(ids.size()))),
             ids))
      doCaixa[r.value(QStringLiteral("referencia_id")).toString()] = r.value(QStringLiteral("n")).toLongLong();
  for (const DbRow& r : rows) {
    const QString id = r.value(QStringLiteral("id")).toString();
    DevolucaoVendaModel m = DevolucaoVendaModel::fromMap(r, itens.value(id));
    m.saidaDoCaixaCentavos = doCaixa.value(id);
    out << m;
  }
  return out;
}

QHash<QString, double> VendaRepository::obterQuantidadeJaDevolvida(const QString& vendaId) const {
  return quantidadeJaDevolvida(*database(), vendaId);
}

QHash<QString, double> VendaRepository::quantidadeJaDevolvida(DatabaseExecutor& d, const QString& vendaId) {
  QHash<QString, double> out;
  if (!d.hasTable(QStringLiteral("devolucoes_venda")) || !d.hasTable(QStringLiteral("devolucao_itens"))) return out;
  for (const DbRow& r : d.rawQuery(
           QStringLiteral("SELECT di.venda_item_id AS venda_item_id, di.produto_id AS produto_id, "
                          "SUM(di.quantidade_devolver) AS total FROM devolucao_itens di JOIN devolucoes_venda dv ON "
                          "dv.id = di.devolucao_id WHERE dv.venda_id = ? GROUP BY di.venda_item_id, di.produto_id"),
           {vendaId})) {
    const double soma = r.value(QStringLiteral("total")).toDouble();
    const QString item = r.value(QStringLiteral("venda_item_id")).toString();
    const QString produto = r.value(QStringLiteral("produto_id")).toString();
    if (!item.isEmpty()) out[item] += soma;
    if (!produto.isEmpty()) out[QStringLiteral("prod_") + produto] += soma;
  }
  return out;
}

QHash<QString, double> VendaRepository::obterSaldoItensParaDevolucao(const QString& vendaId) const {
  auto d = database();
  const QHash<QString, double> devolvido = obterQuantidadeJaDevolvida(vendaId);
  QHash<QString, double> out;
  for (const DbRow& r : d->rawQuery(
           QStringLiteral("SELECT id, produto_id, quantidade FROM venda_itens WHERE venda_id = ?"), {vendaId})) {
    const QString id = r.value(QStringLiteral("id")).toString();
    const double qtd = r.value(QStringLiteral("quantidade")).toDouble();
    const QString chaveProduto = QStringLiteral("prod_") + r.value(QStringLiteral("produto_id")).toString();
    const double ja = devolvido.contains(id) ? devolvido.value(id) : devolvido.value(chaveProduto, 0.0);
    // a negative line has nothing returnable
    out.insert(id, qtd <= 0 ? 0.0 : std::clamp(qtd - ja, 0.0, qtd));
  }
  return out;
}

QHash<QString, ProdutoModel> VendaRepository::obterUnidadesDosItens(const QString& vendaId) const {
  QHash<QString, ProdutoModel> out;
  for (const DbRow& r : database()->rawQuery(
           QStringLiteral("SELECT DISTINCT p.id AS id, p.unidade AS unidade, p.tipo_pesagem AS tipo_pesagem FROM "
                          "venda_itens vi JOIN produtos p ON p.id = vi.produto_id WHERE vi.venda_id = ?"),
           {vendaId})) {
    ProdutoModel p;
    p.id = r.value(QStringLiteral("id")).toString();
    if (const QString u = r.value(QStringLiteral("unidade")).toString(); !u.trimmed().isEmpty()) p.unidade = u;
    if (const QString t = r.value(QStringLiteral("tipo_pesagem")).toString(); !t.isEmpty()) p.tipoPesagem = t;
    out.insert(p.id, p);
  }
  return out;
}

void VendaRepository::atualizarStatusFiscal(const QString& vendaId, const QString& modeloFiscal,
                                            const QString& statusFiscal, const DadosFiscaisVenda& dados) const {
  auto d = database();
  d->transaction(
      [&](DatabaseTransaction& tx) { atualizarStatusFiscal(tx, vendaId, modeloFiscal, statusFiscal, dados); });
}

bool VendaRepository::atualizarStatusFiscal(DatabaseExecutor& tx, const QString& vendaId, const QString& modeloFiscal,
                                            const QString& statusFiscal, const DadosFiscaisVenda& dados) const {
  auto ouNulo = [](const auto& v) { return v ? QVariant(*v) : QVariant(); };
  // over the state read; another terminal's move in between is read again and judged anew
  int n = 0;
  for (int tentativa = 0; tentativa < 3 && n == 0; ++tentativa) {
    const DbRows lida = tx.rawQuery(QStringLiteral("SELECT status_fiscal FROM vendas WHERE id = ?"), {vendaId});
    if (lida.isEmpty()) return false;
    const QVariant antes = lida.first().value(QStringLiteral("status_fiscal"));
    QVariantList args{ouNulo(dados.documentoFiscalId),
                      modeloFiscal,
                      ouNulo(dados.serieFiscal),
                      ouNulo(dados.numeroFiscal),
                      ouNulo(dados.chaveAcessoFiscal),
                      statusFiscal,
                      DateFormatter::toIsoString(QDateTime::currentDateTimeUtc()),
                      vendaId};
    if (!antes.isNull()) args << antes;
    n = tx.rawUpdate(
        QStringLiteral("UPDATE vendas SET documento_fiscal_id = ?, modelo_fiscal = ?, serie_fiscal = ?, "
                       "numero_fiscal = ?, chave_acesso_fiscal = ?, status_fiscal = ?, version = version "
                       "+ 1, atualizado_em = ? WHERE id = ? AND %1")
            .arg(antes.isNull() ? QStringLiteral("status_fiscal IS NULL") : QStringLiteral("status_fiscal = ?")),
        args);
  }
  if (n == 0) return false;
  // the server learns the key and status with the rest of the row
  const DbRows r = tx.rawQuery(QStringLiteral("SELECT * FROM vendas WHERE id = ? LIMIT 1"), {vendaId});
  if (r.isEmpty()) return false;
  QVariantMap payload = VendaModel::fromMap(r.first()).toMap();
  payload.insert(QStringLiteral("atualizado_em"), r.first().value(QStringLiteral("atualizado_em")));
  // the statement raised the version: the edit was made on the one before
  deps_.outbox->adicionarOutbox(tx, kVrVendas, vendaId, QStringLiteral("UPDATE"), payload,
                                std::max(1, OutboxPort::versaoDaLinha(r.first()) - 1));
  return true;
}

bool VendaRepository::registrarDesfechoCancelamento(DatabaseExecutor& tx, const QString& vendaId, StatusVenda de,
                                                    StatusVenda status, const QString& observacao,
                                                    const std::optional<QString>& deletadoEm,
                                                    const QString& agoraIso) const {
  // a run tried again may end where the one before left the sale
  if (de != status)
    if (const auto r = MovimentosStatus::recusa(kVrVendas, QStringLiteral("status"), StatusVendaTexto::nome(de),
                                                StatusVendaTexto::nome(status)))
      throw AppException(*r);
  const int n = tx.rawUpdate(
      QStringLiteral("UPDATE vendas SET status = ?, observacao = ?, deletado_em = COALESCE(?, deletado_em), "
                     "version = version + 1, atualizado_em = ? WHERE id = ? AND status = ?"),
      {StatusVendaTexto::nome(status), observacao, deletadoEm ? QVariant(*deletadoEm) : QVariant(), agoraIso, vendaId,
       StatusVendaTexto::nome(de)});
  if (n == 0) return false;
  const DbRows r = tx.rawQuery(QStringLiteral("SELECT * FROM vendas WHERE id = ? LIMIT 1"), {vendaId});
  if (r.isEmpty()) return false;
  QVariantMap payload = VendaModel::fromMap(r.first()).toMap();
  for (const char* c : {"atualizado_em", "deletado_em", "observacao", "status"})
    payload.insert(QString::fromLatin1(c), r.first().value(QString::fromLatin1(c)));
  // the statement raised the version: the edit was made on the one before
  deps_.outbox->adicionarOutbox(tx, kVrVendas, vendaId, QStringLiteral("UPDATE"), payload,
                                std::max(1, OutboxPort::versaoDaLinha(r.first()) - 1));
  return true;
}

void VendaRepository::processarDevolucao(const DevolucaoVendaModel& devolucao) const {
  if (!deps_.registrarDevolucao) throw AppException(QStringLiteral("Devolução de venda indisponível nesta versão."));
  deps_.registrarDevolucao(devolucao);
}
