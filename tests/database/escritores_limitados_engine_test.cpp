// Every back-office writer of an amount, a quantity, a percentage, an access key or a bounded
// text, driven with the values no shop handles on each engine: each refused in Portuguese naming
// the field, with nothing written; 200 emoji pass as 200 characters. A scan of the sources keeps
// the list whole: a repository or service that writes such a column is either driven here or
// named with the reason it is not.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <limits>

#include "banco_do_programa.h"
#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/larguras_texto_servidor.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/utils/uuid_util.h"
#include "dois_terminais.h"
#include "doubles/outbox_teste.h"
#include "repositories/armazem_repository.h"
#include "repositories/caixa_repository.h"
#include "repositories/cargo_repository.h"
#include "repositories/categoria_repository.h"
#include "repositories/cliente_repository.h"
#include "repositories/cobranca_integracao_repository.h"
#include "repositories/compra_configuracao_repository.h"
#include "repositories/conta_pagar_repository.h"
#include "repositories/conta_receber_repository.h"
#include "repositories/despesa_recorrente_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/estoque_repository.h"
#include "repositories/filial_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "repositories/forma_pagamento_repository.h"
#include "repositories/fornecedor_repository.h"
#include "repositories/limites_retaguarda.h"
#include "repositories/livro_caixa_repository.h"
#include "repositories/local_conta_repository.h"
#include "repositories/motorista_repository.h"
#include "repositories/ordem_servico_repository.h"
#include "repositories/pedido_compra_repository.h"
#include "repositories/plano_conta_repository.h"
#include "repositories/produto_embalagem_repository.h"
#include "repositories/produto_fornecedor_repository.h"
#include "repositories/produto_repository.h"
#include "repositories/promocao_repository.h"
#include "repositories/restaurante/restaurante_repository.h"
#include "repositories/rota_repository.h"
#include "repositories/servico_repository.h"
#include "repositories/sugestao_compra_repository.h"
#include "repositories/transportadora_repository.h"
#include "repositories/usuario_repository.h"
#include "repositories/veiculo_repository.h"
#include "repositories/viagem_repository.h"
#include "scratch_databases.h"
#include "services/fiscal/fiscal_config_service.h"
#include "support/banco_modelo.h"
#include "support/produto_textos.h"
#include "support/test_env.h"
#include "test_paths.h"

namespace escritores_limitados {

// The files whose writers the table drives (a writer's own file, where its step is called).
const QStringList kArquivosDosEscritores{
    QStringLiteral("src/repositories/armazem_repository.cpp"),
    QStringLiteral("src/repositories/caixa_repository.cpp"),
    QStringLiteral("src/repositories/cargo_repository.cpp"),
    QStringLiteral("src/repositories/categoria_repository.cpp"),
    QStringLiteral("src/repositories/cliente_repository.cpp"),
    QStringLiteral("src/repositories/cobranca_integracao_repository.cpp"),
    QStringLiteral("src/repositories/compra_configuracao_repository.cpp"),
    QStringLiteral("src/repositories/conta_pagar_repository.cpp"),
    QStringLiteral("src/repositories/conta_receber_repository.cpp"),
    QStringLiteral("src/repositories/despesa_recorrente_repository.cpp"),
    QStringLiteral("src/repositories/empresa_repository.cpp"),
    QStringLiteral("src/repositories/estoque_repository.cpp"),
    QStringLiteral("src/repositories/filial_repository.cpp"),
    QStringLiteral("src/repositories/fiscal_config_repository.cpp"),
    QStringLiteral("src/repositories/forma_pagamento_repository.cpp"),
    QStringLiteral("src/repositories/fornecedor_repository.cpp"),
    QStringLiteral("src/repositories/livro_caixa_repository.cpp"),
    QStringLiteral("src/repositories/local_conta_repository.cpp"),
    QStringLiteral("src/repositories/motorista_repository.cpp"),
    QStringLiteral("src/repositories/ordem_servico_repository.cpp"),
    QStringLiteral("src/repositories/pedido_compra_repository.cpp"),
    QStringLiteral("src/repositories/plano_conta_repository.cpp"),
    QStringLiteral("src/repositories/produto_embalagem_repository.cpp"),
    QStringLiteral("src/repositories/produto_fornecedor_repository.cpp"),
    QStringLiteral("src/repositories/produto_repository.cpp"),
    QStringLiteral("src/repositories/promocao_repository.cpp"),
    QStringLiteral("src/repositories/restaurante/restaurante_repository.cpp"),
    QStringLiteral("src/repositories/rota_repository.cpp"),
    QStringLiteral("src/repositories/servico_repository.cpp"),
    QStringLiteral("src/repositories/sugestao_compra_repository.cpp"),
    QStringLiteral("src/repositories/titulo_baixa_escrita.cpp"),
    QStringLiteral("src/repositories/transportadora_repository.cpp"),
    QStringLiteral("src/repositories/usuario_repository.cpp"),
    QStringLiteral("src/repositories/veiculo_repository.cpp"),
    QStringLiteral("src/repositories/viagem_repository.cpp"),
    QStringLiteral("src/services/fiscal/fiscal_config_service_empresa.cpp"),
};

// Writers of such columns left out of the table, and why. Each still must not be a back-office
// form's writer; one that becomes one joins the table.
const QHash<QString, QString> kForaDaTabela{
    {QStringLiteral("src/repositories/venda_repository.cpp"), QStringLiteral("the counter's sale, bounded at entry")},
    {QStringLiteral("src/repositories/cancelamento_venda_repository.cpp"), QStringLiteral("a sale's own figures")},
    {QStringLiteral("src/repositories/reembolso_de_devolucao_trava.cpp"),
     QStringLiteral("holds the sale's row, writes no figure")},
    {QStringLiteral("src/services/devolucoes/reversao_financeira_service.cpp"),
     QStringLiteral("a return's amounts are its sale's")},
    {QStringLiteral("src/repositories/movimentacao_estoque_repository.cpp"),
     QStringLiteral("the ledger step the bounded stock writers call")},
    {QStringLiteral("src/repositories/ajuste_estoque_repository.cpp"),
     QStringLiteral("adjustments: bounded, driven by the adjustment tests")},
    {QStringLiteral("src/repositories/pedido_compra_recebimento_repository.cpp"),
     QStringLiteral("receipts: bounded, driven by the purchasing engine tests")},
    {QStringLiteral("src/repositories/pre_entrada_repository.cpp"),
     QStringLiteral("a supplier's signed note: its quantities take 4 decimals")},
    {QStringLiteral("src/services/compras/pre_entrada_entrada_definitiva.cpp"),
     QStringLiteral("a supplier's signed note: its quantities take 4 decimals")},
    {QStringLiteral("src/services/compras/pre_entrada_service.cpp"),
     QStringLiteral("a supplier's signed note: its quantities take 4 decimals")},
    {QStringLiteral("src/services/compras/pre_entrada_descarte.cpp"),
     QStringLiteral("a discarded import: the key it held set aside, its reason added to the record")},
    {QStringLiteral("src/repositories/cobranca_registros_repository.cpp"), QStringLiteral("a gateway's answers")},
    {QStringLiteral("src/repositories/pagamento_transacao_repository.cpp"), QStringLiteral("a card machine's answers")},
    {QStringLiteral("src/repositories/cte_repository.cpp"), QStringLiteral("a fiscal document built by the program")},
    {QStringLiteral("src/repositories/fiscal_documento_repository.cpp"),
     QStringLiteral("a fiscal document built by the program")},
    {QStringLiteral("src/repositories/mdfe_repository.cpp"), QStringLiteral("a fiscal document built by the program")},
    {QStringLiteral("src/repositories/nfse_repository.cpp"),
     QStringLiteral("a fiscal document built by the program; its key has 50 characters")},
    {QStringLiteral("src/repositories/nfse_dps_repository.cpp"),
     QStringLiteral("a fiscal document built by the program; its key has 50 characters")},
    {QStringLiteral("src/repositories/dfe_document_repository.cpp"), QStringLiteral("the authority's documents")},
    {QStringLiteral("src/repositories/manifestacao_evento_repository.cpp"), QStringLiteral("the authority's events")},
    {QStringLiteral("src/repositories/fiscal_sequencia_repository.cpp"), QStringLiteral("fiscal numbering")},
    {QStringLiteral("src/services/fiscal/fiscal_document_service_preparacao.cpp"),
     QStringLiteral("fiscal numbering: the sale's document and its number reserved in one step")},
    {QStringLiteral("src/services/terminal/terminal_configuracao_service.cpp"), QStringLiteral("fiscal numbering")},
    {QStringLiteral("src/repositories/ibscbs_repository.cpp"), QStringLiteral("the official tax tables")},
    {QStringLiteral("src/repositories/restaurante/restaurante_cardapio_repository.cpp"),
     QStringLiteral("menu flags of a product, no figure")},
    {QStringLiteral("src/services/restaurante/restaurante_fechamento_service.cpp"),
     QStringLiteral("a bill's totals from its bounded lines")},
    {QStringLiteral("src/services/restaurante/restaurante_dados_iniciais.cpp"), QStringLiteral("demonstration data")},
    {QStringLiteral("src/services/empresa/empresa_teste_service.cpp"), QStringLiteral("demonstration data")},
    {QStringLiteral("src/services/clientes/cliente_padrao_service.cpp"), QStringLiteral("the built-in customer")},
    {QStringLiteral("src/services/nfse/nfse_service.cpp"),
     QStringLiteral("holds the work order's row while its DPS is decided; writes none of its values")},
    {QStringLiteral("src/services/auth/guarda_de_acesso.cpp"),
     QStringLiteral("spends a supervisor's release on its document; writes no figure")},
    {QStringLiteral("src/services/auth/login_tentativas.cpp"),
     QStringLiteral("the login attempts' counter and its key, written by the program")},
    {QStringLiteral("src/services/financeiro/despesa_recorrente_service.cpp"),
     QStringLiteral("the month's payables, from the rules' bounded figures, and the month's key")},
    {QStringLiteral("src/services/produtos/importacao_produtos_service.cpp"),
     QStringLiteral("bounded, driven by the import tests")},
    // texts only
    {QStringLiteral("src/repositories/seguradora_repository.cpp"),
     QStringLiteral("through the transport registers' shared save, driven by vehicles and drivers")},
    {QStringLiteral("src/repositories/natureza_operacao_repository.cpp"),
     QStringLiteral("the official natures' seed; no declared width")},
    {QStringLiteral("src/repositories/balanca_catalogo_repository.cpp"),
     QStringLiteral("the scales' shipped catalogue")},
    {QStringLiteral("src/repositories/dia_operacional_repository.cpp"),
     QStringLiteral("the shop day's stamps, written by the program")},
    {QStringLiteral("src/repositories/historico_preco_repository.cpp"),
     QStringLiteral("a price change's history, from the bounded product writer")},
    {QStringLiteral("src/services/pricing/price_service.cpp"),
     QStringLiteral("a price change's label status, written by the program")},
    {QStringLiteral("src/repositories/dfe_sync_state_repository.cpp"),
     QStringLiteral("the authority's download state")},
    {QStringLiteral("src/repositories/fiscal_inutilizacao_repository.cpp"),
     QStringLiteral("an accepted voiding as the authority answered it")},
    {QStringLiteral("src/repositories/pagamento_integracao_repository.cpp"), QStringLiteral("no declared width")},
    {QStringLiteral("src/repositories/pagamento_terminal_repository.cpp"), QStringLiteral("no declared width")},
    {QStringLiteral("src/repositories/autorizacao_supervisor_repository.cpp"),
     QStringLiteral("a supervisor's authorisation, written by the program")},
    {QStringLiteral("src/services/checkout/liberacao_fiado.cpp"),
     QStringLiteral("spends an on-account grant: its flag and the sale's id, written by the program")},
    {QStringLiteral("src/repositories/configuracao_repository.cpp"),
     QStringLiteral("settings keys are the program's; values have no declared width")},
    {QStringLiteral("src/services/empresa/frase_protecao_service.cpp"),
     QStringLiteral("re-seals stored secrets, no typed text")},
    {QStringLiteral("src/repositories/etiqueta_trabalho_repository.cpp"),
     QStringLiteral("label print jobs: the program's own keys and stamps")},
    {QStringLiteral("src/repositories/etiqueta_lote_repository.cpp"),
     QStringLiteral("label batches: the program's own keys and stamps")},
    {QStringLiteral("src/repositories/etiqueta_modelo_repository.cpp"),
     QStringLiteral("label templates: the program's own keys and kinds")},
    {QStringLiteral("src/services/hardware/balanca/etiqueta_balanca_service.cpp"),
     QStringLiteral("the scale label's settings and their audit")},
    {QStringLiteral("src/repositories/produto_imagem_repository.cpp"), QStringLiteral("a product's image files")},
    {QStringLiteral("src/repositories/notificacao_repository.cpp"), QStringLiteral("the program's notices")},
    {QStringLiteral("src/services/auth/primeiro_acesso_service.cpp"),
     QStringLiteral("the first administrator, from the sign-up's bounded fields")},
    {QStringLiteral("src/services/auth/login_flow_service.cpp"),
     QStringLiteral("a login's stamps and the server's answer")},
    {QStringLiteral("src/services/auth/recuperacao_senha_service.cpp"),
     QStringLiteral("the recovery's new password hash and a stamp, no typed text")},
    {QStringLiteral("src/services/session/session_manager_service.cpp"),
     QStringLiteral("sessions, written by the program")},
    {QStringLiteral("src/services/installer/installer_service.cpp"), QStringLiteral("the installer's version history")},
    {QStringLiteral("src/services/update/system_update_service.cpp"), QStringLiteral("the update's own records")},
    {QStringLiteral("src/services/payments/pagamento_logger_service.cpp"), QStringLiteral("integration logs")},
};

// One engine the fixture runs on. nome becomes the last part of the test instance's name, so it
// must be unique in the list and hold only characters gtest accepts in a test name; tipo decides
// how SetUp opens the database, which catalogue the schema queries ask and how TearDown closes it.
struct Motor {
  std::string nome;
  DatabaseType tipo;
};
// gtest finds this by argument-dependent lookup, so it has to stay in the same namespace as Motor.
// Without it a failure would show the parameter as raw bytes rather than as the engine's name.
void PrintTo(const Motor& m, std::ostream* os) { *os << m.nome; }

// One writer: a valid row, what its model keeps of a row, how it writes one (answering the id of
// the row of `tabela` it wrote, when it writes one there), the typed texts, the amounts or
// quantities that may not be zero, and the tables it writes.
struct Escritor {
  // Names the writer in the trace of a failure; nothing is looked up by it, so two writers of one
  // table only need names a reader can tell apart.
  QString nome;
  // Path from the source root with forward slashes, spelled exactly as in kArquivosDosEscritores.
  // The walk checks the match both ways: a path missing from that list fails, and so does a listed
  // path that no writer carries.
  QString arquivo;
  // Decides the kind, the sign rule, the label and the width looked up for each column, and is the
  // table the stored value is read back from. It must be the real table name even when the writer
  // goes through a service.
  QString tabela;
  // Valid values keyed by column name of `tabela`. The cases are made from these keys and from the
  // type each value has: a quantity given as 2.0 is also tried as NaN and infinity, the same
  // quantity given as 2 is not. A column left out here gets no case unless it is listed in
  // `textos`.
  QVariantMap linha;
  // Used to drop cases, not to write. The walk passes the altered row through it and compares the
  // column: when the value that comes out differs from the one put in, the writer could never
  // receive it and the case is skipped.
  std::function<QVariantMap(const QVariantMap&)> modelo;
  // Called many times in one walk, first with the valid row and then once for each case, so it has
  // to give new identifiers to whatever must be unique. An empty answer means there is no row to
  // read back; the walk then checks only that the write was accepted.
  std::function<QString(const QVariantMap&)> escrever;
  // Order matters: the walk tries 200 emoji on the first of these whose column is at least 200
  // wide and then stops. The length cases, by contrast, run on each text listed.
  QStringList textos;
  // Adds a case with zero for these columns, expected to be refused. For a column not listed, zero
  // is not tried, since it can be a legitimate value, such as a discount of 0.
  QStringList naoZero;
  // Row counts of these tables are compared before and after each refusal. A writer that fills a
  // header and its lines, or a record and its numbering, lists both, so that a half-finished write
  // shows up as a count that moved.
  QStringList tocadas;
  // Column name to a piece of text that must appear in the refusal, compared without regard to
  // case. For a column with no entry the label from LimitesRetaguarda::rotuloDaColuna is expected
  // instead.
  QHash<QString, QString> rotulos;  // where the writer names the field its own way
  // For these the stored value is not compared with the given one after an accepted write, because
  // the writer replaces it. The other checks still apply to them.
  QStringList proprias;             // columns the writer sets itself, whatever the row held
  // Takes the place of the width the engine declares when the length cases are built. It is needed
  // when a text must stay shorter than its own column because something is added to it later; the
  // emoji case still goes by the column's real width.
  QHash<QString, int> larguras;     // texts bounded by the column they become elsewhere
};

// Makes the usual `modelo` function: a row read into M and turned back into a map. Whatever M
// rounds, clips or drops on the way comes out different from what went in, and that difference is
// how the walk recognises a value M cannot carry. M needs a static fromMap that takes one map, and
// a toMap.
template <class M>
std::function<QVariantMap(const QVariantMap&)> peloModelo() {
  return [](const QVariantMap& m) { return M::fromMap(m).toMap(); };
}
// For writers whose row is a handful of typed fields rather than a model's map. Nothing is changed
// on the way, so each case built from the row reaches the writer, and its lambda has to copy each
// key of the row into the call itself.
const std::function<QVariantMap(const QVariantMap&)> kComoVeio = [](const QVariantMap& m) { return m; };

// A fixed moment in UTC, so dates derived from it by adding or taking days do not depend on the
// clock or the time zone of the machine that runs the tests.
const QDateTime kDia = QDateTime(QDate(2026, 12, 10), QTime(15, 0), Qt::UTC);

// Builds n characters that each take four bytes in UTF-8 and two units in a QString. emoji(200)
// therefore has size() 400 and 800 bytes, yet counts as 200 characters, which tells a limit
// counted in characters from one counted in units or in bytes.
QString emoji(int n) {
  QString s;
  for (int i = 0; i < n; ++i) s += QString::fromUtf8("\xF0\x9F\x98\x80");
  return s;
}

// Decides both whether a model carried a value and whether the database stored it. Numbers are
// compared twice because neither comparison is enough: as doubles, 9223372036854775807 and its
// neighbour 9223372036854775806 are equal, and as integers 0.0001 and 0 are equal. A null converts
// to 0, so it equals a numeric zero here.
bool mesmoValor(const QVariant& a, const QVariant& b) {
  // NaN is unequal to itself, so it has to be settled before the ordinary comparison: two NaN
  // values count as the same, NaN against anything else does not.
  const bool na = a.typeId() == QMetaType::Double && std::isnan(a.toDouble());
  const bool nb = b.typeId() == QMetaType::Double && std::isnan(b.toDouble());
  if (na || nb) return na && nb;
  // One text operand is enough to compare as text. Otherwise two different words would both
  // convert to 0 and pass for equal.
  if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString) return a.toString() == b.toString();
  return a.toDouble() == b.toDouble() && a.toLongLong() == b.toLongLong();
}

// Opens the program's database on one engine and offers the rows that the writers need to exist
// first: a product, an account, a supplier, a title, a company. Tests share no fixture object, so
// the database handle, the outbox double, the id prefix and the cache of widths belong to one test
// on one engine.
class EscritoresLimitadosTest : public ::testing::TestWithParam<Motor> {
 protected:
  // The order counts: the settings path is redirected before the database is opened, and the audit
  // user is set before the acts are opened. A fatal failure here keeps the test body from running,
  // but gtest still calls TearDown, which therefore copes with a database that was never opened.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Sends the per-user settings to the temporary folder where Qt keeps them in files. It only
    // affects QSettings objects created afterwards, so it has to come before any call that may
    // read a setting.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    db_ = bancoDoPrograma(GetParam().tipo, dir_.filePath("pdv.db"));
    // Eight characters of a new UUID and a dash, put in front of the ids made in this test. Rows
    // written by another run or another test then do not clash with these, even where a server
    // keeps them.
    pre_ = UuidUtil::v4().left(8) + QLatin1Char('-');
    AuditContext::setUsuario(std::nullopt, std::nullopt, QStringLiteral("u-lim"), QStringLiteral("Lia Limites"));
    // the acts the screens open around these writers
    atos_.emplace(QStringList{QStringLiteral("CASH_OPEN"), QStringLiteral("CASH_CLOSE"), QStringLiteral("CASH_SANGRIA"),
                              QStringLiteral("CASH_SUPRIMENTO"), QStringLiteral("FINANCIAL_SETTLEMENT"),
                              QStringLiteral("FINANCIAL_SETTLEMENT_REVERSE"), QStringLiteral("PDV_FINALIZE_SALE"),
                              QStringLiteral("WAREHOUSE_TRANSFER"), QStringLiteral("PURCHASE_ORDER_CREATE")});
  }
  // Ends the acts while the audit user and the database are still there, then closes the
  // connection. A server's connection is closed through db_ itself, the local file through the
  // DatabaseHelper singleton; the temporary folder is removed only when the fixture is destroyed,
  // so the file in it is closed by then.
  void TearDown() override {
    atos_.reset();
    AuditContext::clear();
    if (db_ && GetParam().tipo != DatabaseType::sqlite) db_->close();
    db_.reset();
    if (GetParam().tipo == DatabaseType::sqlite) DatabaseHelper::instance().close();
  }
  // Optional so that the acts can start in the middle of SetUp and end at a chosen point of
  // TearDown, rather than living exactly as long as the fixture.
  std::optional<AtoDosTerminais> atos_;

  // Prefix of the test, a word for the kind of row, and six random characters: novoId("cr") has 9
  // + 2 + 6 = 17. The random part is at the end, so code that keeps only the tail, such as
  // id.right(12) for a product's internal code, still gets a different value each time.
  QString novoId(const char* base) const { return pre_ + QString::fromLatin1(base) + UuidUtil::v4().left(6); }

  // The width this engine declares for a text column (0: unbounded).
  int largura(const QString& tabela, const QString& coluna) {
    // On the local file the cast gives null, and the width comes from the program's own list of
    // server widths instead of the schema. The length cases are thus tried on SQLite too, although
    // SQLite does not enforce a length declared for a column.
    auto* servidor = dynamic_cast<ServerDatabaseProxy*>(db_.get());
    if (!servidor) return LargurasTextoServidor::largura(tabela, coluna);
    // the catalogue is slow to ask on MariaDB
    const QString chave = tabela + QLatin1Char('.') + coluna;
    // Looks for the key rather than for a non-zero value, because 0 is a real answer here
    // (unbounded) and has to be remembered like the others.
    if (const auto it = larguras_.constFind(chave); it != larguras_.constEnd()) return *it;
    // MariaDB treats a schema and a database as one thing, PostgreSQL does not, so each is asked
    // for its current one in its own way. Without this filter a table of the same name elsewhere
    // on the server could answer for this one.
    const QString esquema =
        GetParam().tipo == DatabaseType::postgresql ? QStringLiteral("current_schema()") : QStringLiteral("DATABASE()");
    const QVariant v = db_->rawQuery(QStringLiteral("SELECT character_maximum_length AS l FROM "
                                                    "information_schema.columns WHERE table_schema = %1 AND "
                                                    "table_name = ? AND column_name = ?")
                                         .arg(esquema),
                                     {tabela, coluna})
                           .value(0)
                           .value(QStringLiteral("l"));
    // A null length means the column has no declared one, and lengths from 65536 up are taken as
    // no limit; both give 0. A width of 255 stays 255, and 65535 is still a width. A column that
    // does not exist gives no row, hence null, hence 0 as well.
    const int l = v.isNull() || v.toLongLong() >= 65536 ? 0 : static_cast<int>(v.toLongLong());
    larguras_.insert(chave, l);
    return l;
  }
  // What a refused write must leave as it was: the row counts of the tables it writes.
  QString estado(const QStringList& tabelas) {
    // Builds one line such as "titulo_baixas=3 livro_caixa=7 ". Comparing the lines as text is
    // enough for the check, and a failure shows which table gained or lost a row. The table names
    // go straight into the SQL, so they must be names written in the list of writers.
    QString s;
    for (const QString& t : tabelas)
      s += t + QLatin1Char('=') +
           QString::number(db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)).value_or(-1)) +
           QLatin1Char(' ');
    return s;
  }
  // Inserted straight into the table rather than through the product repository, so a change in
  // that repository's rules does not stop the other writers from having a product to point at. It
  // has 50 units in stock and a price of 1000 centavos.
  QString produto() {
    const QString id = novoId("prod");
    QVariantMap p{{"id", id},
                  {"codigo_interno", id.right(12)},
                  {"descricao", "Produto " + id},
                  {"preco_venda_centavos", 1000},
                  {"estoque", 50.0},
                  {"criado_em", "2026-12-01T08:00:00.000Z"},
                  {"atualizado_em", "2026-12-01T08:00:00.000Z"}};
    // Has to run on the map before the insert, since it is the map that is written.
    textosObrigatoriosDoProduto(p);
    db_->insert("produtos", p);
    return id;
  }
  // Sets the opening and the current balance to the same figure, so the account starts at `saldo`
  // without a cash book entry to explain it. Tests that count entries can therefore count from
  // zero for a new account.
  QString conta(qint64 saldo) {
    LocalContaModel l;
    l.id = novoId("conta");
    l.nome = QStringLiteral("Banco ") + l.id;
    l.tipo = QStringLiteral("CONTA_CORRENTE");
    l.saldoInicialCentavos = l.saldoAtualCentavos = saldo;
    LocalContaRepository(db_, fila_).insert(l);
    return l.id;
  }
  QString fornecedor() {
    FornecedorModel f(QStringLiteral("Distribuidora ") + pre_, novoId("forn"));
    // Lasts until the function returns, which covers the insert below and nothing of the caller's
    // work.
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    FornecedorRepository(db_, fila_).insert(f);
    return f.id;
  }
  // An open title issued ten days before kDia and due on it. It gives the settlement something to
  // be paid against, and the update something to edit; `valor` is in centavos, so 1000 is R$
  // 10,00.
  QString receber(qint64 valor) {
    ContaReceberModel c;
    c.id = novoId("cr");
    c.descricao = QStringLiteral("Fiado");
    c.clienteNome = QStringLiteral("Cliente");
    c.valorCentavos = valor;
    c.dataEmissao = kDia.addDays(-10);
    c.dataVencimento = kDia;
    c.formaPagamentoNome = QStringLiteral("Fiado");
    ContaReceberRepository(db_, fila_).insert(c);
    return c.id;
  }

  // A company of its own (the certificate's audit names it).
  QString empresa() {
    const QString id = novoId("emp");
    // The random number has at most 13 digits and is filled on the left with "1", so the result is
    // always 14 digits: 42 becomes 11111111111142. A new number at each call keeps companies
    // apart; the check digits are not computed, and the row goes in by plain SQL.
    const QString cnpj = QString::number(QRandomGenerator::global()->bounded(Q_INT64_C(10000000000000)))
                             .rightJustified(14, QLatin1Char('1'));
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    db_->execute(QStringLiteral("INSERT INTO empresa (id, cnpj, razao_social, uf, codigo_uf_ibge, criado_em, "
                                "atualizado_em) VALUES (?, ?, 'Mercado Limites', 'PA', '15', ?, ?)"),
                 {id, cnpj, kDia.toString(Qt::ISODate), kDia.toString(Qt::ISODate)});
    return id;
  }
  // A payment gateway's settings, its secrets as typed.
  static CobrancaIntegracaoModel gateway() {
    // Leaves the id and the company empty on purpose of each caller's use: both are filled in at
    // the moment of saving, so that one set of settings can be saved many times over.
    CobrancaIntegracaoModel g;
    g.provedor = CobrancaProvedor::ASAAS;
    g.ambiente = QStringLiteral("SANDBOX");
    g.clientId = QStringLiteral("cliente-1");
    g.clientSecret = QStringLiteral("segredo-do-cliente");
    g.certificadoPath = QStringLiteral("/certificados/gateway.pem");
    g.webhookToken = QStringLiteral("token-do-webhook");
    g.criadoEm = kDia;
    return g;
  }

  // Builds a new list at each call and writes supporting rows while doing so. Its lambdas refer to
  // this fixture, so the list must not be kept beyond the test.
  QList<Escritor> escritores();

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  // Handed by reference to the repositories that announce their writes. The lambdas of the writers
  // keep that reference, so it has to live as long as the fixture does.
  OutboxDeTeste fila_;
  QString pre_;
  QHash<QString, int> larguras_;
};

// Builds the table of writers, group by group. Supporting rows are made here, before any row count
// is taken, so they never look like something a refused write left behind. Values such as ids are
// captured by copy and stay fixed for the whole list; what must differ from one write to the next
// is made inside each lambda.
QList<Escritor> EscritoresLimitadosTest::escritores() {
  QList<Escritor> e;
  const auto d = db_;
  // A reference to the fixture's member, typed as the interface the repositories take. Lambdas
  // that capture it with &fila end up bound to fila_ itself and not to this local name, so they
  // stay usable after the function returns.
  OutboxPort& fila = fila_;
  const QString prod = produto();
  const QString forn = fornecedor();
  // The first account starts with 5000 centavos because it is the origin of the transfers below,
  // each of 100; the second is only their destination and can start empty.
  const QString contaA = conta(5000);
  const QString contaB = conta(0);

  {  // titles
    ContaReceberModel c;
    c.descricao = QStringLiteral("Parcela");
    c.clienteNome = QStringLiteral("Cliente");
    c.valorCentavos = 1000;
    c.dataEmissao = kDia.addDays(-10);
    c.dataVencimento = kDia;
    c.observacao = QStringLiteral("obs");
    c.documentoNumero = QStringLiteral("D-1");
    // The first writer shows the pattern the others follow: a valid row from the model, the
    // model's round trip, a lambda that rebuilds the model from the altered row and saves it, then
    // the texts, the non-zero amounts, the tables touched and the labels.
    e << Escritor{QStringLiteral("contas_receber.insert"),
                  QStringLiteral("src/repositories/conta_receber_repository.cpp"),
                  QStringLiteral("contas_receber"),
                  c.toMap(),
                  [](const QVariantMap& m) { return ContaReceberModel::fromMap(m).toMap(); },
                  [=, this, &fila](const QVariantMap& m) {
                    ContaReceberModel x = ContaReceberModel::fromMap(m);
                    // Replaces whatever id the row carried. The valid row and each accepted case
                    // are separate inserts, and a second insert under one id would fail for its
                    // key and not for the value under test.
                    x.id = novoId("cr");
                    ContaReceberRepository(d, fila).insert(x);
                    return x.id;
                  },
                  {QStringLiteral("descricao"), QStringLiteral("observacao"), QStringLiteral("documento_numero")},
                  {QStringLiteral("valor_centavos")},
                  {QStringLiteral("contas_receber")},
                  {}};
    // The update needs one title that already exists. All the cases edit this one, and its row as
    // stored becomes the valid row of the writer.
    const QString existente = receber(1000);
    // Remembers the version seen while the list is built, so the lambda can tell a row whose
    // version nobody touched from a case that put something else there.
    const int versaoLida =
        d->firstIntValue(QStringLiteral("SELECT version FROM contas_receber WHERE id = ?"), {existente}).value_or(1);
    e << Escritor{
        QStringLiteral("contas_receber.update"),
        QStringLiteral("src/repositories/conta_receber_repository.cpp"),
        QStringLiteral("contas_receber"),
        ContaReceberModel::fromMap(
            d->rawQuery(QStringLiteral("SELECT * FROM contas_receber WHERE id = ?"), {existente}).value(0))
            .toMap(),
        [](const QVariantMap& m) { return ContaReceberModel::fromMap(m).toMap(); },
        [=, &fila](const QVariantMap& m) {
          // each case a form opened on the title as stored now (unless the case is
          // about the version itself)
          ContaReceberModel c = ContaReceberModel::fromMap(m);
          // If the row still carries the remembered version, the one stored now is used, so an
          // earlier accepted update cannot make this one look stale. A case about the version
          // itself, say -5, differs from the remembered one and goes through untouched, which is
          // what lets its refusal be seen.
          if (c.version == versaoLida)
            c.version = static_cast<int>(
                d->firstIntValue(QStringLiteral("SELECT version FROM contas_receber WHERE id = ?"), {existente})
                    .value_or(1));
          ContaReceberRepository(d, fila).update(c);
          // Gives back the id of the edited title, so the value an accepted case stored is read
          // from that same row.
          return existente;
        },
        {QStringLiteral("descricao")},
        {QStringLiteral("valor_centavos")},
        {QStringLiteral("contas_receber")},
        {}};
    ContaPagarModel p;
    p.descricao = QStringLiteral("Aluguel");
    p.fornecedorNome = QStringLiteral("Imobiliária");
    p.valorCentavos = 1000;
    p.dataEmissao = kDia.addDays(-10);
    p.dataVencimento = kDia;
    p.origemTipo = QStringLiteral("MANUAL");
    e << Escritor{QStringLiteral("contas_pagar.insert"),
                  QStringLiteral("src/repositories/conta_pagar_repository.cpp"),
                  QStringLiteral("contas_pagar"),
                  p.toMap(),
                  [](const QVariantMap& m) { return ContaPagarModel::fromMap(m).toMap(); },
                  [=, this, &fila](const QVariantMap& m) {
                    // Payables follow the same steps as receivables: model rebuilt from the
                    // altered row, a new id, insert, id handed back for the read.
                    ContaPagarModel x = ContaPagarModel::fromMap(m);
                    x.id = novoId("cp");
                    ContaPagarRepository(d, fila).insert(x);
                    return x.id;
                  },
                  {QStringLiteral("descricao"), QStringLiteral("fornecedor_nome")},
                  {QStringLiteral("valor_centavos")},
                  {QStringLiteral("contas_pagar")},
                  {}};
  }
  {  // a settlement: its amount, interest and discount, on a title of R$ 10,00 into account A
    // These are not the keys of a model's map: the lambda below copies each one by hand into the
    // settlement request. A key added here without a line there would never reach the writer.
    const QVariantMap baixa{{QStringLiteral("valor_pago_centavos"), 500},
                            {QStringLiteral("juros_multa_centavos"), 0},
                            {QStringLiteral("desconto_centavos"), 0},
                            {QStringLiteral("observacao"), QStringLiteral("parcial")}};
    // Worth twice the valid payment. After the valid row has paid 500 of the 1000 centavos, the
    // title still has 500 open, so the cases that follow do not meet a title already settled.
    const QString titulo = receber(1000);
    e << Escritor{QStringLiteral("titulo_baixas.receber"),
                  QStringLiteral("src/repositories/titulo_baixa_escrita.cpp"),
                  QStringLiteral("titulo_baixas"),
                  baixa,
                  // a negative interest or discount is taken as none (the settlement's own rule)
                  [](QVariantMap m) {
                    // Repeats the settlement's rule, so that -5 of interest comes out as 0,
                    // differs from the -5 put in, and is dropped as a case. Without this the walk
                    // would wait for a refusal that the settlement does not give.
                    for (const char* c : {"juros_multa_centavos", "desconto_centavos"})
                      if (m.value(QString::fromLatin1(c)).toLongLong() < 0) m.insert(QString::fromLatin1(c), qint64(0));
                    return m;
                  },
                  [=, &fila](const QVariantMap& m) {
                    PedidoBaixaTitulo b;
                    b.tituloId = titulo;
                    b.dataBaixa = kDia;
                    b.formaPagamentoNome = QStringLiteral("PIX");
                    b.localContaId = contaA;
                    b.valorCentavos = m.value(QStringLiteral("valor_pago_centavos")).toLongLong();
                    b.jurosMultaCentavos = m.value(QStringLiteral("juros_multa_centavos")).toLongLong();
                    b.descontoCentavos = m.value(QStringLiteral("desconto_centavos")).toLongLong();
                    b.observacao = m.value(QStringLiteral("observacao")).toString();
                    ContaReceberRepository(d, fila).baixarRecebimento(b);
                    // The settlement's own id is not at hand here, so nothing is read back; the
                    // tables listed as touched, settlements and cash book together, still show
                    // whether a refused one left a row.
                    return QString();
                  },
                  {QStringLiteral("observacao")},
                  {QStringLiteral("valor_pago_centavos")},
                  {QStringLiteral("titulo_baixas"), QStringLiteral("livro_caixa")},
                  {{QStringLiteral("valor_pago_centavos"), QStringLiteral("valor")}}};
  }
  {  // a recurring expense
    const QVariantMap despesa{{QStringLiteral("descricao"), QStringLiteral("Aluguel")},
                              {QStringLiteral("valor_centavos"), 150000},
                              {QStringLiteral("observacao"), QStringLiteral("todo dia 5")}};
    // The description is held to 240 rather than to its column's width: the reference added each
    // month, " (Ref. 12/2026)", has 15 characters, and 240 + 15 = 255. The walk therefore tries
    // 241 and 10000 characters and expects both to be refused.
    e << Escritor{QStringLiteral("despesas_recorrentes.salvar"),
                  QStringLiteral("src/repositories/despesa_recorrente_repository.cpp"),
                  QStringLiteral("despesas_recorrentes"),
                  despesa,
                  kComoVeio,
                  [=, this](const QVariantMap& m) {
                    DespesaRecorrenteModel x;
                    x.id = novoId("desp");
                    x.descricao = m.value(QStringLiteral("descricao")).toString();
                    x.valorCentavos = m.value(QStringLiteral("valor_centavos")).toLongLong();
                    x.observacao = m.value(QStringLiteral("observacao")).toString();
                    // Fixed and not part of the row, so no case varies it; the writer is judged
                    // here on the description, the amount and the note only.
                    x.diaVencimento = 5;
                    DespesaRecorrenteRepository(d).salvar(x);
                    return x.id;
                  },
                  {QStringLiteral("descricao"), QStringLiteral("observacao")},
                  {},
                  {QStringLiteral("despesas_recorrentes")},
                  {},
                  {},
                  // each month's payable takes the description and its reference " (Ref. MM/AAAA)"
                  {{QStringLiteral("descricao"), 240}}};
  }
  {  // the cash book and the accounts
    LivroCaixaModel l;
    l.dataMovimento = kDia;
    l.tipo = QStringLiteral("ENTRADA");
    l.descricao = QStringLiteral("Lançamento");
    l.valorCentavos = 100;
    l.localContaId = contaA;
    e << Escritor{QStringLiteral("livro_caixa.insert"),
                  QStringLiteral("src/repositories/livro_caixa_repository.cpp"),
                  QStringLiteral("livro_caixa"),
                  l.toMap(),
                  peloModelo<LivroCaixaModel>(),
                  [=, &fila](const QVariantMap& m) {
                    LivroCaixaModel x = LivroCaixaModel::fromMap(m);
                    // Clearing the id makes insert choose one, and the id it answers is the row
                    // read back.
                    x.id.reset();
                    return LivroCaixaRepository(d, fila).insert(x);
                  },
                  {QStringLiteral("descricao"), QStringLiteral("documento_numero")},
                  {QStringLiteral("valor_centavos")},
                  {QStringLiteral("livro_caixa"), QStringLiteral("locais_conta")},
                  {{QStringLiteral("valor_centavos"), QStringLiteral("O valor do lançamento")}}};
    // Only the amount and the description are typed in a transfer; the two accounts are fixed by
    // the lambda, so no case can turn into a refusal about the accounts.
    const QVariantMap transferencia{{QStringLiteral("valor_centavos"), 100},
                                    {QStringLiteral("descricao"), QStringLiteral("Transferência")}};
    e << Escritor{QStringLiteral("livro_caixa.transferencia"),
                  QStringLiteral("src/repositories/livro_caixa_repository.cpp"),
                  QStringLiteral("livro_caixa"),
                  transferencia,
                  kComoVeio,
                  [=, &fila](const QVariantMap& m) {
                    LivroCaixaRepository::Transferencia t;
                    t.dataMovimento = kDia;
                    t.origemId = contaA;
                    t.destinoId = contaB;
                    t.descricao = m.value(QStringLiteral("descricao")).toString();
                    t.valorCentavos = m.value(QStringLiteral("valor_centavos")).toLongLong();
                    // realizarTransferencia answers a pair. Its first member is used as an id in
                    // livro_caixa, where the description is then compared with the one given.
                    return LivroCaixaRepository(d, fila).realizarTransferencia(t).first;
                  },
                  {QStringLiteral("descricao")},
                  {QStringLiteral("valor_centavos")},
                  {QStringLiteral("livro_caixa")},
                  {{QStringLiteral("valor_centavos"), QStringLiteral("O valor da transferência")}}};
    LocalContaModel c;
    c.nome = QStringLiteral("Cofre");
    c.tipo = QStringLiteral("CAIXA");
    // The two balances are columns of their own in the row, so each gets its own cases. A stored
    // balance may be negative, so -5 centavos in saldo_atual_centavos is a value to be accepted
    // and read back, unlike the -5 of an ordinary amount.
    c.saldoInicialCentavos = c.saldoAtualCentavos = 100;
    e << Escritor{QStringLiteral("locais_conta.insert"),
                  QStringLiteral("src/repositories/local_conta_repository.cpp"),
                  QStringLiteral("locais_conta"),
                  c.toMap(),
                  peloModelo<LocalContaModel>(),
                  [=, this, &fila](const QVariantMap& m) {
                    LocalContaModel x = LocalContaModel::fromMap(m);
                    x.id = novoId("conta");
                    LocalContaRepository(d, fila).insert(x);
                    return x.id;
                  },
                  {QStringLiteral("nome"), QStringLiteral("descricao")},
                  {},
                  {QStringLiteral("locais_conta")},
                  {{QStringLiteral("saldo_inicial_centavos"), QStringLiteral("saldo inicial")},
                   {QStringLiteral("saldo_atual_centavos"), QStringLiteral("saldo")}}};
  }
  {  // registers
    FornecedorModel f(QStringLiteral("Atacado Sul"), QString());
    f.observacoes = QStringLiteral("entrega às terças");
    e << Escritor{QStringLiteral("fornecedores.insert"),
                  QStringLiteral("src/repositories/fornecedor_repository.cpp"),
                  QStringLiteral("fornecedores"),
                  f.toMap(),
                  peloModelo<FornecedorModel>(),
                  [=, this, &fila](const QVariantMap& m) {
                    FornecedorModel x = FornecedorModel::fromMap(m);
                    // Both identifiers are renewed together, so the supplier is new for the
                    // synchronisation as well as for the table.
                    x.id = novoId("forn");
                    x.syncId = x.id;
                    FornecedorRepository(d, fila).insert(x);
                    return x.id;
                  },
                  {QStringLiteral("razao_social"), QStringLiteral("observacoes")},
                  {},
                  {QStringLiteral("fornecedores")},
                  {}};
    ClienteModel cli;
    cli.nome = QStringLiteral("Dona Rosa");
    cli.limiteCreditoCentavos = 10000;
    e << Escritor{QStringLiteral("clientes.insert"),
                  QStringLiteral("src/repositories/cliente_repository.cpp"),
                  QStringLiteral("clientes"),
                  cli.toMap(),
                  peloModelo<ClienteModel>(),
                  [=, this, &fila](const QVariantMap& m) {
                    ClienteModel x = ClienteModel::fromMap(m);
                    x.id = novoId("cli");
                    ClienteRepository(d, fila).insert(x);
                    return x.id;
                  },
                  {QStringLiteral("nome"), QStringLiteral("observacoes")},
                  {},
                  {QStringLiteral("clientes")},
                  {{QStringLiteral("limite_credito_centavos"), QStringLiteral("limite")},
                   {QStringLiteral("cpf_cnpj"), QStringLiteral("CPF/CNPJ")}}};
    // The code "X" is a marker that the lambda below recognises. Left as it is, it becomes the
    // last twelve characters of the new id; a case that typed something else, such as a text with
    // a NUL in it, keeps that text and only gains four characters at the end, so the odd content
    // still reaches the repository.
    ProdutoModel p(QStringLiteral("X"), QStringLiteral("Café 500 g"), 700, 1200, QString());
    p.unidade = QStringLiteral("UN");
    e << Escritor{QStringLiteral("produtos.insert"),
                  QStringLiteral("src/repositories/produto_repository.cpp"),
                  QStringLiteral("produtos"),
                  p.toMap(),
                  peloModelo<ProdutoModel>(),
                  [=, this, &fila](const QVariantMap& m) {
                    ProdutoModel x = ProdutoModel::fromMap(m);
                    x.id = novoId("prod");
                    // a code of its own each time, carrying what the case typed into it
                    x.codigoInterno =
                        x.codigoInterno == QLatin1String("X") ? x.id.right(12) : x.codigoInterno + x.id.right(4);
                    return ProdutoRepository(d, fila).insert(x);
                  },
                  {QStringLiteral("descricao")},
                  {},
                  {QStringLiteral("produtos")},
                  {}};
    TransportadoraModel t;
    t.razaoSocial = QStringLiteral("Rápido Oeste");
    t.observacao = QStringLiteral("coleta 8h");
    e << Escritor{QStringLiteral("transportadoras.salvar"),
                  QStringLiteral("src/repositories/transportadora_repository.cpp"),
                  QStringLiteral("transportadoras"),
                  t.toMap(),
                  peloModelo<TransportadoraModel>(),
                  [=, &fila](const QVariantMap& m) {
                    TransportadoraModel x = TransportadoraModel::fromMap(m);
                    // An empty id asks salvar for a new record; the id it gave comes back in the
                    // saved model. The registers written through salvar with an emptied id,
                    // vehicles, routes, trips and drivers, work the same way.
                    x.id.clear();
                    return TransportadoraRepository({d, &fila, nullptr}).salvar(x).id;
                  },
                  {QStringLiteral("razao_social"), QStringLiteral("observacao")},
                  {},
                  {QStringLiteral("transportadoras")},
                  {}};
  }
  {  // registers whose bounds are their texts: categories, the plan of accounts, stores, users,
     // vehicles and drivers
    CategoriaModel c(QStringLiteral("Bebidas"));
    e << Escritor{QStringLiteral("categorias.insert"),
                  QStringLiteral("src/repositories/categoria_repository.cpp"),
                  QStringLiteral("categorias"),
                  c.toMap(),
                  peloModelo<CategoriaModel>(),
                  [=, this, &fila](const QVariantMap& m) {
                    CategoriaModel x = CategoriaModel::fromMap(m);
                    // One new value serves as id and as synchronisation id, since each write of
                    // this walk is meant to be a new category.
                    x.id = x.syncId = novoId("cat");
                    CategoriaRepository(d, fila).insert(x);
                    return x.id;
                  },
                  {QStringLiteral("nome")},
                  {},
                  {QStringLiteral("categorias")},
                  {}};
    PlanoContaModel pc;
    pc.nome = QStringLiteral("Aluguel");
    e << Escritor{QStringLiteral("plano_contas.insert"),
                  QStringLiteral("src/repositories/plano_conta_repository.cpp"),
                  QStringLiteral("plano_contas"),
                  pc.toMap(),
                  peloModelo<PlanoContaModel>(),
                  [=, this, &fila](const QVariantMap& m) {
                    PlanoContaModel x = PlanoContaModel::fromMap(m);
                    x.id = novoId("pc");
                    PlanoContaRepository(d, fila).insert(x);
                    return x.id;
                  },
                  {QStringLiteral("nome")},
                  {},
                  {QStringLiteral("plano_contas")},
                  {}};
    FilialModel f;
    f.empresaId = pre_ + QStringLiteral("emp");
    f.nome = QStringLiteral("Loja Centro");
    // Warehouses are counted along with stores, so a refused store that had already left a
    // warehouse behind would be noticed.
    e << Escritor{QStringLiteral("filiais.insert"),
                  QStringLiteral("src/repositories/filial_repository.cpp"),
                  QStringLiteral("filiais"),
                  f.toMap(),
                  peloModelo<FilialModel>(),
                  [=, this](const QVariantMap& m) {
                    FilialModel x = FilialModel::fromMap(m);
                    x.id = novoId("fil");
                    FilialRepository(d).insert(x);
                    return x.id;
                  },
                  {QStringLiteral("nome")},
                  {},
                  {QStringLiteral("filiais"), QStringLiteral("armazens")},
                  {}};
    // The login and the e-mail are markers, like the product's code: left alone they are replaced
    // by values made from the new id, changed by a case they go through as typed. Accepted writes
    // can then follow one another without two users sharing a login.
    UsuarioModel u(QString(), QStringLiteral("Olga Operadora"), QStringLiteral("olga"), QString(),
                   QStringLiteral("Operador"), false);
    u.email = QStringLiteral("olga@exemplo.com.br");
    e << Escritor{QStringLiteral("usuarios.insert"),
                  QStringLiteral("src/repositories/usuario_repository.cpp"),
                  QStringLiteral("usuarios"),
                  u.toMap(),
                  peloModelo<UsuarioModel>(),
                  [=, this, &fila](const QVariantMap& m) {
                    UsuarioModel x = UsuarioModel::fromMap(m);
                    x.id = novoId("usr");
                    // each its own login and e-mail, unless the case is about them
                    if (x.login == QLatin1String("olga")) x.login = x.id;
                    // The address is built from the id, so it is as unique as the id is. A case
                    // that put a 10000-character text here no longer equals the marker and is
                    // passed on unchanged.
                    if (x.email == QLatin1String("olga@exemplo.com.br"))
                      x.email = x.id + QStringLiteral("@exemplo.com");
                    UsuarioRepository(d, &fila).insert(x);
                    return x.id;
                  },
                  {QStringLiteral("nome"), QStringLiteral("login"), QStringLiteral("email")},
                  {},
                  {QStringLiteral("usuarios")},
                  {}};
    VeiculoModel v;
    v.placa = QStringLiteral("ABC1D23");
    v.observacao = QStringLiteral("baú refrigerado");
    e << Escritor{QStringLiteral("veiculos.salvar"),
                  QStringLiteral("src/repositories/veiculo_repository.cpp"),
                  QStringLiteral("veiculos"),
                  v.toMap(),
                  peloModelo<VeiculoModel>(),
                  [=, &fila](const QVariantMap& m) {
                    VeiculoModel x = VeiculoModel::fromMap(m);
                    x.id.clear();
                    return VeiculoRepository({d, &fila, nullptr}).salvar(x).id;
                  },
                  {QStringLiteral("placa"), QStringLiteral("observacao")},
                  {},
                  {QStringLiteral("veiculos")},
                  {}};
    RotaModel rota;
    rota.descricao = QStringLiteral("Belém a Castanhal");
    rota.origemMunicipioNome = QStringLiteral("Belém");
    rota.origemUf = rota.destinoUf = QStringLiteral("PA");
    rota.destinoMunicipioNome = QStringLiteral("Castanhal");
    // A distance with decimals, so the column is also tried as NaN, as both infinities and as
    // 100000.0, one past the 99999 that a measure may reach.
    rota.distanciaKm = 68.5;
    e << Escritor{QStringLiteral("rotas.salvar"),
                  QStringLiteral("src/repositories/rota_repository.cpp"),
                  QStringLiteral("rotas"),
                  rota.toMap(),
                  [](const QVariantMap& m) { return RotaModel::fromMap(m).toMap(); },
                  [=, &fila](const QVariantMap& m) {
                    RotaModel x = RotaModel::fromMap(m);
                    x.id.clear();
                    return RotaRepository({d, &fila, nullptr}).salvar(x).id;
                  },
                  {QStringLiteral("descricao")},
                  {},
                  {QStringLiteral("rotas")},
                  {}};
    ViagemModel viagem;
    viagem.municipioCarregamentoId = 1501402;
    viagem.municipioCarregamentoNome = QStringLiteral("Belém");
    viagem.municipioCarregamentoUf = viagem.municipioDestinoPrincipalUf = QStringLiteral("PA");
    viagem.municipioDestinoPrincipalId = 1502400;
    viagem.municipioDestinoPrincipalNome = QStringLiteral("Castanhal");
    viagem.pesoTotalCargaKg = 1250.5;
    viagem.valorTotalCargaCentavos = 4500000;
    viagem.observacao = QStringLiteral("carga seca");
    QVariantMap linhaViagem = viagem.toMap();
    linhaViagem.remove(QStringLiteral("numero"));  // a new trip takes the company's next number
    // The numbering table is counted as well as the trips: a refused trip must not leave a new
    // numbering row for the company.
    e << Escritor{QStringLiteral("viagens.salvar"),
                  QStringLiteral("src/repositories/viagem_repository.cpp"),
                  QStringLiteral("viagens"),
                  linhaViagem,
                  [](const QVariantMap& m) { return ViagemModel::fromMap(m).toMap(); },
                  [=, &fila](const QVariantMap& m) {
                    ViagemModel x = ViagemModel::fromMap(m);
                    x.id.clear();
                    return ViagemRepository({d, &fila, nullptr}).salvar(x).id;
                  },
                  {QStringLiteral("municipio_carregamento_nome"), QStringLiteral("municipio_destino_nome"),
                   QStringLiteral("observacao")},
                  {},
                  {QStringLiteral("viagens"), QStringLiteral("viagens_numeracao")},
                  {}};
    // the company's own row, written back as it is: a test's company is the one the others read
    const QString primeira = QStringLiteral("SELECT * FROM empresa ORDER BY criado_em LIMIT 1");
    // On a database that has no company yet, one is inserted so that the query below finds a row.
    // Where there is one already, it is used as it stands and no second company is added.
    if (d->rawQuery(primeira).isEmpty()) empresa();
    const DbRows principal = d->rawQuery(primeira);
    if (!principal.isEmpty())
      e << Escritor{QStringLiteral("empresa.salvar"),
                    QStringLiteral("src/repositories/empresa_repository.cpp"),
                    QStringLiteral("empresa"),
                    EmpresaModel::fromMap(principal.first()).toMap(),
                    peloModelo<EmpresaModel>(),
                    [=](const QVariantMap& m) {
                      // Keeps the id of the row read above, so this writes over that company and
                      // does not add one. Each call writes the whole row again, so a text accepted
                      // in one case is replaced by the next call.
                      const EmpresaModel x = EmpresaModel::fromMap(m);
                      EmpresaRepository(d).salvar(x);
                      return x.id;
                    },
                    {QStringLiteral("complemento"), QStringLiteral("razao_social"), QStringLiteral("nome_fantasia"),
                     QStringLiteral("logradouro"), QStringLiteral("bairro"), QStringLiteral("email")},
                    {},
                    {QStringLiteral("empresa")},
                    {}};
    // the same row rebuilt from the company's settings, as the settings screen saves them
    if (!principal.isEmpty()) {
      const DbRow& atual = principal.first();
      QVariantMap configs;
      for (const char* c : {"razao_social", "nome_fantasia", "logradouro", "bairro", "complemento", "email"}) {
        const QString v = atual.value(QString::fromLatin1(c)).toString();
        // A field the company left empty is given "Mercado Limites", so the valid settings carry
        // some text in each of the six. The widths are tried on those same six names further down.
        configs.insert(QString::fromLatin1(c), v.isEmpty() ? QStringLiteral("Mercado Limites") : v);
      }
      configs.insert(QStringLiteral("uf"), atual.value(QStringLiteral("uf")).toString());
      e << Escritor{
          QStringLiteral("empresa.sincronizarDeConfiguracoes"),
          QStringLiteral("src/repositories/empresa_repository.cpp"),
          QStringLiteral("empresa"),
          configs,
          kComoVeio,
          [=](const QVariantMap& m) { return EmpresaRepository(d).sincronizarDeConfiguracoes(m, d.get()).id; },
          {QStringLiteral("complemento"), QStringLiteral("razao_social"), QStringLiteral("nome_fantasia"),
           QStringLiteral("logradouro"), QStringLiteral("bairro"), QStringLiteral("email")},
          {},
          {QStringLiteral("empresa"), QStringLiteral("filiais")},
          {}};
    }
    {  // warehouses, created and edited
      // A store for the warehouses to belong to, with an id of its own. It is saved once, while
      // the list is being built, and both warehouse writers point at it.
      FilialModel loja;
      loja.id = novoId("fil-arm");
      loja.empresaId = pre_ + QStringLiteral("emp");
      loja.nome = QStringLiteral("Loja do Depósito");
      {
        // the store and its warehouse are the walk's preparation, not one of its writes
        const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
        FilialRepository(d).insert(loja);
      }
      ArmazemModel a;
      a.empresaId = loja.empresaId;
      a.filialId = loja.id;
      a.codigo = QStringLiteral("DEP1");
      a.nome = QStringLiteral("Depósito dos fundos");
      a.descricao = QStringLiteral("perto da doca");
      e << Escritor{QStringLiteral("armazens.criar"),
                    QStringLiteral("src/repositories/armazem_repository.cpp"),
                    QStringLiteral("armazens"),
                    a.toMap(),
                    peloModelo<ArmazemModel>(),
                    [=, this, &fila](const QVariantMap& m) {
                      ArmazemModel x = ArmazemModel::fromMap(m);
                      // Only the id is renewed for each warehouse; the store and the company stay
                      // those of the preparation above.
                      x.id = novoId("arm");
                      return ArmazemRepository(d, fila).criar(x).id;
                    },
                    {QStringLiteral("nome"), QStringLiteral("descricao")},
                    {},
                    {QStringLiteral("armazens")},
                    {},
                    {QStringLiteral("atualizado_em")}};
      QString existente;
      {
        // so is the warehouse the edit opens
        const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
        // The model has no id yet at this point, so the id of the warehouse to be edited is taken
        // from what criar answers. It is assigned inside the block and declared outside because
        // the scope opened there must end before the writer is listed.
        existente = ArmazemRepository(d, fila).criar(a).id;
      }
      e << Escritor{QStringLiteral("armazens.atualizar"),
                    QStringLiteral("src/repositories/armazem_repository.cpp"),
                    QStringLiteral("armazens"),
                    a.toMap(),
                    peloModelo<ArmazemModel>(),
                    [=, &fila](const QVariantMap& m) {
                      // each case a form opened on the warehouse as stored now
                      const ArmazemModel lido = ArmazemModel::fromMap(
                          d->rawQuery(QStringLiteral("SELECT * FROM armazens WHERE id = ?"), {existente}).value(0));
                      ArmazemModel x = ArmazemModel::fromMap(m);
                      x.id = existente;
                      // Whatever stamp the row carried is replaced with the stored one, so an
                      // earlier accepted edit does not make this form look out of date. That is
                      // also why atualizado_em is among the columns not compared after a write.
                      x.atualizadoEm = lido.atualizadoEm;
                      ArmazemRepository(d, fila).atualizar(x);
                      return existente;
                    },
                    {QStringLiteral("nome"), QStringLiteral("descricao")},
                    {},
                    {QStringLiteral("armazens")},
                    {},
                    {QStringLiteral("atualizado_em")}};
    }
    CargoModel r;
    r.nome = QStringLiteral("Conferente");
    r.descricao = QStringLiteral("confere as entregas");
    e << Escritor{QStringLiteral("roles.save"),
                  QStringLiteral("src/repositories/cargo_repository.cpp"),
                  QStringLiteral("roles"),
                  r.toMap(),
                  peloModelo<CargoModel>(),
                  [=, this, &fila](const QVariantMap& m) {
                    CargoModel x = CargoModel::fromMap(m);
                    x.id = novoId("role");
                    return CargoRepository(d, &fila).save(x, QSet<QString>{});
                  },
                  {QStringLiteral("nome")},
                  {},
                  {QStringLiteral("roles")},
                  {}};
    EmpresaFiscalConfigModel fc;
    fc.impressoraDanfeNfe = QStringLiteral("Térmica do balcão");
    e << Escritor{QStringLiteral("empresa_fiscal_config.salvar"),
                  QStringLiteral("src/repositories/fiscal_config_repository.cpp"),
                  QStringLiteral("empresa_fiscal_config"),
                  fc.toMap(),
                  peloModelo<EmpresaFiscalConfigModel>(),
                  [=, this](const QVariantMap& m) {
                    EmpresaFiscalConfigModel x = EmpresaFiscalConfigModel::fromMap(m);
                    x.id = novoId("fc");
                    // Each configuration gets a company id of its own, so the cases do not compete
                    // for one company's settings.
                    x.empresaId = novoId("emp");
                    FiscalConfigRepository(d).salvar(x);
                    return x.id;
                  },
                  {QStringLiteral("impressora_danfe_nfe"), QStringLiteral("natureza_operacao_padrao_nfe")},
                  {},
                  {QStringLiteral("empresa_fiscal_config")},
                  {}};
    // the path before the secrets: 200 emoji are tried on the first text wide enough, and a
    // sealed secret holds fewer
    e << Escritor{QStringLiteral("cobranca_integracoes.save"),
                  QStringLiteral("src/repositories/cobranca_integracao_repository.cpp"),
                  QStringLiteral("cobranca_integracoes"),
                  gateway().toMap(),
                  peloModelo<CobrancaIntegracaoModel>(),
                  [=, this](const QVariantMap& m) {
                    CobrancaIntegracaoModel x = CobrancaIntegracaoModel::fromMap(m);
                    x.id = novoId("gw");
                    // A new company at each save keeps the pairs of company and provider apart:
                    // each case adds its own settings instead of meeting the ones saved by the
                    // case before.
                    x.empresaId = novoId("emp");
                    CobrancaIntegracaoRepository(d).save(x);
                    return x.id;
                  },
                  {QStringLiteral("certificado_path"), QStringLiteral("ambiente"), QStringLiteral("client_secret"),
                   QStringLiteral("webhook_token")},
                  {},
                  {QStringLiteral("cobranca_integracoes")},
                  {}};
    EmpresaCertificadoDigitalModel cert;
    cert.nomeArquivo = QStringLiteral("loja.pfx");
    cert.certificadoBlob = QByteArray("\x30\x01", 2);
    cert.certificadoHash = QString(64, QLatin1Char('a'));
    cert.titular = QStringLiteral("MERCADO LIMITES");
    cert.dataValidade = kDia.addDays(300);
    cert.status = QStringLiteral("VALIDO");
    cert.criadoEm = cert.atualizadoEm = kDia;
    e << Escritor{QStringLiteral("empresa_certificado_digital.salvar"),
                  QStringLiteral("src/services/fiscal/fiscal_config_service_empresa.cpp"),
                  QStringLiteral("empresa_certificado_digital"),
                  cert.toMap(),
                  peloModelo<EmpresaCertificadoDigitalModel>(),
                  [=, this](const QVariantMap& m) {
                    EmpresaCertificadoDigitalModel x = EmpresaCertificadoDigitalModel::fromMap(m);
                    x.id = novoId("cert");
                    // Adds a company row even when the certificate is then refused. The company
                    // table is deliberately absent from the tables touched by this writer, so that
                    // row does not count as something the refusal left behind.
                    x.empresaId = empresa();
                    FiscalConfigService::instance().salvarCertificadoDigital(x, d.get());
                    return x.id;
                  },
                  {QStringLiteral("nome_arquivo"), QStringLiteral("tipo_certificado"),
                   QStringLiteral("certificado_hash"), QStringLiteral("status"), QStringLiteral("titular")},
                  {},
                  {QStringLiteral("empresa_certificado_digital")},
                  {}};
    MotoristaModel mo;
    mo.nome = QStringLiteral("João Condutor");
    mo.cpf = QStringLiteral("52998224725");
    e << Escritor{QStringLiteral("motoristas.salvar"),
                  QStringLiteral("src/repositories/motorista_repository.cpp"),
                  QStringLiteral("motoristas"),
                  mo.toMap(),
                  peloModelo<MotoristaModel>(),
                  [=, &fila](const QVariantMap& m) {
                    MotoristaModel x = MotoristaModel::fromMap(m);
                    x.id.clear();
                    return MotoristaRepository({d, &fila, nullptr}).salvar(x).id;
                  },
                  {QStringLiteral("nome"), QStringLiteral("observacao")},
                  {},
                  {QStringLiteral("motoristas")},
                  {}};
  }
  {  // services and their orders
    ServicoModel s;
    s.empresaId = pre_ + QStringLiteral("emp");
    s.codigoInterno = pre_ + QStringLiteral("SRV");
    s.descricao = QStringLiteral("Manutenção");
    s.valorPadraoCentavos = 5000;
    s.aliquotaIss = 5;
    e << Escritor{QStringLiteral("servicos.salvar"),
                  QStringLiteral("src/repositories/servico_repository.cpp"),
                  QStringLiteral("servicos"),
                  s.toMap(),
                  peloModelo<ServicoModel>(),
                  [=, this, &fila](const QVariantMap& m) {
                    ServicoModel x = ServicoModel::fromMap(m);
                    x.id = novoId("srv");
                    // a code of its own each time, carrying a NUL the case typed into it
                    x.codigoInterno = x.codigoInterno.contains(QChar(u'\0')) ? x.codigoInterno + x.id : x.id;
                    ServicoRepository({d, &fila}).salvar(x);
                    return x.id;
                  },
                  {QStringLiteral("descricao")},
                  {},
                  {QStringLiteral("servicos")},
                  {{QStringLiteral("valor_padrao_centavos"), QStringLiteral("valor")}}};
    OrdemServicoModel o;
    o.empresaId = pre_ + QStringLiteral("emp");
    o.clienteNome = QStringLiteral("Padaria Alfa");
    o.observacoes = QStringLiteral("urgente");
    o.valorTotalCentavos = o.valorLiquidoCentavos = 5000;
    e << Escritor{QStringLiteral("ordens_servico.salvar"),
                  QStringLiteral("src/repositories/ordem_servico_repository.cpp"),
                  QStringLiteral("ordens_servico"),
                  o.toMap(),
                  peloModelo<OrdemServicoModel>(),
                  [=, this, &fila](const QVariantMap& m) {
                    // The empty second argument gives the order no lines, so a refusal here can
                    // only come from the order's own columns. The lines are driven by the next
                    // writer but one preparation.
                    OrdemServicoModel x = OrdemServicoModel::fromMap(m, {});
                    x.id = novoId("os");
                    OrdemServicoRepository({d, &fila}).salvar(x);
                    return x.id;
                  },
                  {QStringLiteral("observacoes")},
                  {},
                  {QStringLiteral("ordens_servico")},
                  {{QStringLiteral("valor_total_centavos"), QStringLiteral("valor")},
                   {QStringLiteral("valor_liquido_centavos"), QStringLiteral("valor")},
                   {QStringLiteral("valor_desconto_centavos"), QStringLiteral("valor")}}};
    // A copy of the valid service with its own id and code, saved once so that the order's line
    // below has a service to refer to.
    ServicoModel servico = s;
    servico.id = novoId("srv");
    servico.codigoInterno = servico.id;
    {
      // the order's service is the walk's preparation, not one of its writes
      const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
      ServicoRepository({d, &fila}).salvar(servico);
    }
    OrdemServicoItemModel item;
    item.servicoId = servico.id;
    item.descricao = QStringLiteral("Troca de peça");
    item.quantidade = 1;
    item.valorUnitarioCentavos = item.valorTotalCentavos = 5000;
    // Holds only what is typed in a line. The discount is written as qint64(0) to give it the same
    // integer type as the other amounts, since the type of the valid value decides which cases are
    // made.
    const QVariantMap linhaItem{{QStringLiteral("descricao"), item.descricao},
                                {QStringLiteral("quantidade"), item.quantidade},
                                {QStringLiteral("valor_unitario_centavos"), item.valorUnitarioCentavos},
                                {QStringLiteral("valor_desconto_centavos"), qint64(0)},
                                {QStringLiteral("valor_total_centavos"), item.valorTotalCentavos}};
    e << Escritor{QStringLiteral("ordem_servico_itens.salvar"),
                  QStringLiteral("src/repositories/ordem_servico_repository.cpp"),
                  QStringLiteral("ordem_servico_itens"),
                  linhaItem,
                  kComoVeio,
                  [=, this, &fila](const QVariantMap& m) {
                    // Each case saves a whole new order that contains one line, the altered one.
                    // Orders and lines are both counted, so a bad line that let its order through
                    // would show as one order too many. The empty answer means the line is not
                    // read back.
                    OrdemServicoModel x = o;
                    x.id = novoId("os");
                    OrdemServicoItemModel i = item;
                    i.id = novoId("osi");
                    i.descricao = m.value(QStringLiteral("descricao")).toString();
                    i.quantidade = m.value(QStringLiteral("quantidade")).toDouble();
                    i.valorUnitarioCentavos = m.value(QStringLiteral("valor_unitario_centavos")).toLongLong();
                    i.valorDescontoCentavos = m.value(QStringLiteral("valor_desconto_centavos")).toLongLong();
                    i.valorTotalCentavos = m.value(QStringLiteral("valor_total_centavos")).toLongLong();
                    x.itens = {i};
                    OrdemServicoRepository({d, &fila}).salvar(x);
                    return QString();
                  },
                  {QStringLiteral("descricao")},
                  {},
                  {QStringLiteral("ordens_servico"), QStringLiteral("ordem_servico_itens")},
                  {{QStringLiteral("valor_unitario_centavos"), QStringLiteral("valor")},
                   {QStringLiteral("valor_desconto_centavos"), QStringLiteral("valor")},
                   {QStringLiteral("valor_total_centavos"), QStringLiteral("valor")}}};
  }
  {  // a product's supplier link and packaging, payment methods, promotions
    // Ties the product and the supplier made at the start of the list, so this writer depends on
    // no row created by the writers before it.
    ProdutoFornecedorModel v;
    v.produtoId = prod;
    v.fornecedorId = forn;
    v.codigoNoFornecedor = QStringLiteral("F-1");
    v.precoCustoCentavos = 700;
    v.multiploEmbalagem = 12;
    v.quantidadeMinimaCompra = 1;
    e << Escritor{QStringLiteral("produto_fornecedor.salvar"),
                  QStringLiteral("src/repositories/produto_fornecedor_repository.cpp"),
                  QStringLiteral("produto_fornecedor"),
                  v.toMap(),
                  peloModelo<ProdutoFornecedorModel>(),
                  [=, this, &fila](const QVariantMap& m) {
                    ProdutoFornecedorModel x = ProdutoFornecedorModel::fromMap(m);
                    x.id = novoId("pf");
                    ProdutoFornecedorRepository(d, fila).salvar(x);
                    return x.id;
                  },
                  {QStringLiteral("codigo_no_fornecedor")},
                  {},
                  {QStringLiteral("produto_fornecedor")},
                  {}};
    ProdutoEmbalagemModel emb;
    emb.produtoId = prod;
    emb.codigoBarras = QStringLiteral("7891000100103");
    emb.descricaoEmbalagem = QStringLiteral("Caixa com 12");
    // Twelve units at 12000 centavos, which is 1000 for each unit, the price the product itself
    // was given.
    emb.fatorConversao = 12;
    emb.precoVendaCentavos = 12000;
    e << Escritor{QStringLiteral("produto_embalagens.insert"),
                  QStringLiteral("src/repositories/produto_embalagem_repository.cpp"),
                  QStringLiteral("produto_embalagens"),
                  emb.toMap(),
                  peloModelo<ProdutoEmbalagemModel>(),
                  [=, this, &fila](const QVariantMap& m) {
                    ProdutoEmbalagemModel x = ProdutoEmbalagemModel::fromMap(m);
                    x.id = novoId("emb");
                    ProdutoEmbalagemRepository(d).insert(x, fila);
                    return x.id;
                  },
                  {QStringLiteral("descricao_embalagem")},
                  {},
                  {QStringLiteral("produto_embalagens")},
                  {}};
    FormaPagamentoModel fp;
    fp.nome = pre_ + QStringLiteral("Cartão Loja");
    fp.tipo = QStringLiteral("CARTAO_CREDITO");
    fp.taxaPercentual = 2.5;
    e << Escritor{QStringLiteral("formas_pagamento.insert"),
                  QStringLiteral("src/repositories/forma_pagamento_repository.cpp"),
                  QStringLiteral("formas_pagamento"),
                  fp.toMap(),
                  peloModelo<FormaPagamentoModel>(),
                  [=, this, &fila](const QVariantMap& m) {
                    FormaPagamentoModel x = FormaPagamentoModel::fromMap(m);
                    x.id = novoId("fp");
                    // The id is added to the name to keep the names apart. The stored name
                    // therefore differs from the one given, which is why this writer lists no
                    // typed text to be read back.
                    x.nome = x.nome + x.id;
                    FormaPagamentoRepository(d, fila).insert(x);
                    return x.id;
                  },
                  {},
                  {},
                  {QStringLiteral("formas_pagamento")},
                  {}};
    PromocaoItemModel pi;
    pi.produtoId = prod;
    pi.precoVendaCentavos = 1000;
    pi.precoPromocionalCentavos = 800;
    pi.quantidadeMinima = 1;
    e << Escritor{QStringLiteral("promocao_itens.salvar"),
                  QStringLiteral("src/repositories/promocao_repository.cpp"),
                  QStringLiteral("promocao_itens"),
                  pi.toMap(),
                  peloModelo<PromocaoItemModel>(),
                  [=, this, &fila](const QVariantMap& m) {
                    // Each case brings its own promotion, valid for the seven days from kDia, with
                    // the altered item as its only one. Promotions and items are counted together:
                    // refusing the item must also leave no promotion without items.
                    PromocaoModel pr;
                    pr.id = novoId("promo");
                    pr.uuid = pr.id;
                    pr.nome = QStringLiteral("Semana do café");
                    pr.dataInicio = kDia;
                    pr.dataFim = kDia.addDays(7);
                    PromocaoItemModel x = PromocaoItemModel::fromMap(m);
                    x.id = novoId("pi");
                    x.promocaoId = pr.id;
                    PromocaoRepository(d, fila).salvar(pr, {}, {x}, QStringLiteral("Lia"));
                    return x.id;
                  },
                  {},
                  {},
                  {QStringLiteral("promocoes"), QStringLiteral("promocao_itens")},
                  {}};
  }
  {  // purchasing settings and a suggestion's line, a purchase order's line
    // Starts from the settings the repository answers now, so the valid row is one the program
    // itself uses. Saving writes the settings back and answers no id, so accepted values are not
    // read again.
    CompraConfiguracaoModel cc = CompraConfiguracaoRepository(d, fila).getConfiguracao();
    e << Escritor{QStringLiteral("compra_configuracoes.salvar"),
                  QStringLiteral("src/repositories/compra_configuracao_repository.cpp"),
                  QStringLiteral("compra_configuracoes"),
                  cc.toMap(),
                  peloModelo<CompraConfiguracaoModel>(),
                  [=, &fila](const QVariantMap& m) {
                    CompraConfiguracaoRepository(d, fila).salvarConfiguracao(CompraConfiguracaoModel::fromMap(m));
                    return QString();
                  },
                  {},
                  {},
                  {QStringLiteral("compra_configuracoes")},
                  {}};
    // A suggestion with one line is saved here once, 10 units at 700 centavos making 7000. The
    // cases then edit that same line again and again, and no new suggestion is made for them.
    SugestaoCompraModel sg;
    sg.id = novoId("sug");
    SugestaoCompraItemModel si;
    si.id = novoId("sugi");
    si.sugestaoId = sg.id;
    si.produtoId = prod;
    si.quantidadeSugerida = 10;
    si.quantidadeAprovada = 10;
    si.custoUnitarioCentavos = 700;
    si.custoTotalCentavos = 7000;
    SugestaoCompraRepository(d, fila).salvarSugestao(sg, {si});
    QVariantMap digitado;
    // Takes three columns out of the model's map, keeping the type each has there. Only these are
    // varied, being the ones atualizarItem is tried with; the rest of the line stays as saved.
    for (const char* c : {"quantidade_aprovada", "custo_unitario_centavos", "custo_total_centavos"})
      digitado.insert(QString::fromLatin1(c), si.toMap().value(QString::fromLatin1(c)));
    e << Escritor{QStringLiteral("sugestao_compra_itens.atualizarItem"),
                  QStringLiteral("src/repositories/sugestao_compra_repository.cpp"),
                  QStringLiteral("sugestao_compra_itens"),
                  digitado,
                  [=](const QVariantMap& m) {
                    // The case holds three columns, but the model is read from a full row, so the
                    // altered ones are laid over the saved line first. The lambda that writes does
                    // the same, and the two must stay alike for the walk to judge the value the
                    // writer really gets.
                    QVariantMap l = si.toMap();
                    for (auto it = m.cbegin(); it != m.cend(); ++it) l.insert(it.key(), it.value());
                    return SugestaoCompraItemModel::fromMap(l).toMap();
                  },
                  [=, &fila](const QVariantMap& m) {
                    QVariantMap l = si.toMap();
                    for (auto it = m.cbegin(); it != m.cend(); ++it) l.insert(it.key(), it.value());
                    SugestaoCompraRepository(d, fila).atualizarItem(SugestaoCompraItemModel::fromMap(l));
                    return QString();
                  },
                  {},
                  {},
                  {QStringLiteral("sugestao_compra_itens")},
                  {}};
    PedidoCompraItemModel pl;
    pl.produtoId = prod;
    pl.codigoProduto = prod.right(12);
    pl.descricaoProduto = QStringLiteral("Produto");
    pl.quantidadePedida = 10;
    pl.precoCustoUnitarioCentavos = 100;
    // Ten units at 100 centavos, so the total of the line agrees with its parts in the valid row.
    // A case changes one of the three and leaves the others as they are.
    pl.totalItemCentavos = 1000;
    e << Escritor{QStringLiteral("pedido_compra_itens.salvarPedido"),
                  QStringLiteral("src/repositories/pedido_compra_repository.cpp"),
                  QStringLiteral("pedido_compra_itens"),
                  pl.toMap(),
                  peloModelo<PedidoCompraItemModel>(),
                  [=, this, &fila](const QVariantMap& m) {
                    // A new order for each case, with its number made by novoId. The order and its
                    // line are saved in one call, and both tables are counted, so a refused line
                    // must not leave its order behind.
                    PedidoCompraModel p;
                    p.numeroPedido = novoId("PC");
                    p.fornecedorId = forn;
                    p.fornecedorNome = QStringLiteral("Distribuidora");
                    p.status = StatusPedidoCompra::kEnviado;
                    PedidoCompraItemModel x = PedidoCompraItemModel::fromMap(m);
                    x.id = novoId("pci");
                    PedidoCompraRepository(d, fila).salvarPedido(p, {x});
                    return x.id;
                  },
                  {QStringLiteral("descricao_produto")},
                  {QStringLiteral("quantidade_pedida")},
                  {QStringLiteral("pedidos_compra"), QStringLiteral("pedido_compra_itens")},
                  {}};
  }
  {  // the drawer: opening, a withdrawal and a supply, the closing count
    // sessions of a store of its own: a session another test left open elsewhere is not this one's
    const QString loja = pre_ + QStringLiteral("filial");
    CaixaRepository caixas(d, fila);
    // Opened with 100000 centavos, so the withdrawals of 100 below have money to come from. The
    // session is opened once, and the two movement writers keep its id by copy.
    const QString sessao = caixas
                               .abrirCaixa(100000, std::nullopt, loja, std::nullopt, QStringLiteral("u-lim"),
                                           pre_ + QStringLiteral("terminal"))
                               .id;
    const QVariantMap mov{{QStringLiteral("valor_centavos"), 100},
                          {QStringLiteral("descricao"), QStringLiteral("Sangria")},
                          {QStringLiteral("motivo"), QStringLiteral("cofre")}};
    // Both kinds of movement go through addMovimentacao with the same fields. The lambda copies
    // `tipo`, so each of the two writers keeps its own kind after the loop has ended.
    for (const TipoMovimentacaoCaixa tipo : {TipoMovimentacaoCaixa::SANGRIA, TipoMovimentacaoCaixa::SUPRIMENTO})
      e << Escritor{tipo == TipoMovimentacaoCaixa::SANGRIA ? QStringLiteral("movimentacoes_caixa.sangria")
                                                           : QStringLiteral("movimentacoes_caixa.suprimento"),
                    QStringLiteral("src/repositories/caixa_repository.cpp"),
                    QStringLiteral("movimentacoes_caixa"),
                    mov,
                    kComoVeio,
                    [=, this, &fila](const QVariantMap& m) {
                      MovimentacaoCaixaModel x;
                      x.id = novoId("mov");
                      x.caixaId = sessao;
                      x.tipo = tipo;
                      x.valorCentavos = m.value(QStringLiteral("valor_centavos")).toLongLong();
                      x.descricao = m.value(QStringLiteral("descricao")).toString();
                      x.motivo = m.value(QStringLiteral("motivo")).toString();
                      x.dataHora = kDia;
                      CaixaRepository(d, fila).addMovimentacao(x);
                      return x.id;
                    },
                    {QStringLiteral("descricao"), QStringLiteral("motivo")},
                    {QStringLiteral("valor_centavos")},
                    {QStringLiteral("movimentacoes_caixa")},
                    {{QStringLiteral("valor_centavos"), QStringLiteral("valor")}}};
    e << Escritor{QStringLiteral("caixas.abertura"),
                  QStringLiteral("src/repositories/caixa_repository.cpp"),
                  QStringLiteral("caixas"),
                  {{QStringLiteral("valor_abertura_centavos"), 100}},
                  kComoVeio,
                  [=, this, &fila](const QVariantMap& m) {
                    // Each opening uses a terminal of its own, because a terminal that already has
                    // an open session would be refused for that reason and the opening amount
                    // would never be judged.
                    return CaixaRepository(d, fila)
                        .abrirCaixa(m.value(QStringLiteral("valor_abertura_centavos")).toLongLong(), std::nullopt, loja,
                                    std::nullopt, QStringLiteral("u-lim"), novoId("terminal"))
                        .id;
                  },
                  {},
                  {},
                  {QStringLiteral("caixas")},
                  {{QStringLiteral("valor_abertura_centavos"), QStringLiteral("O valor de abertura")}}};
  }
  {  // a manual stock move
    // The quantity is written as 2.0 so that it is a real number here: it is then also tried as
    // NaN and infinity, and as 0.0001, which is finer than the three decimals a quantity may have.
    const QVariantMap mov{{QStringLiteral("quantidade"), 2.0}, {QStringLiteral("motivo"), QStringLiteral("achado")}};
    e << Escritor{QStringLiteral("movimentacoes_estoque.manual"),
                  QStringLiteral("src/repositories/estoque_repository.cpp"),
                  QStringLiteral("movimentacoes_estoque"),
                  mov,
                  kComoVeio,
                  [=, &fila](const QVariantMap& m) {
                    // The balances by warehouse are counted along with the movements, so a refused
                    // move that had already created a balance row would be seen. No id is used
                    // from the call, so the quantity is not read back.
                    EstoqueRepository(d, fila).registrarMovimentacaoManual(
                        prod, TipoMovimentacaoEstoque::ENTRADA, m.value(QStringLiteral("quantidade")).toDouble(),
                        m.value(QStringLiteral("motivo")).toString(), QStringLiteral("filial-matriz"));
                    return QString();
                  },
                  {QStringLiteral("motivo")},
                  {QStringLiteral("quantidade")},
                  {QStringLiteral("movimentacoes_estoque"), QStringLiteral("armazem_estoque_saldos")},
                  {{QStringLiteral("quantidade"), QStringLiteral("quantidade")}}};
  }
  {  // a restaurant order's line
    RestaurantePedidoItemModel it;
    it.produtoId = prod;
    it.codigoProduto = prod.right(12);
    it.descricaoProduto = QStringLiteral("Prato feito");
    it.quantidade = 1;
    it.precoUnitarioCentavos = it.totalCentavos = 2500;
    e << Escritor{QStringLiteral("restaurante_pedido_itens.lancarPedido"),
                  QStringLiteral("src/repositories/restaurante/restaurante_repository.cpp"),
                  QStringLiteral("restaurante_pedido_itens"),
                  it.toMap(),
                  [](const QVariantMap& m) { return RestaurantePedidoItemModel::fromMap(m).toMap(); },
                  [=, this, &fila](const QVariantMap& m) {
                    // Each case places a new restaurant order that holds one line. The order's
                    // totals stay at 2500 centavos whatever the line says, so only the line's
                    // value changes between cases.
                    RestaurantePedidoModel p;
                    p.id = novoId("rp");
                    p.subtotalCentavos = p.totalCentavos = 2500;
                    RestaurantePedidoItemModel x = RestaurantePedidoItemModel::fromMap(m);
                    x.id = novoId("rpi");
                    x.pedidoId = p.id;
                    RestauranteRepository(d, fila, pre_ + QStringLiteral("emp")).lancarPedido({x}, p);
                    return x.id;
                  },
                  {QStringLiteral("descricao_produto"), QStringLiteral("observacoes")},
                  {},
                  {QStringLiteral("restaurante_pedidos"), QStringLiteral("restaurante_pedido_itens")},
                  {{QStringLiteral("quantidade"), QStringLiteral("quantidade")}}};
  }
  return e;
}

// A hostile value for a column, and whether its kind takes it (then it is stored exactly).
struct Hostil {
  // Its type is chosen to match the valid value of the column, so that the model reads it the way
  // it would read a typed one.
  QVariant valor;
  // False unless stated, so Hostil{x} means "must be refused" and Hostil{x, true} means "must be
  // stored exactly as given".
  bool cabe = false;
};

// Booleans are left out on purpose of the cases built from it: a flag has no use for -5 or 1e15,
// and gets its one hostile value, 2, from its kind. A null or a text is not a number either, so an
// empty optional amount gets only the cases of its kind.
bool numerico(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      return true;
    default:
      return false;
  }
}

// The values no shop handles for one column of a writer's row: any number also below zero, as
// 1e15 and INT64_MAX, a real one as NaN and both infinities (only a balance takes a negative, only a figure the
// program derives takes them all), more by the column's kind; any typed text also with a NUL
// character inside.
QList<Hostil> hostis(const QString& tabela, const QString& coluna, const QVariant& valido, bool naoZero) {
  using T = LimitesRetaguarda::TipoColuna;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Asked with the table as well as the column, since a name alone may mean different kinds in
  // different tables.
  const T tipo = LimitesRetaguarda::tipoDaColuna(tabela, coluna);
  const bool comSinal = LimitesRetaguarda::colunaComSinal(tabela, coluna);
  const bool inteiro = valido.typeId() != QMetaType::Double;
  QList<Hostil> v;
  if (numerico(valido)) {
    // an integer field cannot carry NaN: its model never hands one to the writer
    if (!inteiro) v << Hostil{nan} << Hostil{inf} << Hostil{-inf};
    // a column no kind judges (none of the writers' tables has one) is only kept finite
    if (tipo != T::outro) {
      const bool tudo = tipo == T::calculado;
      // Given as an integer or as a real number to match the column. It is expected to be stored
      // where the column may go below zero, such as an account's balance, and refused elsewhere.
      v << Hostil{inteiro ? QVariant(qint64(-5)) : QVariant(-5.0), comSinal};
      // nor can a 32-bit one carry these
      if (valido.typeId() != QMetaType::Int && valido.typeId() != QMetaType::UInt)
        v << Hostil{inteiro ? QVariant(qint64(1000000000000000)) : QVariant(1e15), tudo}
          << Hostil{QVariant(std::numeric_limits<qint64>::max()), tudo};
    }
  }
  switch (tipo) {
    case T::dinheiro:
      // One past the largest amount: 999999999 centavos is R$ 9.999.999,99 and is still accepted.
      // The figure fits a 32-bit integer, so it is tried on small integer fields too.
      v << Hostil{QVariant(qint64(1000000000))};
      if (naoZero) v << Hostil{QVariant(qint64(0))};
      break;
    case T::quantidade:
      // The first is too fine, since three decimals are the most a quantity takes; the second is
      // one past the largest, 99999. They fail for different reasons, so both are needed.
      v << Hostil{QVariant(0.0001)} << Hostil{QVariant(100000.0)};
      if (naoZero) v << Hostil{QVariant(0.0)};
      break;
    case T::percentual:
      // Just outside each end of the range 0 to 100.
      v << Hostil{QVariant(101.0)} << Hostil{QVariant(-1.0)};
      break;
    case T::contagem:
      v << Hostil{QVariant(qint64(100000))};
      break;
    case T::marca:
      // A flag is 0 or 1. Where the model holds a bool, the 2 turns into true and comes back as 1,
      // and the walk then drops the case.
      v << Hostil{QVariant(qint64(2))};
      break;
    case T::chave:
      v << Hostil{QVariant(QString(10000, QLatin1Char('3')))};
      break;
    case T::medida:
      v << Hostil{QVariant(100000.0)};
      break;
    case T::numero:
    case T::calculado:
    case T::outro:
      break;
  }
  // Identifiers are left out of the NUL case: the lambdas give new ones or point at rows made
  // beforehand, so what the case put there would be replaced, or would fail as a reference and not
  // as a text.
  const bool referencia = coluna == QLatin1String("id") || coluna.endsWith(QLatin1String("_id"));
  if (valido.typeId() == QMetaType::QString && !referencia)
    v << Hostil{QVariant(QStringLiteral("antes") + QChar(u'\0') + QStringLiteral("depois"))};
  // The text with a NUL has 12 characters, 5 + 1 + 6, short enough for most columns, so its
  // refusal comes from the character and not from the length. A place that stopped at the NUL
  // would see only "antes".
  return v;
}

// For each writer the valid row goes first, to prove that the row itself is good; then one column
// at a time is spoiled. A case is dropped if the model cannot carry it, stored and read back if
// its kind takes it, and otherwise must end in an AppException that names the field, with the row
// counts unchanged.
TEST_P(EscritoresLimitadosTest, EveryWriterRefusesHostileValuesInPortugueseAndWritesNothing) {
  // the repositories' own limits under test, below the act a screen would open
  const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
  // The list is built once, and its supporting rows are written here, inside the scope opened
  // above.
  const QList<Escritor> todos = escritores();
  QSet<QString> arquivos;
  int recusas = 0;
  for (const Escritor& w : todos) {
    SCOPED_TRACE(w.nome.toStdString());
    arquivos.insert(w.arquivo);
    EXPECT_TRUE(kArquivosDosEscritores.contains(w.arquivo)) << w.arquivo.toStdString();
    // the valid row passes
    ASSERT_NO_THROW(w.escrever(w.linha));
    // Each case changes one column of a row that has just been accepted, so a refusal can be laid
    // at the door of that column alone.
    QList<QPair<QString, Hostil>> casos;
    for (auto it = w.linha.cbegin(); it != w.linha.cend(); ++it)
      for (const Hostil& h : hostis(w.tabela, it.key(), it.value(), w.naoZero.contains(it.key())))
        casos.append({it.key(), h});
    for (const QString& t : w.textos) {
      // 10.000 characters: past the width a column declares, else (TEXT on both servers) stored whole
      const int l = w.larguras.value(t, largura(w.tabela, t));
      // With a width of 255 this tries 256 characters, the shortest text that must be refused. An
      // unbounded column has no such text, and then only the 10000 characters below are tried,
      // expected to be stored whole.
      if (l > 0) casos.append({t, Hostil{QString(l + 1, QLatin1Char('x'))}});
      casos.append({t, Hostil{QString(10000, QLatin1Char('x')), l <= 0 || l >= 10000}});
    }
    for (const auto& [coluna, hostil] : casos) {
      const QVariant& valor = hostil.valor;
      QVariantMap m = w.linha;
      m.insert(coluna, valor);
      // a value its model cannot hold cannot reach the writer
      bool carrega = false;
      try {
        // Compares what comes out of the model with what was put in. Interest of -5 that the
        // settlement reads as 0 is an example of a case dropped here; a NaN that stays NaN is
        // carried, because mesmoValor treats the two as the same.
        carrega = mesmoValor(w.modelo(m).value(coluna), valor);
      } catch (const std::exception&) {
        // the model refuses it when it reads it (a NaN tax rate of a product)
      }
      if (!carrega) continue;
      // Only the first 24 characters of the value, so a failure with a 10000-character text stays
      // readable.
      const std::string rastro = (coluna + QLatin1Char('=') + valor.toString().left(24)).toStdString();
      // Taken again for each case, because the accepted cases before it did add rows.
      const QString antes = estado(w.tocadas);
      if (hostil.cabe) {
        // its kind takes it: stored as given, where the writer answers the row it wrote
        QString id;
        EXPECT_NO_THROW(id = w.escrever(m)) << rastro;
        // If the write threw, the id is still empty and the read is skipped, so one failure is
        // reported and not two. It is also skipped for writers that answer no id and for columns
        // the writer fills in itself.
        if (!id.isEmpty() && !w.proprias.contains(coluna)) {
          const QVariant lido =
              db_->rawQuery(QStringLiteral("SELECT %1 AS v FROM %2 WHERE id = ?").arg(coluna, w.tabela), {id})
                  .value(0)
                  .value(QStringLiteral("v"));
          EXPECT_TRUE(mesmoValor(lido, valor)) << rastro << ": " << lido.toString().left(24).toStdString();
        }
        // An accepted write may add rows, so the check of unchanged counts further down must not
        // run for it.
        continue;
      }
      try {
        w.escrever(m);
        // Reached only when the writer let the value in. The test goes on, and the comparison of
        // counts below then also tells whether a row was stored.
        ADD_FAILURE() << "aceito: " << rastro;
      } catch (const AppException& e) {
        ++recusas;
        const QString texto = e.mensagem();
        // The label may stand anywhere in the message and in either case: "valor" is satisfied by
        // "O valor de abertura". This lets a writer build its own sentence as long as the field
        // can be recognised in it.
        const QString rotulo = w.rotulos.value(coluna, LimitesRetaguarda::rotuloDaColuna(w.tabela, coluna));
        EXPECT_TRUE(texto.contains(rotulo, Qt::CaseInsensitive)) << rastro << ": " << texto.toStdString();
        // the field as its form names it, never the column
        EXPECT_FALSE(texto.contains(QLatin1Char('"') + coluna + QLatin1Char('"')))
            << rastro << ": " << texto.toStdString();
        // Pieces of the English text that a database puts in its own errors. Finding one means the
        // value got as far as the engine and its message was passed on, instead of the program
        // refusing first in its own words.
        for (const char* motor : {"SQL", "range", "too long", "constraint", "Data truncated", "violates"})
          EXPECT_FALSE(texto.contains(QLatin1String(motor))) << rastro << ": " << texto.toStdString();
      } catch (const std::exception& e) {
        // Some other exception did stop the write, but it is not the refusal a user is meant to
        // see, so it counts as a failure.
        ADD_FAILURE() << rastro << ": not a refusal: " << e.what();
      }
      // Runs after a refusal, after a wrong exception and after a value let in by mistake. A write
      // that threw halfway, with the first of its tables already filled, is caught here.
      EXPECT_EQ(estado(w.tocadas), antes) << rastro;
    }
    // 200 emoji are 200 characters: they pass where the column takes 200
    for (const QString& t : w.textos) {
      // Unbounded columns answer 0 and are passed over too, so this case runs only where a
      // declared width could be counted wrongly.
      if (largura(w.tabela, t) < 200) continue;
      QVariantMap m = w.linha;
      // In a column of 255 this text fits by characters, 200, but not by QString units, 400, nor
      // by UTF-8 bytes, 800. A check or a column that counted either of those would refuse it.
      m.insert(t, emoji(200));
      QString id;
      ASSERT_NO_THROW(id = w.escrever(m)) << t.toStdString();
      if (!id.isEmpty())
        EXPECT_EQ(db_->rawQuery(QStringLiteral("SELECT %1 AS t FROM %2 WHERE id = ?").arg(t, w.tabela), {id})
                      .value(0)
                      .value(QStringLiteral("t"))
                      .toString(),
                  emoji(200))
            << t.toStdString();
      // One column for each writer is enough, the first wide enough in the order of `textos`.
      break;
    }
  }
  // no file is listed without a writer driven here
  for (const QString& a : kArquivosDosEscritores) EXPECT_TRUE(arquivos.contains(a)) << a.toStdString();
  // Cases that a model cannot carry are dropped in silence, so a fault in the round trips could
  // empty the walk and still leave it green. This floor makes sure a good number of refusals
  // really took place.
  EXPECT_GT(recusas, 200);
}

// The tables the bounded writers write: the ones the table above drives, the ones any source
// hands to the shared step, and the ones the table of kinds declares.
QSet<QString> tabelasDosEscritores(const QList<Escritor>& escritores) {
  // Gathers names from three places, so a table missed by one can still come from another: the
  // tables the writers touch, the tables that declare kinds, and the names found in the sources
  // next to a call of the validating step.
  QSet<QString> tabelas;
  for (const Escritor& w : escritores)
    for (const QString& t : w.tocadas) tabelas.insert(t);
  for (const QString& t : LimitesRetaguarda::tabelasComTipos()) tabelas.insert(t);
  // Matches a constant whose name starts with k and holds a literal, written as kTabela =
  // QStringLiteral("x") or kTabela(QStringLiteral("x")), and captures both names. The raw string
  // needs its own delimiter because the pattern contains a bracket followed by a quote, which
  // would end a plain one.
  const QRegularExpression constante(QStringLiteral(R"re((k\w+)\s*(?:=|\()\s*QStringLiteral\("(\w+)"\))re"));
  // Finds the second argument of validarLinha or validarTextos, given as a literal or as a k
  // constant. The first argument must contain no comma, and a table name held in any other
  // variable is not seen.
  const QRegularExpression passo(QStringLiteral(
      R"re(LimitesRetaguarda::validar(?:Linha|Textos)\(\s*[^,]+,\s*(?:QStringLiteral\("(\w+)"\)|(k\w+)))re"));
  const QString raiz = QStringLiteral(BALCORA_SOURCE_DIR) + QLatin1Char('/');
  for (const char* pasta : {"src/repositories", "src/services"}) {
    QDirIterator it(raiz + QString::fromLatin1(pasta), {QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile f(it.next());
      if (!f.open(QIODevice::ReadOnly)) continue;
      const QString fonte = QString::fromUtf8(f.readAll());
      // Made anew for each file, because the same constant name can stand for a different table in
      // the next one.
      QHash<QString, QString> nomes;
      for (auto m = constante.globalMatch(fonte); m.hasNext();) {
        const auto r = m.next();
        nomes.insert(r.captured(1), r.captured(2));
      }
      for (auto m = passo.globalMatch(fonte); m.hasNext();) {
        const auto r = m.next();
        // A literal is taken as it is, a constant through the names of its own file. A constant
        // defined elsewhere gives an empty text and is passed over by the line below.
        const QString t = r.captured(1).isEmpty() ? nomes.value(r.captured(2)) : r.captured(1);
        if (!t.isEmpty()) tabelas.insert(t);
      }
    }
  }
  return tabelas;
}

// Every numeric column of every table the bounded writers write, read from this engine's schema,
// has its kind in the table of kinds, and every such column and every text one (identifiers
// aside) has the label its form shows: a new column cannot pass anything, nor be named by its
// bare name. Every kind declared names a column the schema has.
TEST_P(EscritoresLimitadosTest, EveryColumnOfTheWritersTablesHasItsKindAndLabel) {
  // Building the writers is what matters here, not running them: it gives the tables they touch,
  // and the supporting rows it saves bring some tables into being on the way.
  const QSet<QString> tabelas = tabelasDosEscritores(escritores());
  // Guards the scan itself: if the patterns stopped matching, the rest of the test would look at
  // too few tables and pass without having checked much.
  ASSERT_GT(tabelas.size(), 45);
  // the lazily made tables of the writers the table drives exist by now; these are made where
  // their screens first open
  DespesaRecorrenteRepository(db_).garantirTabela();
  const auto servidor = GetParam().tipo != DatabaseType::sqlite;
  const QString esquema =
      GetParam().tipo == DatabaseType::postgresql ? QStringLiteral("current_schema()") : QStringLiteral("DATABASE()");
  // a generated column (MariaDB's condition of a partial key) is the server's own, never written
  const QString escritas = GetParam().tipo == DatabaseType::postgresql ? QStringLiteral("is_generated = 'NEVER'")
                                                                       : QStringLiteral("extra NOT LIKE '%GENERATED%'");
  QStringList semTipo, semRotulo, foraDoEsquema;
  int numericas = 0, textos = 0;
  for (const QString& t : tabelas) {
    // name and type, lower case
    QList<QPair<QString, QString>> colunas;
    if (servidor) {
      for (const DbRow& c : db_->rawQuery(QStringLiteral("SELECT column_name AS n, data_type AS t FROM "
                                                         "information_schema.columns WHERE table_schema = %1 AND "
                                                         "table_name = ? AND %2")
                                              .arg(esquema, escritas),
                                          {t}))
        colunas.append(
            {c.value(QStringLiteral("n")).toString().toLower(), c.value(QStringLiteral("t")).toString().toLower()});
    } else {
      // SQLite answers the type as it was written in the table's definition, so it is put in lower
      // case like the names the servers give.
      for (const DbRow& c : db_->rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(t)))
        colunas.append({c.value(QStringLiteral("name")).toString().toLower(),
                        c.value(QStringLiteral("type")).toString().toLower()});
    }
    // Holds the columns of all types, identifiers included, since it is used afterwards to find
    // declared kinds whose column does not exist.
    QSet<QString> nomes;
    for (const auto& [coluna, tipo] : colunas) {
      nomes.insert(coluna);
      const QString onde = t + QLatin1Char('.') + coluna;
      // Looks for parts of the type's name so that one test serves the three engines: "character
      // varying" and "varchar" both contain "char", "longtext" contains "text". Numbers work
      // alike, with "bigint" found by "int" and "double precision" by "double".
      const bool texto = tipo.contains(QLatin1String("char")) || tipo.contains(QLatin1String("text"));
      const bool numero =
          !texto && (tipo.contains(QLatin1String("int")) || tipo.contains(QLatin1String("real")) ||
                     tipo.contains(QLatin1String("double")) || tipo.contains(QLatin1String("numeric")) ||
                     tipo.contains(QLatin1String("decimal")) || tipo.contains(QLatin1String("float")) ||
                     tipo.contains(QLatin1String("bool")));
      // Skipped only after being noted in `nomes`, so these two still count as columns the table
      // has.
      if (coluna == QLatin1String("id") || coluna == QLatin1String("sync_id")) continue;
      if (numero) {
        ++numericas;
        // Asks for a declared kind, not for the one guessed from the column's name, because a
        // guess would always have some answer for a familiar name. A column declared as `outro`
        // counts as having no kind, since that kind sets no range.
        const auto d = LimitesRetaguarda::tipoDeclarado(t, coluna);
        if (!d || d->tipo == LimitesRetaguarda::TipoColuna::outro) semTipo << onde;
      } else if (texto && !coluna.endsWith(QLatin1String("_id"))) {
        ++textos;
      } else {
        // Text references ending in _id and columns that are neither text nor number, such as
        // binary data, need neither a kind nor a label.
        continue;
      }
      if (!LimitesRetaguarda::rotuloDeclarado(t, coluna)) semRotulo << onde;
    }
    // a kind declared for a column the table lacks is a mistake of the table; the servers keep
    // the columns of older versions the file never had, so theirs is the whole schema
    if (servidor && !nomes.isEmpty())
      for (const QString& c : LimitesRetaguarda::colunasComTipos(t))
        if (!nomes.contains(c)) foraDoEsquema << t + QLatin1Char('.') + c;
  }
  // The lists below are empty both when all is well and when no column was read. The two floors
  // tell these apart.
  EXPECT_GT(numericas, 250);
  EXPECT_GT(textos, 400);
  // The tables come from a QSet, whose order changes from run to run; sorting gives the same
  // message for the same fault.
  semTipo.sort();
  semRotulo.sort();
  EXPECT_TRUE(semTipo.isEmpty()) << "numeric columns without a kind: "
                                 << semTipo.join(QStringLiteral(", ")).toStdString();
  EXPECT_TRUE(semRotulo.isEmpty()) << "columns without a label: " << semRotulo.join(QStringLiteral(", ")).toStdString();
  EXPECT_TRUE(foraDoEsquema.isEmpty()) << "kinds of columns the schema lacks: "
                                       << foraDoEsquema.join(QStringLiteral(", ")).toStdString();
}

// A gateway's secret is stored sealed: what fits its column is the sealed text, so the typed
// secret is bounded by what fits once sealed (142 single-byte characters in 255), counted in
// bytes; one past it is refused naming the field, nothing written; one at the bound reads back.
TEST_P(EscritoresLimitadosTest, AGatewaySecretIsBoundedByItsSealedFormInItsColumn) {
  // The counts of 142 and 143 below hold for a column of 255 only. If the width changed, this
  // stops the test here, rather than letting the cases fail with puzzling lengths.
  ASSERT_EQ(largura(QStringLiteral("cobranca_integracoes"), QStringLiteral("client_secret")), 255);
  // One character but two bytes, so 71 of them make 142 bytes and pass, while 72 make 144 and are
  // refused although 72 is far below 142. A bound that counted characters would let the second
  // through.
  const QString c = QString::fromUtf8("\xC3\xA7");  // two bytes
  const std::pair<QString, bool> segredos[] = {{QString(142, QLatin1Char('s')), true},
                                               {QString(143, QLatin1Char('s')), false},
                                               {c.repeated(71), true},
                                               {c.repeated(72), false}};
  // the repository's own bound under test, below the act a screen would open
  const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
  // each secret sealed costs a key derivation: one secret per save
  for (const char* coluna : {"client_secret", "webhook_token"}) {
    // Four secrets are tried in client_secret and only the one of 143 letters in webhook_token.
    // The size here is in QString units, so of the four secrets that number picks exactly one.
    for (const auto& [segredo, cabe] : segredos) {
      // the other column takes the same step: its refusal is enough
      if (QLatin1String(coluna) == QLatin1String("webhook_token") && (cabe || segredo.size() != 143)) continue;
      const std::string caso = std::string(coluna) + " " + std::to_string(segredo.size());
      CobrancaIntegracaoModel g = gateway();
      // A new id and a new company for each secret, so that a count by id after a refusal starts
      // from zero, and the read by company and provider finds this save and not an earlier one.
      g.id = novoId("gw");
      g.empresaId = novoId("emp");
      // All the secrets are emptied before one is set, so a refusal can only be about that one and
      // only one has to be sealed.
      g.apiKey.reset();
      g.clientSecret.reset();
      g.webhookToken.reset();
      (QLatin1String(coluna) == QLatin1String("client_secret") ? g.clientSecret : g.webhookToken) = segredo;
      if (cabe) {
        ASSERT_NO_THROW(CobrancaIntegracaoRepository(db_).save(g)) << caso;
        // Read through the repository and not by SQL, since the column holds the sealed text; what
        // is compared is the secret after it has been opened again.
        const auto lido = CobrancaIntegracaoRepository(db_).getByProvedor(g.empresaId, g.provedor);
        ASSERT_TRUE(lido.has_value()) << caso;
        EXPECT_EQ(QLatin1String(coluna) == QLatin1String("client_secret") ? lido->clientSecret : lido->webhookToken,
                  segredo)
            << caso;
        continue;
      }
      try {
        CobrancaIntegracaoRepository(db_).save(g);
        ADD_FAILURE() << "aceito: " << caso;
      } catch (const AppException& e) {
        // The label is asked by column name alone, without the table, and has to appear in the
        // message as it is given.
        EXPECT_TRUE(e.mensagem().contains(LimitesRetaguarda::rotuloDaColuna(QString::fromLatin1(coluna))))
            << caso << ": " << e.mensagem().toStdString();
        // The message has to tell the limit for the typed secret, not the 255 of the column, which
        // would be of no use to whoever is typing.
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("até 142"))) << caso << ": " << e.mensagem().toStdString();
      }
      EXPECT_EQ(db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM cobranca_integracoes WHERE id = ?"), {g.id})
                    .value_or(-1),
                0)
          << caso;
    }
  }
}

// An account's stored balance stays within the money bound: an entry, a transfer or a
// settlement that would take it past R$ 9.999.999,99 is refused in Portuguese, nothing written.
TEST_P(EscritoresLimitadosTest, AccountBalanceStaysWithinTheMoneyBound) {
  // 999 centavos below the largest balance, 999999999, so small and otherwise ordinary amounts are
  // enough to reach the limit.
  const QString cheia = conta(999999000);  // R$ 9.999.990,00
  const QString vazia = conta(0);
  // Open for 5000 centavos, well above the 1001 that the settlement pays, so the title's own value
  // is not what stops it.
  const QString titulo = receber(5000);
  const auto saldo = [&](const QString& c) {
    return db_->firstIntValue(QStringLiteral("SELECT saldo_atual_centavos FROM locais_conta WHERE id = ?"), {c})
        .value_or(-1);
  };
  // Counts the entries of both accounts in one figure, so a transfer that wrote only one of its
  // sides would be seen.
  const auto linhas = [&] {
    return db_
        ->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM livro_caixa WHERE local_conta_id IN (?, ?)"),
                        {cheia, vazia})
        .value_or(-1);
  };
  const qint64 antes = linhas();
  LivroCaixaModel l;
  l.dataMovimento = kDia;
  l.tipo = QStringLiteral("ENTRADA");
  l.descricao = QStringLiteral("Depósito");
  l.valorCentavos = 1001;  // one centavo past the bound
  l.localContaId = cheia;
  LivroCaixaRepository::Transferencia t;
  t.dataMovimento = kDia;
  t.origemId = vazia;
  t.destinoId = cheia;
  t.descricao = QStringLiteral("Reforço");
  t.valorCentavos = 1001;
  PedidoBaixaTitulo b;
  b.tituloId = titulo;
  b.dataBaixa = kDia;
  b.formaPagamentoNome = QStringLiteral("PIX");
  b.localContaId = cheia;
  b.valorCentavos = 1001;
  // a settlement with interest 999.999.999 on top of its value is refused for its amount
  PedidoBaixaTitulo juros = b;
  // Here the amount received itself is too large: 5000 + 999999999 = 1000004999 centavos. It is
  // refused before the balance comes into question, hence the second opening accepted for the
  // message below.
  juros.jurosMultaCentavos = 999999999;
  juros.valorCentavos = 5000 + 999999999;
  // The lambdas hold references to the requests above, so those must not change until the loop is
  // over; the entry `l` is given its new amount only after it.
  const std::pair<const char*, std::function<void()>> escritas[] = {
      {"lancamento", [&] { LivroCaixaRepository(db_, fila_).insert(l); }},
      {"transferencia", [&] { LivroCaixaRepository(db_, fila_).realizarTransferencia(t); }},
      {"baixa", [&] { ContaReceberRepository(db_, fila_).baixarRecebimento(b); }},
      {"baixa_com_juros", [&] { ContaReceberRepository(db_, fila_).baixarRecebimento(juros); }},
  };
  {
    // the transfer's origin needs the money it sends
    LivroCaixaModel deposito = l;
    deposito.localContaId = vazia;
    LivroCaixaRepository(db_, fila_).insert(deposito);
  }
  // Taken after the deposit, so it is the count that each refused write has to leave untouched.
  const qint64 linhasAntes = linhas();
  EXPECT_EQ(linhasAntes, antes + 1);
  for (const auto& [nome, escrever] : escritas) {
    SCOPED_TRACE(nome);
    try {
      escrever();
      ADD_FAILURE() << "aceito";
    } catch (const AppException& e) {
      // Each of the four refusals must name the same limit, whether it is the balance or the
      // amount that passes it.
      EXPECT_TRUE(e.mensagem().contains(QStringLiteral("limite de R$ 9.999.999,99"))) << e.what();
      EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("O saldo da conta")) ||
                  e.mensagem().startsWith(QStringLiteral("O valor recebido")))
          << e.what();
    }
    // The pair of balances matters most for the transfer: the origin must still have its 1001
    // centavos, so the money cannot have left one account without reaching the other.
    EXPECT_EQ(saldo(cheia), 999999000);
    EXPECT_EQ(saldo(vazia), 1001);
    EXPECT_EQ(linhas(), linhasAntes);
    // The title must have no settlement at all, not even one without an entry in the cash book.
    EXPECT_EQ(db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM titulo_baixas WHERE titulo_id = ?"), {titulo})
                  .value_or(-1),
              0);
  }
  // up to the bound it passes
  l.valorCentavos = 999;
  LivroCaixaRepository(db_, fila_).insert(l);
  EXPECT_EQ(saldo(cheia), 999999999);
}

// Runs each test of the fixture once for each engine. The last argument turns `nome` into the
// instance's name, so a filter can pick one engine by name and not by its position; MariaDB is
// opened through the mysql type.
INSTANTIATE_TEST_SUITE_P(Motores, EscritoresLimitadosTest,
                         ::testing::Values(Motor{"sqlite", DatabaseType::sqlite},
                                           Motor{"postgresql", DatabaseType::postgresql},
                                           Motor{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

// Each kind takes its range to its last value and not one past it, named by its field's label;
// a column no table declares is judged by its name.
TEST(LimitesRetaguardaPasso, EachKindTakesItsWholeRangeAndNothingPastIt) {
  // Needs no server and no fixture, because it calls the validating step directly with one column
  // at a time and writes nothing. The database is a copy of the ready-made model in a temporary
  // folder.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  BancoModelo::usarCopia(dir.filePath("pdv.db"));
  auto db = DatabaseHelper::instance().database();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // One value for one column and whether it passes. The type of `valor` is part of the case: the
  // same flag is tried as a bool and as an integer.
  struct Caso {
    const char* tabela;
    const char* coluna;
    QVariant valor;
    bool passa;
  };
  // The cases come mostly as neighbours on the two sides of a limit. For stock, 99999.0 passes and
  // 99999.001 does not, so the limit is 99999 itself and not anything below 100000; 1.234 passes
  // and 1.2345 does not, which fixes three decimals. A calculated figure takes 1e15 with either
  // sign but still refuses NaN.
  const Caso casos[] = {
      {"produtos", "preco_venda_centavos", qint64(999999999), true},
      {"produtos", "preco_venda_centavos", qint64(1000000000), false},
      {"produtos", "preco_venda_centavos", qint64(-1), false},
      {"locais_conta", "saldo_atual_centavos", qint64(-999999999), true},
      {"locais_conta", "saldo_atual_centavos", qint64(-1000000000), false},
      {"produtos", "estoque", 99999.0, true},
      {"produtos", "estoque", 1.234, true},
      {"produtos", "estoque", 1.2345, false},
      {"produtos", "estoque", 99999.001, false},
      {"produtos", "estoque", -1.0, false},
      {"ajuste_estoque_itens", "new_balance", -3.5, true},
      {"rotas", "distancia_km", 99999.0, true},
      {"rotas", "distancia_km", 99999.5, false},
      {"rotas", "distancia_km", -0.5, false},
      {"formas_pagamento", "taxa_percentual", 100.0, true},
      {"formas_pagamento", "taxa_percentual", 100.01, false},
      {"compra_configuracoes", "cobertura_dias_padrao", 99999, true},
      {"compra_configuracoes", "cobertura_dias_padrao", 100000, false},
      {"compra_configuracoes", "cobertura_dias_padrao", 1.5, false},
      {"compra_configuracoes", "cobertura_dias_padrao", -1, false},
      {"produtos", "ativo", true, true},
      {"produtos", "ativo", 1, true},
      {"produtos", "ativo", 2, false},
      {"produtos", "ativo", -1, false},
      {"empresa_fiscal_config", "proximo_numero_dps", qint64(999999999999999), true},
      {"empresa_fiscal_config", "proximo_numero_dps", qint64(1000000000000000), false},
      {"produtos", "version", -1, false},
      {"sugestao_compra_itens", "previsao_dias_cobertura", 1e15, true},
      {"sugestao_compra_itens", "previsao_dias_cobertura", -1e15, true},
      {"sugestao_compra_itens", "previsao_dias_cobertura", nan, false},
      // no table declares it: its name makes it a quantity
      {"venda_itens", "quantidade", 100000.0, false},
      {"venda_itens", "quantidade", 5.0, true},
  };
  for (const Caso& c : casos) {
    const QString tabela = QString::fromLatin1(c.tabela), coluna = QString::fromLatin1(c.coluna);
    const std::string rastro = std::string(c.tabela) + "." + c.coluna + "=" + c.valor.toString().toStdString();
    try {
      // The row holds just this column, so an exception can only be about it. The step takes the
      // database as well, but no row is inserted or changed by this test.
      LimitesRetaguarda::validarLinha(*db, tabela, {{coluna, c.valor}});
      EXPECT_TRUE(c.passa) << "aceito: " << rastro;
    } catch (const AppException& e) {
      // A refusal of a value that should pass fails here with the message attached, which tells
      // which rule was applied to it.
      EXPECT_FALSE(c.passa) << rastro << ": " << e.mensagem().toStdString();
      // Stricter than the walk over the writers: the message has to begin with the label, since
      // here it is the shared step alone that words it.
      EXPECT_TRUE(e.mensagem().startsWith(LimitesRetaguarda::rotuloDaColuna(tabela, coluna)))
          << rastro << ": " << e.mensagem().toStdString();
    }
  }
  // Pins one label word for word, article included, because the message begins with it and would
  // read badly without it.
  EXPECT_EQ(LimitesRetaguarda::rotuloDaColuna(QStringLiteral("clientes"), QStringLiteral("limite_credito_centavos")),
            QStringLiteral("O limite de crédito"));
  // Closes the file before the temporary folder goes out of scope and is deleted.
  DatabaseHelper::instance().close();
}

// A text column a writer may be handed typed text for: not an identifier or a time stamp.
bool textoDigitado(const QString& coluna, const QString& tipo) {
  // Goes by the type as the local file declares it, and only the exact word TEXT counts. So nome
  // passes, cliente_id is left out as a reference, and criado_em is left out as a stamp by its
  // ending.
  if (tipo.trimmed().toUpper() != QLatin1String("TEXT")) return false;
  if (coluna == QLatin1String("id") || coluna == QLatin1String("sync_id") || coluna.endsWith(QLatin1String("_id")))
    return false;
  return !coluna.endsWith(QLatin1String("_em")) && !coluna.endsWith(QLatin1String("_at"));
}

// Every repository or service (the pull, first load and engine transfer aside) that writes a
// table with an amount, a quantity, a percentage or an access key is driven by the table above
// or named with its reason; a driven one calls the shared step.
TEST(EscritoresLimitadosFontes, EveryWriterOfABoundedColumnIsDrivenOrNamed) {
  // Reads the sources instead of running them: first it learns from the schema which tables hold a
  // bounded column, then it finds the files that write one of those tables and looks each up in
  // the two lists at the top. A new repository thus fails this test until it is driven or given a
  // reason.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  BancoModelo::usarCopia(dir.filePath("pdv.db"));
  auto db = DatabaseHelper::instance().database();
  DatabaseMigrations::garantirEstruturaFiscal(*db);  // the fiscal and transport tables too
  // The tables that matter to the scan. One bounded column is enough to bring a table in, so the
  // inner loop stops at the first.
  QSet<QString> limitadas;
  for (const DbRow& t : db->rawQuery(
           QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"))) {
    const QString tabela = t.value(QStringLiteral("name")).toString();
    for (const DbRow& c : db->rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(tabela)))
      if (LimitesRetaguarda::tipoDaColuna(c.value(QStringLiteral("name")).toString()) !=
              LimitesRetaguarda::TipoColuna::outro ||
          textoDigitado(c.value(QStringLiteral("name")).toString(), c.value(QStringLiteral("type")).toString())) {
        limitadas.insert(tabela);
        break;
      }
  }
  // The schema is not needed any more; the rest of the test works on source files only.
  DatabaseHelper::instance().close();
  // Makes sure the schema really was read. With few or no tables here, hardly any file would count
  // as a writer and the lists of faults would stay empty.
  ASSERT_GT(limitadas.size(), 40);
  // and a table whose only bounds are its texts' declared widths
  for (auto it = LargurasTextoServidor::todas().cbegin(); it != LargurasTextoServidor::todas().cend(); ++it)
    if (!it.value().isEmpty()) limitadas.insert(it.key());
  for (const char* t : {"veiculos", "motoristas", "categorias", "usuarios"})
    EXPECT_TRUE(limitadas.contains(QString::fromLatin1(t))) << t;
  // and a table whose only bounds are its texts' declared widths
  for (auto it = LargurasTextoServidor::todas().cbegin(); it != LargurasTextoServidor::todas().cend(); ++it)
    if (!it.value().isEmpty()) limitadas.insert(it.key());
  for (const char* t : {"veiculos", "motoristas", "categorias", "usuarios"})
    EXPECT_TRUE(limitadas.contains(QString::fromLatin1(t))) << t;

  const QRegularExpression constante(QStringLiteral(R"re((k\w+)\s*(?:=|\()\s*QStringLiteral\("(\w+)"\))re"));
  // Takes the word after INSERT INTO, in its variants, or after UPDATE. A conflict clause written
  // as DO UPDATE SET yields the word SET, which does no harm because no bounded table has that
  // name. A name filled in later, such as %1, is not matched.
  const QRegularExpression sql(
      QStringLiteral(R"re((?:INSERT(?: OR IGNORE| OR REPLACE| IGNORE)? INTO|UPDATE)\s+(\w+))re"));
  // Also matches calls of insert and update with a literal or a k constant as first argument, and
  // the shared save of the transport registers, where the table is the third. Inserting into a map
  // looks the same, so a word counts only if it is the name of a bounded table.
  const QRegularExpression chamada(QStringLiteral(
      R"re((?:(?:\.|->)(?:insert|update)\(|TransporteCadastro::gravar\(\s*\w+,\s*\w+,)\s*(?:QStringLiteral\("(\w+)"\)|(k\w+)))re"));
  const QString raiz = QStringLiteral(BALCORA_SOURCE_DIR) + QLatin1Char('/');
  QStringList faltam, semPasso;
  int vistos = 0;
  for (const char* pasta : {"src/repositories", "src/services"}) {
    QDirIterator it(raiz + QString::fromLatin1(pasta), {QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString caminho = it.next();
      // The root ends in a slash, so what remains starts at src/ and can be compared with the
      // paths in the two lists.
      const QString relativo = caminho.mid(raiz.size());
      // the pull, the first load and their checkpoints write rows checked where they were written
      if (relativo.startsWith(QLatin1String("src/services/sync_service/"))) continue;
      if (relativo == QLatin1String("src/repositories/limites_retaguarda.cpp")) continue;  // the step itself
      QFile f(caminho);
      // A file that cannot be read stops the test: skipping it would let its writers go unchecked.
      ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << relativo.toStdString();
      const QString fonte = QString::fromUtf8(f.readAll());
      QHash<QString, QString> nomes;
      for (auto m = constante.globalMatch(fonte); m.hasNext();) {
        const auto r = m.next();
        nomes.insert(r.captured(1), r.captured(2));
      }
      QSet<QString> escritas;
      for (auto m = sql.globalMatch(fonte); m.hasNext();) escritas.insert(m.next().captured(1));
      for (auto m = chamada.globalMatch(fonte); m.hasNext();) {
        const auto r = m.next();
        // A constant that this file does not define gives an empty name, which matches no table
        // and so changes nothing.
        escritas.insert(r.captured(1).isEmpty() ? nomes.value(r.captured(2)) : r.captured(1));
      }
      bool escreveLimitada = false;
      for (const QString& t : escritas) escreveLimitada = escreveLimitada || limitadas.contains(t);
      // Files that write no bounded table need no place in either list.
      if (!escreveLimitada) continue;
      ++vistos;
      // A file in the list of driven writers must also show, in its text, that it uses the shared
      // limits or the transport registers' save. A file in neither list is reported as missing;
      // one named with a reason is accepted without a further look.
      if (kArquivosDosEscritores.contains(relativo)) {
        // the transport registers take the step in their shared save
        if (!fonte.contains(QLatin1String("LimitesRetaguarda::")) &&
            !fonte.contains(QLatin1String("TransporteCadastro::gravar(")))
          semPasso << relativo;
      } else if (!kForaDaTabela.contains(relativo)) {
        faltam << relativo;
      }
    }
  }
  // To settle a name reported here, drive the writer in escritores() and add its file to
  // kArquivosDosEscritores, or add the file to kForaDaTabela with its reason.
  EXPECT_TRUE(faltam.isEmpty()) << "writers of bounded columns neither driven nor named: "
                                << faltam.join(QStringLiteral(", ")).toStdString();
  EXPECT_TRUE(semPasso.isEmpty()) << "driven writers without the shared step: "
                                  << semPasso.join(QStringLiteral(", ")).toStdString();
  // Each listed file is expected to be recognised as a writer, so the count cannot be lower than
  // the length of the list. A lower one means that the patterns no longer see the way tables are
  // written.
  EXPECT_GE(vistos, kArquivosDosEscritores.size());
  // The transport registers were accepted above for calling the shared save, which is only worth
  // something if that save takes the step itself; this looks for the call in its source.
  QFile transporte(raiz + QStringLiteral("src/repositories/transporte_cadastro.cpp"));
  ASSERT_TRUE(transporte.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(transporte.readAll()).contains(QLatin1String("LimitesRetaguarda::validarLinha")));
}

}  // namespace escritores_limitados
