/*
 * Maintains the chart of accounts: listing, writes, balances and a built-in chart that can be
 * filled in. Each write runs in one transaction that changes the row and queues an outbox row;
 * insert, update and activation also record an audit event through that same transaction. Deletion
 * is soft and depends on the usage count that verificarUso also exposes. Listings and lookups
 * given to callers skip rows whose deletado_em is set. The helpers in the anonymous namespace take
 * an executor, so the same query works inside and outside a transaction.
 */
#include "repositories/plano_conta_repository.h"

#include "core/audit/audit_context.h"
#include "core/audit/audit_service.h"
#include "core/database/database_helper.h"
#include "core/database/database_seeder.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/versao_lida.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "repositories/limites_retaguarda.h"
#include "repositories/titulo_comum.h"

namespace {

// One line of the built-in chart. The members point at string literals, which live for the whole
// run, so nothing here owns or frees memory.
struct EntradaOficial {
  // Dotted code such as 1.1.2.1. Its first digit selects the group in pcGrupo, and the seeded row
  // id is built from it, so changing a code here yields another entry instead of renaming the
  // stored one.
  const char* codigo;
  // Names and descriptions contain accented letters and must be read with fromUtf8; only the code,
  // plain ASCII, may go through fromLatin1.
  const char* nome;
  // True marks a heading: the row is stored as SINTETICA with permite_lancamento 0 and
  // permite_subcontas 1. False gives ANALITICA with both flags the other way round.
  bool sintetica;
  const char* descricao;
};

// The built-in chart, in the order it is inserted.
const EntradaOficial kPlanoOficial[] = {
    {"1", "ATIVO", true, "Bens e direitos pertencentes à empresa."},
    {"1.1", "Ativo Circulante", true, "Bens e direitos realizáveis no curto prazo."},
    {"1.1.1", "Disponibilidades", true, "Recursos financeiros imediatamente disponíveis."},
    {"1.1.1.1", "Caixa Geral / PDV", false, "Dinheiro em caixa para movimentação diária no ponto de venda."},
    {"1.1.1.2", "Bancos Conta Movimento", false, "Saldos mantidos em contas correntes bancárias da empresa."},
    {"1.1.1.3", "Aplicações Financeiras de Liquidez Imediata", false,
     "CDB, RDB e investimentos resgatáveis a qualquer momento."},
    {"1.1.1.4", "Numerários em Trânsito", false,
     "Valores remetidos entre contas ou agências em processo de compensação."},
    {"1.1.1.5", "Outros Valores Imediatos", false, "Outros ativos financeiros de liquidez imediata."},
    {"1.1.2", "Créditos e Contas a Receber", true, "Valores a receber decorrentes de vendas a prazo e cartões."},
    {"1.1.2.1", "Clientes / Duplicatas a Receber", false,
     "Faturas e duplicatas de vendas a prazo a receber de clientes."},
    {"1.1.2.2", "Cartões de Crédito a Receber", false, "Repasses de administradoras de cartão de crédito pendentes."},
    {"1.1.2.3", "Cartões de Débito a Receber", false, "Vendas em cartão de débito a liquidar em 1 dia útil."},
    {"1.1.2.4", "Cheques a Compensar", false, "Cheques pré-datados ou pendentes de compensação bancária."},
    {"1.1.3", "Estoques", true, "Mercadorias e insumos estocados para revenda ou consumo."},
    {"1.1.3.1", "Mercadorias para Revenda", false, "Custo de aquisição do estoque de produtos para comercialização."},
    {"1.1.3.2", "Embalagens e Materiais de Apoio", false,
     "Estoque de insumos, caixas, fitas e embalagens de transporte."},
    {"1.1.4", "Despesas Antecipadas", true, "Valores pagos antecipadamente a serem apropriados por competência."},
    {"1.1.4.1", "Seguros a Vencer", false, "Prêmios de seguro empresarial ou predial pagos antecipadamente."},
    {"1.1.4.2", "Licenças de Software Antecipadas", false, "Assinaturas e anuidades pagas antecipadamente."},
    {"1.1.5", "Outros Ativos Circulantes", true, "Outros créditos de curto prazo."},
    {"1.1.5.1", "Adiantamento a Fornecedores", false,
     "Sinais e valores adiantados a fornecedores por pedidos em andamento."},
    {"1.1.5.2", "Adiantamento a Empregados", false, "Vales, quinzenas e adiantamentos salariais."},
    {"1.2", "Ativo Não Circulante", true, "Bens e direitos de permanência duradoura e longo prazo."},
    {"1.2.1", "Imobilizado", true, "Bens corpóreos destinados à manutenção das atividades da empresa."},
    {"1.2.1.1", "Máquinas, Equipamentos e PDVs", false, "Terminais, computadores, balanças e impressoras fiscais."},
    {"1.2.1.2", "Móveis e Utensílios", false, "Balcões, prateleiras, gôndolas e mesas de escritório."},
    {"1.2.1.3", "Veículos", false, "Veículos utilizados para entregas e operações da empresa."},
    {"2", "PASSIVO", true, "Obrigações e dívidas da empresa perante terceiros."},
    {"2.1", "Passivo Circulante", true, "Obrigações exigíveis no curto prazo (até 12 meses)."},
    {"2.1.1", "Fornecedores a Pagar", true, "Títulos e duplicatas a pagar a fornecedores."},
    {"2.1.1.1", "Fornecedores de Mercadorias", false,
     "Contas a pagar referentes a compras de mercadorias para revenda."},
    {"2.1.1.2", "Fornecedores de Serviços", false, "Serviços terceirizados contratados pendentes de pagamento."},
    {"2.1.2", "Obrigações Fiscais e Tributárias", true,
     "Impostos incidentes a recolher ao Fisco federal, estadual e municipal."},
    {"2.1.2.1", "Simples Nacional a Recolher (DAS)", false,
     "Guia de recolhimento do Simples Nacional das emissões fiscais."},
    {"2.1.2.2", "ICMS a Recolher", false, "ICMS próprio ou por substituição tributária a recolher ao estado."},
    {"2.1.3", "Obrigações Trabalhistas e Sociais", true, "Folha de pagamento e encargos sociais devidos."},
    {"2.1.3.1", "Salários e Encargos a Pagar", false,
     "Salários da equipe operacional e comissões pendentes de pagamento."},
    {"2.1.3.2", "FGTS e INSS a Recolher", false, "Guias previdenciárias e do fundo de garantia da folha de pagamento."},
    {"2.1.4", "Outras Contas a Pagar", true, "Contas de consumo e operacionais gerais."},
    {"2.1.4.1", "Aluguel e Condomínio a Pagar", false, "Locação do imóvel comercial da loja/depósito."},
    {"2.1.4.2", "Energia, Água e Comunicação", false, "Contas de luz, água e internet com vencimento no mês."},
    {"3", "PATRIMÔNIO LÍQUIDO", true, "Recursos próprios investidos pelos proprietários e reservas de lucro."},
    {"3.1", "Capital Social", true, "Capital social declarado em contrato ou estatuto social."},
    {"3.1.1", "Capital Subscrito e Integralizado", false,
     "Recursos aportados pelos sócios integralizados na fundação da empresa."},
    {"3.2", "Lucros e Prejuízos Acumulados", true, "Resultados positivos ou negativos de exercícios anteriores."},
    {"3.2.1", "Resultados do Exercício em Curso", false, "Saldo líquido acumulado apurado entre receitas e despesas."},
    {"4", "RECEITAS", true, "Entradas resultantes da atividade operacional e financeira."},
    {"4.1", "Receita Operacional Bruta", true, "Receitas obtidas com vendas de mercadorias e prestação de serviços."},
    {"4.1.1", "Receitas de Vendas no PDV (Balcão)", false, "Vendas diárias emitidas no PDV (NFC-e / Cupom Fiscal)."},
    {"4.1.2", "Receitas de Vendas Faturadas (NF-e)", false, "Vendas faturadas emitidas através de NF-e modelo 55."},
    {"4.1.3", "Receitas de Prestação de Serviços", false,
     "Recebimento de serviços e mão de obra cobrados de clientes."},
    {"4.2", "Outras Receitas Operacionais", true, "Receitas financeiras, descontos e acréscimos recebidos."},
    {"4.2.1", "Receitas Financeiras / Juros Recebidos", false,
     "Juros cobrados por atraso em contas a receber e rendimentos bancários."},
    {"4.2.2", "Descontos Financeiros Obtidos", false, "Descontos obtidos na liquidação pontual de boletos e compras."},
    {"5", "DESPESAS", true, "Gastos necessários para obtenção de receitas e funcionamento da empresa."},
    {"5.1", "Custos Operacionais e Mercadorias (CMV)", true,
     "Custo direto das mercadorias vendidas e fretes de aquisição."},
    {"5.1.1", "Custo das Mercadorias Vendidas (CMV)", false, "Custo apurado dos itens vendidos no período."},
    {"5.1.2", "Fretes e Carretos sobre Compras", false, "Fretes pagos a transportadoras na aquisição de mercadorias."},
    {"5.2", "Despesas com Vendas e Operação", true, "Taxas de cartão, comissões e despesas com comercialização."},
    {"5.2.1", "Taxas de Cartões de Crédito e Débito", false,
     "Tarifas retidas pelas adquirentes e maquininhas no fechamento de vendas."},
    {"5.2.2", "Embalagens e Descartáveis de Venda", false,
     "Sacolas, bobinas térmicas de impressora e embalagens de balcão."},
    {"5.3", "Despesas Administrativas e Gerais", true, "Custos fixos de infraestrutura e gestão da empresa."},
    {"5.3.1", "Aluguel, Condomínio e IPTU", false, "Pagamentos de aluguel e encargos prediais do estabelecimento."},
    {"5.3.2", "Energia Elétrica e Água", false, "Contas de concessionárias públicas de energia e abastecimento."},
    {"5.3.3", "Internet, Telefonia e Softwares", false,
     "Comunicações, certificado digital e licenciamento de sistemas ERP."},
    {"5.3.4", "Honorários Contábeis", false, "Mensalidade do escritório de contabilidade e assessoria fiscal."},
    {"5.4", "Despesas com Pessoal e Encargos", true, "Remuneração, encargos sociais e benefícios aos funcionários."},
    {"5.4.1", "Salários e Ordenados", false, "Remuneração mensal devida aos empregados."},
    {"5.4.2", "Pró-Labore dos Sócios", false, "Retirada mensal dos sócios administradores."},
    {"5.4.3", "Encargos Sociais (INSS e FGTS)", false, "Tributos previdenciários e fundo de garantia."},
    {"5.5", "Despesas Financeiras", true, "Tarifas e juros decorrentes de transações bancárias e empréstimos."},
    {"5.5.1", "Tarifas Bancárias e Manutenção de Conta", false,
     "Cestas de serviços bancários, PIX comercial e emissão de boletos."},
    {"5.5.2", "Juros Passivos e Encargos de Mora", false, "Juros de mora e multas pagos por atrasos em compromissos."},
};
// Adding or removing an entry means changing kEntradasOficiais in the header as well, otherwise
// the build stops here.
static_assert(sizeof(kPlanoOficial) / sizeof(kPlanoOficial[0]) == PlanoContaRepository::kEntradasOficiais);

// Type and balance nature of each official group.
void pcGrupo(const QString& codigo, QString& tipo, QString& natureza) {
  const QChar g = codigo.at(0);
  tipo = (g == u'2' || g == u'5') ? QStringLiteral("DESPESA") : QStringLiteral("RECEITA");
  // Chosen independently of tipo: group 1 is RECEITA with DEVEDOR, group 2 DESPESA with CREDOR,
  // groups 3 and 4 RECEITA with CREDOR, and group 5 DESPESA with DEVEDOR.
  natureza = (g == u'1' || g == u'5') ? QStringLiteral("DEVEDOR") : QStringLiteral("CREDOR");
}

// Runs a query that must name its result column total; under any other name the lookup finds
// nothing and the sum comes back as 0.
qint64 pcSoma(DatabaseExecutor& db, const QString& sql, const QVariantList& args) {
  const DbRows r = db.rawQuery(sql, args);
  if (r.isEmpty()) return 0;
  const QVariant v = r.first().value(QStringLiteral("total"));
  // SUM over no matching rows still returns one row, holding NULL, so an entry without postings
  // reaches this line and counts as 0.
  return v.isNull() ? 0 : v.toLongLong();
}

// One entry's own cash-book postings; transfers move money between accounts, not categories.
qint64 pcSaldoProprio(DatabaseExecutor& db, const QString& id) {
  // Postings are signed by tipo: an ENTRADA of 10000 and a SAIDA of 2500 give 7500 centavos, and
  // any other tipo adds 0. The result is negative when more went out than came in.
  try {
    return pcSoma(db,
                  QStringLiteral("SELECT SUM(CASE WHEN tipo = 'ENTRADA' THEN valor_centavos WHEN tipo = 'SAIDA' THEN "
                                 "-valor_centavos ELSE 0 END) AS total FROM livro_caixa WHERE plano_conta_id = ? AND "
                                 "deletado_em IS NULL"),
                  {id});
  } catch (const std::exception& e) {
    // A failed read is logged and counted as 0, so one unreadable entry does not stop
    // obterSaldoCentavos from adding up the rest.
    Log::warn(QStringLiteral("[PLANO_CONTAS] Saldo do livro caixa não lido: ") + QString::fromUtf8(e.what()));
    return 0;
  }
}

// Adds up the live rows that name the entry in the three tables: two payables and one cash-book
// posting give 3. Soft-deleted rows do not count, so an entry used only by deleted titles can
// itself be deleted.
int pcUsos(DatabaseExecutor& db, const QString& id) {
  int usos = 0;
  for (const char* t : {"contas_pagar", "contas_receber", "livro_caixa"}) {
    const QString tabela = QString::fromLatin1(t);
    // a table not there yet has no uses; asked first so a server transaction never sees a failed statement
    if (!TituloComum::colunas(db, tabela).contains(QStringLiteral("plano_conta_id"))) continue;
    // The table name is placed in the SQL text because a name cannot be a bound parameter; it
    // comes from the fixed list above, while the id is bound.
    usos += static_cast<int>(
        db.firstIntValue(
              QStringLiteral("SELECT COUNT(*) FROM %1 WHERE plano_conta_id = ? AND deletado_em IS NULL").arg(tabela),
              {id})
            .value_or(0));
  }
  return usos;
}

// Shared body of ativar and inativar. The flag, the outbox row and the audit event go through the
// same transaction, so the queued change and the stored one belong together.
void pcMudarAtivo(Database& d, OutboxPort& outbox, const QString& id, bool ativo) {
  d.transaction([&](DatabaseTransaction& tx) {
    // atualizado_em is set along with the flag, and the deletado_em condition keeps a deleted
    // entry from being switched back on this way.
    const int n = tx.rawUpdate(
        QStringLiteral("UPDATE plano_contas SET ativo = ?, atualizado_em = ? WHERE id = ? AND deletado_em IS NULL"),
        {ativo ? 1 : 0, DateFormatter::toIsoString(QDateTime::currentDateTimeUtc()), id});
    // Zero rows means the id is missing or deleted; then nothing is queued or audited, and the
    // caller gets no error.
    if (n > 0) {
      TituloComum::enfileirar(tx, outbox, QStringLiteral("plano_contas"), id, QStringLiteral("UPDATE"));
      AuditService::instance().logUpdate({{QStringLiteral("ativo"), ativo}}, {{QStringLiteral("ativo"), !ativo}}, id,
                                         QStringLiteral("plano_contas"), &tx);
    }
  });
}

}  // namespace

// Carries the count twice: inside the message shown to the user, which points to inactivation
// instead, and as a number through usos() for callers that need the value itself.
PlanoContaEmUsoException::PlanoContaEmUsoException(int usos)
    : AppException(QStringLiteral("Não foi possível excluir esta conta contábil pois ela já possui %1 registro(s) ou "
                                  "movimentação(ões) vinculada(s). Por integridade contábil, utilize a opção "
                                  "\"Inativar\".")
                       .arg(usos),
                   QStringLiteral("PLANO_CONTA_EM_USO")),
      usos_(usos) {}

// outbox is kept as a reference, so it must outlive the repository; database may be null, which
// defers the choice to db().
PlanoContaRepository::PlanoContaRepository(std::shared_ptr<Database> database, OutboxPort& outbox)
    : database_(std::move(database)), outbox_(outbox) {}

// Resolved again on every call, never stored: a repository built without a database follows
// whatever the helper returns at that moment. The returned shared pointer keeps the database alive
// while the caller uses it.
std::shared_ptr<Database> PlanoContaRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

// The columns are looked up before the query is built, because naming classificacao in ORDER BY on
// a table without it would make the whole listing fail.
QList<PlanoContaModel> PlanoContaRepository::getAll() const {
  auto d = db();
  // classification is a later column: order by what the table has
  const bool comClassificacao =
      TituloComum::colunas(*d, QStringLiteral("plano_contas")).contains(QStringLiteral("classificacao"));
  // an entry with no classification sits at its code on every engine (NULLs sort apart otherwise)
  const DbRows rows =
      d->rawQuery(QStringLiteral("SELECT * FROM plano_contas WHERE deletado_em IS NULL ORDER BY ") +
                  (comClassificacao ? QStringLiteral("COALESCE(classificacao, codigo) ASC, ") : QString()) +
                  QStringLiteral("codigo ASC, nome ASC"));
  QList<PlanoContaModel> out;
  out.reserve(rows.size());
  for (const DbRow& r : rows) out << PlanoContaModel::fromMap(r);
  return out;
}

// A deleted entry gives nullopt just like an unknown id, so callers cannot tell the two apart from
// this result.
std::optional<PlanoContaModel> PlanoContaRepository::getById(const QString& id) const {
  const DbRows rows =
      db()->rawQuery(QStringLiteral("SELECT * FROM plano_contas WHERE id = ? AND deletado_em IS NULL LIMIT 1"), {id});
  if (rows.isEmpty()) return std::nullopt;
  return PlanoContaModel::fromMap(rows.first());
}

// Uses the same count as remove, but outside a transaction: the answer may be out of date by the
// time the user confirms, which is why remove counts again for itself.
int PlanoContaRepository::verificarUso(const QString& id) const {
  auto d = db();
  return pcUsos(*d, id);
}

// Marks the entry as deleted instead of erasing it, and makes it inactive in the same statement.
// The sequence is count, read the sync data, update, then queue the deletion.
int PlanoContaRepository::remove(const QString& id) const {
  const AuditContext quem = AuditContext::current();
  // deletado_por is filled even when no user is in the audit context, in which case the name is
  // Sistema.
  const QString por = quem.usuarioNome().isEmpty() ? QStringLiteral("Sistema") : quem.usuarioNome();
  return db()->transaction([&](DatabaseTransaction& tx) {
    // counted inside the transaction: a title written meanwhile cannot slip past the check
    const int usos = pcUsos(tx, id);
    // Thrown before the first write, so a refused deletion leaves neither a changed row nor a
    // queued one.
    if (usos > 0) throw PlanoContaEmUsoException(usos);
    // Read before the update, so the version handed to the outbox is the one the row had before
    // this deletion.
    const DbRows linha =
        tx.rawQuery(QStringLiteral("SELECT id, sync_id, version FROM plano_contas WHERE id = ? LIMIT 1"), {id});
    // A single timestamp serves deletado_em, atualizado_em and the queued payload, so the stored
    // row and the message carry equal values.
    const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
    const int n = tx.rawUpdate(QStringLiteral("UPDATE plano_contas SET deletado_em = ?, deletado_por = ?, ativo = 0, "
                                              "atualizado_em = ? WHERE id = ? AND deletado_em IS NULL"),
                               {agora, por, agora, id});
    // The id is missing or was already deleted. Returning here avoids queuing a second deletion
    // for the same entry.
    if (n == 0) return 0;
    const QVariant sync = linha.isEmpty() ? QVariant() : linha.first().value(QStringLiteral("sync_id"));
    // Rows with a NULL or empty sync_id are identified by their own id, so the queued deletion
    // does not go out with a blank key.
    const QString syncId = sync.isNull() || sync.toString().isEmpty() ? id : sync.toString();
    bool inteira = false;
    // inteira tells a real number from a failed conversion. A stored 7 is passed on as 7, while 0,
    // a negative value or unreadable text falls back to 1 in the call below.
    const int versao = linha.isEmpty() ? 1 : linha.first().value(QStringLiteral("version")).toInt(&inteira);
    // The payload repeats the columns written by the update plus both identifiers, so a change to
    // that UPDATE has to be mirrored here.
    outbox_.adicionarExclusaoOutbox(tx, inteira && versao > 0 ? versao : 1, QStringLiteral("plano_contas"), syncId,
                                    {{QStringLiteral("id"), id},
                                     {QStringLiteral("sync_id"), syncId},
                                     {QStringLiteral("deletado_em"), agora},
                                     {QStringLiteral("deletado_por"), por},
                                     {QStringLiteral("ativo"), 0},
                                     {QStringLiteral("atualizado_em"), agora}});
    return n;
  });
}

void PlanoContaRepository::ativar(const QString& id) const { pcMudarAtivo(*db(), outbox_, id, true); }

void PlanoContaRepository::inativar(const QString& id) const { pcMudarAtivo(*db(), outbox_, id, false); }

// Creates the entry from the model. The model's map must already contain an id, since the outbox
// and the audit event both take their key from the row.
void PlanoContaRepository::insert(const PlanoContaModel& plano) const {
  db()->transaction([&](DatabaseTransaction& tx) {
    // This map is the one validated, inserted, queued and audited; working from plano.toMap()
    // further down could make those four disagree.
    const QVariantMap row = TituloComum::filtrado(tx, QStringLiteral("plano_contas"), plano.toMap());
    // Has to come before the insert, so that a row it rejects never reaches the table or the
    // outbox.
    LimitesRetaguarda::validarLinha(tx, QStringLiteral("plano_contas"), row);
    tx.insert(QStringLiteral("plano_contas"), row);
    outbox_.adicionarOutbox(tx, QStringLiteral("plano_contas"), row.value(QStringLiteral("id")).toString(),
                            QStringLiteral("INSERT"), row, 1);
    AuditService::instance().logCreate(row, row.value(QStringLiteral("id")).toString(), QStringLiteral("plano_contas"),
                                       &tx);
  });
}

// Saves an edited entry over the version the form read. Zero rows changed skips both the outbox
// and the audit event.
int PlanoContaRepository::update(const PlanoContaModel& plano) const {
  return db()->transaction([&](DatabaseTransaction& tx) {
    QVariantMap row = plano.toMap();
    // Replaces the timestamp carried by the model, which dates from when the form was loaded.
    row.insert(QStringLiteral("atualizado_em"), DateFormatter::toIsoString(QDateTime::currentDateTimeUtc()));
    // The key goes to gravar separately; leaving it out of the map keeps id from being among the
    // columns to set.
    row.remove(QStringLiteral("id"));
    row = TituloComum::filtrado(tx, QStringLiteral("plano_contas"), row);
    LimitesRetaguarda::validarLinha(tx, QStringLiteral("plano_contas"), row);
    // Must stay ahead of gravar: read afterwards, the audit event would compare the new values
    // with themselves.
    const DbRows antes = tx.rawQuery(QStringLiteral("SELECT * FROM plano_contas WHERE id = ?"), {plano.id});
    // plano.version is the version seen by the form, not the current one, and that is what lets a
    // save over someone else's change be detected. Reloading the entry just before this call would
    // defeat the check.
    const int n =
        VersaoLida::gravar(tx, QStringLiteral("plano_contas"), plano.id, row, plano.version, VersaoLida::Ausente::zero);
    if (n > 0) TituloComum::enfileirar(tx, outbox_, QStringLiteral("plano_contas"), plano.id, QStringLiteral("UPDATE"));
    if (n > 0 && !antes.isEmpty())
      AuditService::instance().logUpdate(row, antes.first(), plano.id, QStringLiteral("plano_contas"), &tx);
    return n;
  });
}

// Sums the entry's own postings and, when a code is given, those of everything below it. Without a
// code, or with an empty one, the result is the entry alone.
qint64 PlanoContaRepository::obterSaldoCentavos(const QString& id, const std::optional<QString>& codigo) const {
  auto d = db();
  qint64 saldo = pcSaldoProprio(*d, id);
  if (!codigo || codigo->isEmpty()) return saldo;
  try {
    const bool comClassificacao =
        TituloComum::colunas(*d, QStringLiteral("plano_contas")).contains(QStringLiteral("classificacao"));
    const QString prefixo = *codigo + QStringLiteral(".%");
    // A child matching by both codigo and classificacao is still one row and is added once.
    // Excluding the entry's own id prevents double counting when its classification lies under its
    // own code.
    const DbRows filhos =
        comClassificacao
            ? d->rawQuery(QStringLiteral("SELECT id FROM plano_contas WHERE (codigo LIKE ? OR classificacao LIKE ?) "
                                         "AND id != ? AND deletado_em IS NULL"),
                          {prefixo, prefixo, id})
            : d->rawQuery(QStringLiteral("SELECT id FROM plano_contas WHERE codigo LIKE ? AND id != ? AND deletado_em "
                                         "IS NULL"),
                          {prefixo, id});
    // pcSaldoProprio is used here, not this method: calling this method with each child's code
    // would add the deeper levels again.
    for (const DbRow& f : filhos) saldo += pcSaldoProprio(*d, f.value(QStringLiteral("id")).toString());
  } catch (const std::exception& e) {
    // If the children cannot be listed, the entry's own balance is still returned, and the log is
    // the only sign that the total is partial.
    Log::warn(QStringLiteral("[PLANO_CONTAS] Subcontas não lidas: ") + QString::fromUtf8(e.what()));
  }
  return saldo;
}

// Follows the array order, in which a parent such as 1.1 comes before its children.
QStringList PlanoContaRepository::codigosOficiais() {
  QStringList out;
  for (const EntradaOficial& e : kPlanoOficial) out << QString::fromLatin1(e.codigo);
  return out;
}

// Goes through the built-in chart and, for each code, leaves a live row alone, restores a deleted
// one or inserts a new one. Running it again right away returns 0, because every code it added now
// has a live row.
int PlanoContaRepository::sincronizarPlanoContasOficial() const {
  // a terminal that joined a company keeps the company's chart, as received: the official one on
  // top of a company's short chart would reach every terminal with entries under two codes
  if (DatabaseSeeder::sementesDaEmpresa(*db())) return 0;
  // Taken once, so all entries added or restored in one run share the same timestamp.
  const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
  int inseridas = 0;
  db()->transaction([&](DatabaseTransaction& tx) {
    for (const EntradaOficial& e : kPlanoOficial) {
      const QString codigo = QString::fromLatin1(e.codigo);
      // The check is by code and ignores the id, so an entry the user created by hand under 1.1.3
      // also counts as present and keeps its own name and settings.
      if (!tx.rawQuery(QStringLiteral("SELECT id FROM plano_contas WHERE codigo = ? AND deletado_em IS NULL LIMIT 1"),
                       {codigo})
               .isEmpty())
        continue;
      QString tipo, natureza;
      pcGrupo(codigo, tipo, natureza);
      // the same id on every terminal of the company, so their charts meet as one
      const QString id = DatabaseSeeder::idSemeado(QStringLiteral("plano_contas"), codigo);
      // There is deliberately no deletado_em filter: a deleted row still occupies this id, and a
      // plain insert would collide with it.
      const DbRows existente =
          tx.rawQuery(QStringLiteral("SELECT codigo, deletado_em FROM plano_contas WHERE id = ?"), {id});
      if (!existente.isEmpty()) {
        // the entry's own row was deleted: it comes back; a row that took another code stays
        if (existente.first().value(QStringLiteral("deletado_em")).isNull() ||
            existente.first().value(QStringLiteral("codigo")).toString() != codigo)
          continue;
        // Clears the deletion marks and reactivates the row, but leaves its name, classification
        // and other columns as they were when it was deleted.
        tx.rawUpdate(QStringLiteral("UPDATE plano_contas SET deletado_em = NULL, deletado_por = NULL, ativo = 1, "
                                    "atualizado_em = ? WHERE id = ?"),
                     {agora, id});
        TituloComum::enfileirar(tx, outbox_, QStringLiteral("plano_contas"), id, QStringLiteral("UPDATE"));
        // Restored entries are included in the returned number, together with the inserted ones.
        ++inseridas;
        continue;
      }
      const QVariantMap row = TituloComum::filtrado(
          tx, QStringLiteral("plano_contas"),
          {{QStringLiteral("id"), id},
           {QStringLiteral("codigo"), codigo},
           {QStringLiteral("nome"), QString::fromUtf8(e.nome)},
           {QStringLiteral("classificacao"), codigo},
           {QStringLiteral("tipo"), tipo},
           {QStringLiteral("tipo_conta"), e.sintetica ? QStringLiteral("SINTETICA") : QStringLiteral("ANALITICA")},
           {QStringLiteral("natureza_saldo"), natureza},
           {QStringLiteral("nivel"), PlanoContaModel::calcularNivel(codigo)},
           {QStringLiteral("permite_lancamento"), e.sintetica ? 0 : 1},
           {QStringLiteral("permite_subcontas"), e.sintetica ? 1 : 0},
           {QStringLiteral("padrao_sistema"), 1},
           {QStringLiteral("ativo"), 1},
           {QStringLiteral("descricao"), QString::fromUtf8(e.descricao)},
           {QStringLiteral("version"), 1},
           {QStringLiteral("cor_hex"),
            tipo == QLatin1String("RECEITA") ? QStringLiteral("#16A34A") : QStringLiteral("#DC2626")},
           {QStringLiteral("icone"), QStringLiteral("category")},
           {QStringLiteral("criado_em"), agora}});
      // Ignore lets a conflicting row pass without an error. A result of 0 is not taken as proof
      // that nothing is there: the id is looked up, and only if it is absent is the entry skipped,
      // so no outbox row is queued for a missing one.
      if (tx.insert(QStringLiteral("plano_contas"), row, ConflictAlgorithm::Ignore) == 0 &&
          tx.rawQuery(QStringLiteral("SELECT id FROM plano_contas WHERE id = ?"), {row.value(QStringLiteral("id"))})
              .isEmpty())
        continue;
      outbox_.adicionarOutbox(tx, QStringLiteral("plano_contas"), row.value(QStringLiteral("id")).toString(),
                              QStringLiteral("INSERT"), row, 1);
      ++inseridas;
    }
  });
  return inseridas;
}
