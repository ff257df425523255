#include "repositories/produto_repository.h"
#include "repositories/limites_retaguarda.h"

#include "core/app_exception.h"
#include "core/audit/audit_service.h"
#include "core/audit/auditable_repository_helper.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/versao_lida.h"
#include "core/identidade/gtin.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"
#include "models/leitura_linha.h"
#include "repositories/historico_preco_repository.h"
#include "repositories/ibscbs_repository.h"
#include "repositories/movimentacao_estoque_repository.h"
#include "repositories/numeracao_documentos.h"
#include "repositories/outbox_port.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

const QString& selectProduto() {
  static const QString sql = QStringLiteral("SELECT ") + ProdutoRepository::colunasDoRegistro() +
                             QStringLiteral(
                                 " FROM produtos p LEFT JOIN categorias c ON p.categoria_id = c.id "
                                 "LEFT JOIN fornecedores f ON p.fornecedor_id = f.id ");
  return sql;
}
const QString kEntidadeAudit = QStringLiteral("produto");
const QString kTabelaProdutos = QStringLiteral("produtos");

QString aspasProduto(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

int versaoDe(const QVariantMap& row) {
  const QVariant v = row.value(QStringLiteral("version"));
  if (!LeituraLinha::ehNumero(v)) return 1;
  const double d = v.toDouble();
  return d == static_cast<double>(static_cast<qint64>(d)) ? static_cast<int>(d) : 1;
}

std::optional<DbRow> linhaAtual(DatabaseExecutor& db, const QString& id) {
  const DbRows r = db.rawQuery(QStringLiteral("SELECT * FROM produtos WHERE id = ? LIMIT 1"), {id});
  if (r.isEmpty()) return std::nullopt;
  return r.first();
}

// The words of a text as prefixes of the full-text index; empty when a word holds anything
// but letters and digits ("50%"), which only the literal match answers.
QString termosDaListagem(const QString& texto) {
  QStringList out;
  for (const QString& w : texto.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    for (const QChar c : w)
      if (!c.isLetterOrNumber()) return {};
    out << QLatin1Char('"') + w + QStringLiteral("\"*");
  }
  return out.join(QLatin1Char(' '));
}

void filtrosListagem(DatabaseExecutor& db, const std::optional<QString>& categoriaId,
                     const std::optional<QString>& query, QString& sql, QVariantList& args) {
  if (categoriaId) {
    sql += QStringLiteral(" AND p.categoria_id = ?");
    args << *categoriaId;
  }
  if (!query || query->trimmed().isEmpty()) return;
  const QString like = QLatin1Char('%') + ProdutoRepository::escaparLike(query->trimmed()) + QLatin1Char('%');
  const QString esc = QString::fromLatin1(ProdutoRepository::kLikeEscape);
  QString contem =
      QStringLiteral("p.descricao LIKE ?%1 OR p.codigo_barras LIKE ?%1 OR p.codigo_interno LIKE ?%1").arg(esc);
  args << like << like << like;
  const QString termos = termosDaListagem(query->trimmed());
  if (!termos.isEmpty() && db.hasTable(QStringLiteral("produtos_busca"))) {
    // also the words through the index, which folds case and accents ("acucar" finds "Açúcar")
    contem += QStringLiteral(" OR p.rowid IN (SELECT rowid FROM produtos_busca WHERE produtos_busca MATCH ?)");
    args << QStringLiteral("descricao : (%1)").arg(termos);
  }
  sql += QStringLiteral(" AND (") + contem + QLatin1Char(')');
}

// Duplicate codes among products not soft-deleted; `id` excludes the product itself.
void verificarDuplicados(DatabaseExecutor& db, const ProdutoModel& p, const std::optional<QString>& id) {
  // two saves of one code at once on a server look in turn: the second sees the first's row
  NumeracaoDocumentos::segurar(db, QStringLiteral("codigos_de_produto"));
  const bool edicao = id.has_value();
  const QString outro = edicao ? QStringLiteral(" AND id != ?") : QString();
  auto existe = [&](const QString& coluna, const QString& valor) {
    QVariantList args{valor};
    if (edicao) args << *id;
    return !db.rawQuery(QStringLiteral("SELECT id FROM produtos WHERE %1 = ?%2 AND deletado_em IS NULL LIMIT 1")
                            .arg(coluna, outro),
                        args)
                .isEmpty();
  };
  auto recusar = [&](const QString& nome, const QString& codigo) {
    const QString tag = edicao ? QStringLiteral("update") : QStringLiteral("insert");
    Log::warn(QStringLiteral("[ProdutoRepository.%1] Erro: %2 %3 %4.")
                  .arg(tag, nome, aspasProduto(codigo),
                       edicao ? QStringLiteral("em uso por outro produto") : QStringLiteral("duplicado")));
    throw AppException(
        QStringLiteral("%1 %2 %3")
            .arg(nome, aspasProduto(codigo),
                 edicao ? QStringLiteral("já está em uso por outro produto.") : QStringLiteral("já está cadastrado.")));
  };
  // a GTIN by every spelling of it, a shop's own code as typed, "SEM GTIN" never: the key the
  // terminals join twins by
  if (p.codigoBarras) {
    const Gtin::ListaDaBusca grafias = Gtin::listaDaBusca(*p.codigoBarras);
    if (!grafias.vazia()) {
      QVariantList args = grafias.valores;
      if (edicao) args << *id;
      if (!db.rawQuery(QStringLiteral("SELECT id FROM produtos WHERE codigo_barras IN (%1)%2 AND deletado_em IS NULL "
                                      "LIMIT 1")
                           .arg(grafias.marcas, outro),
                       args)
               .isEmpty())
        recusar(QStringLiteral("Código de barras"), *p.codigoBarras);
    }
  }
  if (existe(QStringLiteral("codigo_interno"), p.codigoInterno))
    recusar(QStringLiteral("Código interno"), p.codigoInterno);
  if (p.codigoBalanca && !p.codigoBalanca->trimmed().isEmpty() &&
      existe(QStringLiteral("codigo_balanca"), p.codigoBalanca->trimmed()))
    recusar(QStringLiteral("Código de balança"), *p.codigoBalanca);
}

// A GTIN typed in groups ("7891 0001 0010 3") is stored as its digits, so a scan of them finds
// it; its length (13 or 14) stays as typed. Text standing for no barcode ("", blanks, "SEM GTIN",
// zeros) is stored as none. Any other text is kept as it came.
void guardarGtinSemSeparadores(QVariantMap& row) {
  const QString coluna = QStringLiteral("codigo_barras");
  const QVariant v = row.value(coluna);
  if (v.isNull()) return;
  if (Gtin::semCodigo(v.toString()))
    row.insert(coluna, QVariant());
  else if (const std::optional<Gtin> g = Gtin::ler(v.toString()))
    row.insert(coluna, g->digitos());
}

// A category or supplier id naming no row is stored as none.
void sanitizarChaves(DatabaseExecutor& db, QVariantMap& row) {
  struct Chave {
    const char* coluna;
    const char* tabela;
    const char* nome;
  };
  for (const Chave& c :
       {Chave{"categoria_id", "categorias", "Categoria"}, Chave{"fornecedor_id", "fornecedores", "Fornecedor"}}) {
    const QString coluna = QString::fromLatin1(c.coluna);
    const QVariant v = row.value(coluna);
    if (!LeituraLinha::presente(v)) continue;
    const QString valor = v.toString();
    if (valor.trimmed().isEmpty()) {
      row.insert(coluna, QVariant());
      continue;
    }
    const bool existe =
        !db.rawQuery(QStringLiteral("SELECT id FROM %1 WHERE id = ? LIMIT 1").arg(QString::fromLatin1(c.tabela)),
                     {valor.trimmed()})
             .isEmpty();
    if (!existe) {
      Log::warn(QStringLiteral("[ProdutoRepository] AVISO: %1 ID %2 não existe no banco. Anulando para preservar "
                               "integridade referencial.")
                    .arg(QString::fromLatin1(c.nome), aspasProduto(valor)));
      row.insert(coluna, QVariant());
    }
  }
}

// The row as the central server gets it: the sync ids of its category and supplier.
QVariantMap payloadComSyncIds(DatabaseExecutor& db, const QVariantMap& row, const ProdutoModel& p) {
  QVariantMap payload = row;
  // the columns the record does not hold (the restaurant fields among them) go as stored, so the
  // server and the other terminals keep the whole row
  const QString id = row.value(QStringLiteral("id")).toString();
  if (!id.isEmpty()) {
    const DbRows guardada = db.rawQuery(QStringLiteral("SELECT * FROM produtos WHERE id = ? LIMIT 1"), {id});
    if (!guardada.isEmpty()) {
      const DbRow& g = guardada.first();
      for (auto it = g.cbegin(); it != g.cend(); ++it) {
        const QString& c = it.key();
        // this file's own synchronisation state of the row stays here
        if (payload.contains(c) || (c.startsWith(QLatin1String("sync_")) && c != QLatin1String("sync_id")) ||
            c == QLatin1String("synced_at") || c == QLatin1String("last_synced_at") ||
            c == QLatin1String("payload_hash"))
          continue;
        payload.insert(c, it.value());
      }
    }
  }
  auto syncDe = [&](const std::optional<QString>& id, const char* tabela, const char* chave) {
    if (!id || id->isEmpty()) return;
    const DbRows r = db.rawQuery(
        QStringLiteral("SELECT sync_id FROM %1 WHERE id = ? LIMIT 1").arg(QString::fromLatin1(tabela)), {*id});
    if (!r.isEmpty() && LeituraLinha::presente(r.first().value(QStringLiteral("sync_id"))))
      payload.insert(QString::fromLatin1(chave), r.first().value(QStringLiteral("sync_id")));
  };
  syncDe(p.categoriaId, "categorias", "categoria_sync_id");
  syncDe(p.fornecedorId, "fornecedores", "fornecedor_sync_id");
  payload.insert(QStringLiteral("sync_id"), p.syncId.isEmpty() ? p.id : p.syncId);
  return payload;
}

// The warehouse of the store that takes a product's opening balance: the store's named
// default, else its active default or another active one.
std::optional<QString> armazemInicialDaFilial(DatabaseTransaction& tx, const QString& filialId) {
  if (!tx.hasTable(QStringLiteral("armazens")) || !tx.hasTable(QStringLiteral("armazem_estoque_saldos")))
    return std::nullopt;
  if (tx.hasTable(QStringLiteral("filiais"))) {
    const DbRows f =
        tx.rawQuery(QStringLiteral("SELECT default_warehouse_id FROM filiais WHERE id = ? LIMIT 1"), {filialId});
    const QString padrao = f.isEmpty() ? QString() : f.first().value(QStringLiteral("default_warehouse_id")).toString();
    if (!padrao.isEmpty() &&
        !tx.rawQuery(QStringLiteral("SELECT id FROM armazens WHERE id = ? AND filial_id = ? AND ativo = 1 AND "
                                    "deletado_em IS NULL LIMIT 1"),
                     {padrao, filialId})
             .isEmpty())
      return padrao;
  }
  return MovimentacaoEstoqueRepository::armazemDaFilial(tx, filialId);
}

// A new product's opening stock through the stock writer, in the store's default warehouse
// ("filial-matriz" without a store); without a warehouse only the total moves.
void registrarEstoqueInicial(DatabaseTransaction& tx, const ProdutoModel& produto,
                             const std::optional<QString>& filialId, OutboxPort& outbox) {
  if (!std::isfinite(produto.estoque) || produto.estoque == 0.0) return;
  const QString filial =
      filialId && !filialId->trimmed().isEmpty() ? filialId->trimmed() : QStringLiteral("filial-matriz");
  MovimentacaoEstoqueModel entrada;
  entrada.produtoId = produto.id;
  entrada.tipo = TipoMovimentacaoEstoque::ENTRADA;
  entrada.quantidade = produto.estoque;
  entrada.motivo = QStringLiteral("Estoque inicial do cadastro do produto");
  entrada.filialId = filial;
  entrada.armazemId = armazemInicialDaFilial(tx, filial);
  entrada.origemTipo = OrigemMovimentacao::kCadastroProduto;
  entrada.origemId = produto.id;
  entrada.dataHora = QDateTime::currentDateTimeUtc();
  MovimentacaoEstoqueRepository::registrar(tx, outbox, entrada,
                                           DateFormatter::toIsoString(QDateTime::currentDateTimeUtc()));
}

}  // namespace

ProdutoRepository::ProdutoRepository(OutboxPort& outbox) : outbox_(outbox) {}
ProdutoRepository::ProdutoRepository(std::shared_ptr<Database> database, OutboxPort& outbox)
    : database_(database), outbox_(outbox), embalagens_(database) {}

std::shared_ptr<Database> ProdutoRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

const QString& ProdutoRepository::colunasDoRegistro() {
  static const QString colunas = [] {
    QStringList c;
    for (const QString& k : ProdutoModel().toMap().keys()) c << QStringLiteral("p.") + k;
    c << QStringLiteral("c.nome AS categoria_nome") << QStringLiteral("f.razao_social AS fornecedor_nome");
    return c.join(QStringLiteral(", "));
  }();
  return colunas;
}

QString ProdutoRepository::escaparLike(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_')) out += QLatin1Char('!');
    out += c;
  }
  return out;
}

QList<ProdutoModel> ProdutoRepository::getAll(const ProdutoListagem& filtro) const {
  auto d = db();
  QVariantList args;
  const bool comLoja = filtro.filialId && !filtro.filialId->trimmed().isEmpty();
  QString sql = QStringLiteral("SELECT p.*, ");
  if (comLoja) {
    // under its own name: the row reader puts it in place of the product's stock
    sql += QStringLiteral(
        "COALESCE((SELECT SUM(s.quantidade) FROM armazem_estoque_saldos s WHERE s.produto_id = p.id AND "
        "s.filial_id = ?), 0.0) AS estoque_da_loja, ");
    args << filtro.filialId->trimmed();
  }
  sql += QStringLiteral(
      "c.nome AS categoria_nome, f.razao_social AS fornecedor_nome FROM produtos p LEFT JOIN categorias c ON "
      "p.categoria_id = c.id LEFT JOIN fornecedores f ON p.fornecedor_id = f.id WHERE p.deletado_em IS NULL");
  if (filtro.onlyActive) sql += QStringLiteral(" AND p.ativo = 1");
  filtrosListagem(*d, filtro.categoriaId, filtro.query, sql, args);
  sql += QStringLiteral(" ORDER BY p.descricao ASC, p.id ASC");
  if (filtro.limit) {
    sql += QStringLiteral(" LIMIT ?");
    args << std::max(0, *filtro.limit);
    if (filtro.offset) {
      sql += QStringLiteral(" OFFSET ?");
      args << std::max(0, *filtro.offset);
    }
  }
  const DbRows rows = d->rawQuery(sql, args);
  QStringList comGrade;
  QList<ProdutoModel> out;
  out.reserve(rows.size());
  for (DbRow r : rows) {
    if (comLoja) r.insert(QStringLiteral("estoque"), r.value(QStringLiteral("estoque_da_loja")));
    out.append(ProdutoModel::fromMap(r));
    if (out.last().temGrade) comGrade << out.last().id;
  }
  // one query for every grid product of the page
  if (!comGrade.isEmpty()) {
    const auto grupos = ProdutoEmbalagemRepository::getByProdutoIds(*d, comGrade);
    for (ProdutoModel& p : out)
      if (p.temGrade) p.embalagens = grupos.value(p.id);
  }
  Log::info(QStringLiteral("[ProdutoRepository.getAll] Retornou %1 produtos (limit=%2, offset=%3).")
                .arg(out.size())
                .arg(filtro.limit ? QString::number(*filtro.limit) : QStringLiteral("null"),
                     filtro.offset ? QString::number(*filtro.offset) : QStringLiteral("null")));
  return out;
}

int ProdutoRepository::countTotal(const std::optional<QString>& categoriaId,
                                  const std::optional<QString>& query) const {
  auto d = db();
  QString sql = QStringLiteral("SELECT COUNT(*) AS total FROM produtos p WHERE p.deletado_em IS NULL");
  QVariantList args;
  filtrosListagem(*d, categoriaId, query, sql, args);
  const int total = static_cast<int>(d->firstIntValue(sql, args).value_or(0));
  Log::info(QStringLiteral("[ProdutoRepository.countTotal] total=%1").arg(total));
  return total;
}

std::optional<ProdutoModel> ProdutoRepository::getById(const QString& id) const {
  auto d = db();
  const DbRows r =
      d->rawQuery(selectProduto() + QStringLiteral("WHERE p.id = ? AND p.deletado_em IS NULL LIMIT 1"), {id});
  if (r.isEmpty()) return std::nullopt;
  return ProdutoModel::fromMap(r.first(), ProdutoEmbalagemRepository::getByProdutoId(*d, id));
}

QHash<QString, ProdutoModel> ProdutoRepository::getByIds(const QStringList& ids) const {
  auto d = db();
  QStringList unicos;
  QSet<QString> vistos;
  for (const QString& id : ids)
    if (!vistos.contains(id)) {
      vistos.insert(id);
      unicos << id;
    }
  QHash<QString, ProdutoModel> out;
  // in parts: every engine takes this many bound values in one statement
  constexpr int kPorConsulta = 400;
  for (qsizetype i = 0; i < unicos.size(); i += kPorConsulta) {
    const QStringList parte = unicos.mid(i, kPorConsulta);
    QVariantList args;
    for (const QString& id : parte) args << id;
    // each row straight into its record: a 990-item note's products as maps cost more than its
    // signature
    QList<std::pair<QString, ProdutoModel>> lidos;
    d->rawQueryEach(selectProduto() + QStringLiteral("WHERE p.id IN (%1) AND p.deletado_em IS NULL")
                                          .arg(QStringList(parte.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                    args, [&lidos](const ResultRow& r) {
                      lidos.append({r.value("id").toString(), ProdutoModel::fromRow(r)});
                    });
    if (lidos.isEmpty()) continue;
    QStringList achados;
    for (const auto& [id, p] : lidos) achados << id;
    const QHash<QString, QList<ProdutoEmbalagemModel>> embalagens =
        ProdutoEmbalagemRepository::getByProdutoIds(*d, achados);
    for (auto& [id, p] : lidos) {
      p.embalagens = embalagens.value(id);
      out.insert(id, std::move(p));
    }
  }
  return out;
}

namespace {
// The five barcode arguments of a look-up: every spelling of a GTIN (or the text as typed),
// the rest NULL, which matches nothing; none at all for "SEM GTIN" and the like.
QVariantList grafiasDeBarras(const QString& codigo) {
  QVariantList out = Gtin::listaDaBusca(codigo).valores;
  while (out.size() < 5) out << QVariant();
  return out;
}

// Only a product with a packaging grid keeps current packagings (a save without the grid
// retires them), so the others skip that query.
ProdutoModel produtoDaLinha(DatabaseExecutor& d, const DbRow& linha) {
  ProdutoModel p = ProdutoModel::fromMap(linha);
  if (p.temGrade) p.embalagens = ProdutoEmbalagemRepository::getByProdutoId(d, p.id);
  return p;
}
}  // namespace

std::optional<ProdutoBuscaResultado> ProdutoRepository::buscarPorCodigoComEmbalagem(const QString& codigo) const {
  auto d = db();
  const QString c = codigo.trimmed();
  if (c.isEmpty()) return std::nullopt;
  // fixed precedence: a barcode outranks another product's internal code, which outranks a
  // scale code; each step is one indexed look-up ("+p.ativo": without statistics the planner
  // would rather take the listing index on ativo and walk every active product)
  static const QString porColuna[] = {
      selectProduto() + QStringLiteral("WHERE p.codigo_barras IN (?, ?, ?, ?, ?) AND p.deletado_em IS NULL AND "
                                       "+p.ativo = 1 LIMIT 1"),
      selectProduto() + QStringLiteral("WHERE p.codigo_interno = ? AND p.deletado_em IS NULL AND +p.ativo = 1 LIMIT 1"),
      selectProduto() +
          QStringLiteral("WHERE p.codigo_balanca = ? AND p.deletado_em IS NULL AND +p.ativo = 1 LIMIT 1")};
  for (const QString& sql : porColuna) {
    const DbRows r = d->rawQuery(sql, &sql == &porColuna[0] ? grafiasDeBarras(c) : QVariantList{c});
    if (!r.isEmpty()) return ProdutoBuscaResultado{produtoDaLinha(*d, r.first()), std::nullopt};
  }
  return buscarPorCodigoDeEmbalagem(c);
}

ProdutoRepository::ProdutosDoCodigo ProdutoRepository::buscarNasColunasDeCodigo(const QString& codigo) const {
  auto d = db();
  // one indexed look-up per code column ("+ativo" as above); UNION ALL spares the temporary
  // b-tree of UNION, and the whole row spares reading the product again by its id
  static const QString sql =
      selectProduto() +
      QStringLiteral("WHERE p.codigo_barras IN (?, ?, ?, ?, ?) AND +p.ativo = 1 AND p.deletado_em IS NULL UNION ALL ") +
      selectProduto() +
      QStringLiteral("WHERE p.codigo_interno = ? AND +p.ativo = 1 AND p.deletado_em IS NULL UNION ALL ") +
      selectProduto() + QStringLiteral("WHERE p.codigo_balanca = ? AND +p.ativo = 1 AND p.deletado_em IS NULL LIMIT 4");
  const QString c = codigo.trimmed();
  ProdutosDoCodigo out;
  QVariantList args = grafiasDeBarras(c);
  args << c << c;
  // the first row straight into its record: the scan's line waits on this look-up
  std::optional<ProdutoModel> primeiro;
  d->rawQueryEach(sql, args, [&](const ResultRow& r) {
    const QString id = r.value("id").toString();
    if (out.ids.contains(id)) return;
    out.ids << id;
    if (!primeiro) primeiro = ProdutoModel::fromRow(r);
  });
  if (out.ids.size() != 1) return out;
  if (primeiro->temGrade) primeiro->embalagens = ProdutoEmbalagemRepository::getByProdutoId(*d, primeiro->id);
  out.unico = ProdutoBuscaResultado{std::move(*primeiro), std::nullopt};
  return out;
}

std::optional<ProdutoBuscaResultado> ProdutoRepository::buscarPorCodigoDeEmbalagem(const QString& codigo) const {
  auto d = db();
  const QString c = codigo.trimmed();
  if (c.isEmpty()) return std::nullopt;
  const auto emb = ProdutoEmbalagemRepository::getByCodigoBarras(*d, c);
  if (!emb) return std::nullopt;
  static const QString sql =
      selectProduto() + QStringLiteral("WHERE p.id = ? AND p.deletado_em IS NULL AND +p.ativo = 1 LIMIT 1");
  const DbRows r = d->rawQuery(sql, {emb->produtoId});
  if (r.isEmpty()) return std::nullopt;
  return ProdutoBuscaResultado{
      ProdutoModel::fromMap(r.first(), ProdutoEmbalagemRepository::getByProdutoId(*d, emb->produtoId)), emb};
}

std::optional<ProdutoModel> ProdutoRepository::getByCodigo(const QString& codigo) const {
  auto r = buscarPorCodigoComEmbalagem(codigo);
  if (!r) return std::nullopt;
  return r->produto;
}

void ProdutoRepository::inicializarSaldoArmazem(DatabaseTransaction& tx, const QString& filialId,
                                                const QString& produtoId, double quantidade) {
  try {
    const std::optional<QString> armazem = armazemInicialDaFilial(tx, filialId);
    if (!armazem) return;
    tx.nested([&](DatabaseTransaction& inner) {
      MovimentacaoEstoqueRepository::semearSaldo(inner, *armazem, produtoId, quantidade,
                                                 DateFormatter::toIsoString(QDateTime::currentDateTimeUtc()));
    });
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[ProdutoRepository] Aviso ao inicializar saldo no armazém: ") +
              QString::fromUtf8(e.what()));
  }
}

QString ProdutoRepository::inserirNa(DatabaseTransaction& tx, const ProdutoModel& produto,
                                     const std::optional<QString>& filialId) const {
  LimitesRetaguarda::validarLinha(tx, kTabelaProdutos, produto.toMap());
  Log::info(QStringLiteral("[ProdutoRepository.insert] Iniciando insert do produto id=%1, codInterno=%2, desc=%3")
                .arg(produto.id, produto.codigoInterno, aspasProduto(produto.descricao)));
  verificarDuplicados(tx, produto, std::nullopt);
  QVariantMap row = AuditableRepositoryHelper::applyAuditOnInsert(produto.toMap());
  // the opening stock is an entry of the ledger below: the row and its payload start at 0,
  // so a terminal that pulls both counts it once
  row.insert(QStringLiteral("estoque"), 0.0);
  if (produto.codigoInternoGerado) row.insert(QStringLiteral("codigo_interno_gerado"), 1);
  guardarGtinSemSeparadores(row);
  sanitizarChaves(tx, row);
  tx.insert(kTabelaProdutos, row);
  AuditService::instance().logCreate(row, produto.id, kEntidadeAudit, &tx);
  if (produto.temGrade && !produto.embalagens.isEmpty())
    ProdutoEmbalagemRepository::salvarEmbalagens(tx, produto.id, produto.embalagens, outbox_);
  ProdutoModel comChaves = produto;
  comChaves.categoriaId = LeituraLinha::texto(row.value(QStringLiteral("categoria_id")));
  comChaves.fornecedorId = LeituraLinha::texto(row.value(QStringLiteral("fornecedor_id")));
  const QVariantMap payload = payloadComSyncIds(tx, row, comChaves);
  outbox_.adicionarOutbox(tx, kTabelaProdutos, payload.value(QStringLiteral("sync_id")).toString(),
                          QStringLiteral("INSERT"), payload, 1);
  registrarEstoqueInicial(tx, produto, filialId, outbox_);
  Log::info(QStringLiteral("[ProdutoRepository.insert] Sucesso ao inserir produto id=%1!").arg(produto.id));
  return produto.id;
}

QString ProdutoRepository::insert(const ProdutoModel& produto, const std::optional<QString>& filialId) const {
  LimitesRetaguarda::validarLinha(*db(), kTabelaProdutos, produto.toMap());
  return db()->transaction([&](DatabaseTransaction& tx) { return inserirNa(tx, produto, filialId); });
}

void ProdutoRepository::enfileirarAlteracao(DatabaseExecutor& tx, OutboxPort& outbox, const QString& produtoId) {
  const DbRows r = tx.rawQuery(QStringLiteral("SELECT * FROM produtos WHERE id = ? LIMIT 1"), {produtoId});
  if (r.isEmpty()) return;
  const ProdutoModel p = ProdutoModel::fromMap(r.first());
  const QVariantMap payload = payloadComSyncIds(tx, r.first(), p);
  outbox.adicionarOutbox(tx, kTabelaProdutos, payload.value(QStringLiteral("sync_id")).toString(),
                         QStringLiteral("UPDATE"), payload, p.version);
}

int ProdutoRepository::update(const ProdutoModel& produto) const {
  // its NCM, category or chosen IBS/CBS profile may have changed: what was resolved is stale
  struct AoSair {
    ~AoSair() { IbsCbsRepository::registrarAlteracao(); }
  } aoSair;
  // the stock is not this write's (it keeps the stored one): a balance sold below zero or past
  // the bound still lets the product be edited
  QVariantMap conferida = produto.toMap();
  conferida.remove(QStringLiteral("estoque"));
  LimitesRetaguarda::validarLinha(*db(), kTabelaProdutos, conferida);
  return db()->transaction([&](DatabaseTransaction& tx) -> int {
    Log::info(QStringLiteral("[ProdutoRepository.update] Iniciando update do produto id=%1, codInterno=%2, desc=%3")
                  .arg(produto.id, produto.codigoInterno, aspasProduto(produto.descricao)));
    verificarDuplicados(tx, produto, produto.id);
    const auto anterior = linhaAtual(tx, produto.id);
    QVariantMap row = AuditableRepositoryHelper::applyAuditOnUpdate(
        produto.copyWith(QDateTime::currentDateTimeUtc()).toMap(), produto.version);
    // stock moves only through the stock writer: a record read before a sale must not put
    // back the quantity it was loaded with
    if (anterior) row.insert(QStringLiteral("estoque"), anterior->value(QStringLiteral("estoque")));
    // a code a person typed over the proposed one is theirs: a key other terminals may share
    if (anterior && anterior->contains(QStringLiteral("codigo_interno_gerado")) &&
        anterior->value(QStringLiteral("codigo_interno")).toString().trimmed() != produto.codigoInterno.trimmed())
      row.insert(QStringLiteral("codigo_interno_gerado"), 0);
    guardarGtinSemSeparadores(row);
    sanitizarChaves(tx, row);
    // the sale price is written by its own step, with its history
    QVariantMap semPreco = row;
    semPreco.remove(QStringLiteral("preco_venda_centavos"));
    // over the version the form read; a product deleted since stays deleted
    const int n =
        VersaoLida::gravar(tx, kTabelaProdutos, produto.id, semPreco, produto.version, VersaoLida::Ausente::recusar,
                           &row, produto.linhaLida.isEmpty() ? nullptr : &produto.linhaLida);
    if (anterior) {
      AuditService::instance().logUpdate(row, *anterior, produto.id, kEntidadeAudit, &tx, versaoDe(row));
    }
    // the price as judged above: a reprice made since the form opened stands
    HistoricoPrecoRepository::gravarPrecoVenda(tx, produto.id,
                                               row.value(QStringLiteral("preco_venda_centavos")).toLongLong());
    if (produto.temGrade)
      ProdutoEmbalagemRepository::salvarEmbalagens(tx, produto.id, produto.embalagens, outbox_);
    else
      ProdutoEmbalagemRepository::deleteByProdutoId(tx, produto.id, outbox_);
    ProdutoModel comChaves = produto;
    comChaves.categoriaId = LeituraLinha::texto(row.value(QStringLiteral("categoria_id")));
    comChaves.fornecedorId = LeituraLinha::texto(row.value(QStringLiteral("fornecedor_id")));
    const QVariantMap payload = payloadComSyncIds(tx, row, comChaves);
    outbox_.adicionarOutbox(tx, kTabelaProdutos, payload.value(QStringLiteral("sync_id")).toString(),
                            QStringLiteral("UPDATE"), payload, produto.version);
    Log::info(QStringLiteral("[ProdutoRepository.update] db.update retornou %1 linha(s) afetada(s) para id=%2.")
                  .arg(n)
                  .arg(produto.id));
    return n;
  });
}

int ProdutoRepository::softDelete(const QString& id, const QString& usuario) const {
  static const QString kMotivo = QStringLiteral("Inativação de cadastro de produto");
  return db()->transaction([&](DatabaseTransaction& tx) -> int {
    const auto anterior = linhaAtual(tx, id);
    const int versao = anterior ? versaoDe(*anterior) : 1;
    QVariantMap valores = AuditableRepositoryHelper::buildSoftDeleteMap(kMotivo, versao);
    if (!usuario.trimmed().isEmpty()) valores.insert(QStringLiteral("deletado_por"), usuario.trimmed());
    const int n = tx.update(kTabelaProdutos, valores, QStringLiteral("id = ?"), {id});
    AuditService::instance().logSoftDelete(anterior.value_or(QVariantMap()), id, kEntidadeAudit, &tx, kMotivo);
    QString syncId = anterior ? anterior->value(QStringLiteral("sync_id")).toString() : QString();
    if (syncId.isEmpty()) syncId = id;
    QVariantMap extras = valores;
    extras.insert(QStringLiteral("id"), id);
    extras.insert(QStringLiteral("sync_id"), syncId);
    outbox_.adicionarExclusaoOutbox(tx, versao, kTabelaProdutos, syncId, extras);
    return n;
  });
}

int ProdutoRepository::toggleAtivo(const QString& id) const {
  return db()->transaction([&](DatabaseTransaction& tx) -> int {
    const DbRows r =
        tx.rawQuery(QStringLiteral("SELECT * FROM produtos WHERE id = ? AND deletado_em IS NULL LIMIT 1"), {id});
    if (r.isEmpty()) return 0;
    const DbRow anterior = r.first();
    if (LeituraLinha::booleano(anterior.value(QStringLiteral("ativo")), true) == false) return 0;  // already inactive
    const int versao = versaoDe(anterior);
    const QVariantMap valores = AuditableRepositoryHelper::applyAuditOnUpdate({{QStringLiteral("ativo"), 0}}, versao);
    const int n = tx.update(kTabelaProdutos, valores, QStringLiteral("id = ? AND deletado_em IS NULL"), {id});
    QVariantMap novo = anterior;
    for (auto it = valores.constBegin(); it != valores.constEnd(); ++it) novo.insert(it.key(), it.value());
    AuditService::instance().logUpdate(novo, anterior, id, kEntidadeAudit, &tx, versao + 1);
    // other terminals must stop selling it: the whole row goes out as an update
    const ProdutoModel p = ProdutoModel::fromMap(novo);
    const QVariantMap payload = payloadComSyncIds(tx, novo, p);
    outbox_.adicionarOutbox(tx, kTabelaProdutos, payload.value(QStringLiteral("sync_id")).toString(),
                            QStringLiteral("UPDATE"), payload, versao);
    return n;
  });
}

bool ProdutoRepository::exists(const QString& id) const {
  if (id.trimmed().isEmpty()) return false;
  return !db()->rawQuery(QStringLiteral("SELECT id FROM produtos WHERE id = ? LIMIT 1"), {id.trimmed()}).isEmpty();
}

QString ProdutoRepository::obterProximoCodigoInterno() const {
  auto d = db();
  // read and compared here, not by an engine-specific pattern, so every engine agrees
  auto maior = [&](const QString& sql) {
    qint64 m = 0;
    for (const DbRow& r : d->rawQuery(sql)) {
      const QVariant v = r.value(QStringLiteral("codigo_interno"));
      if (!LeituraLinha::presente(v)) continue;
      bool ok = false;
      const qint64 n = v.toString().trimmed().toLongLong(&ok);
      if (ok && n > m) m = n;
    }
    return m;
  };
  qint64 m = maior(QStringLiteral("SELECT codigo_interno FROM produtos WHERE deletado_em IS NULL"));
  if (m == 0) m = maior(QStringLiteral("SELECT codigo_interno FROM produtos WHERE deletado_em IS NOT NULL"));
  return QString::number(m + 1);
}
