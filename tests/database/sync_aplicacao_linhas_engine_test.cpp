// The rows the apply branches of the back office and the service vertical write for one recorded
// set of pulled changes (new rows under the server's and the local key names, sparse updates,
// deletions, references found here or not), compared with a reference file, on every engine.
// What another terminal sent must land the same on each, and the same after any rework of the
// branches: every payload key, alias and default is in the file.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>

#include "core/database/database_helper.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/utils/uuid_util.h"
#include "scratch_databases.h"
#include "services/sync_service/sync_service.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"
#include "test_paths.h"

namespace {

const char* const kReferencia = "sync_aplicacao_linhas";

// nome ends the test's name, in letters and digits as GoogleTest asks, and tipo decides how SetUp
// gets its database.
struct MotorLinhas {
  std::string nome;
  DatabaseType tipo;
};

void PrintTo(const MotorLinhas& m, std::ostream* os) { *os << m.nome; }

// One step of the recording: the changes of a page, then the rows of `tabela` named by `ids`
// as they stand after it.
struct Passo {
  // Written into the step's header in the recording, so a new wording also changes the reference
  // file.
  const char* titulo;
  // May be empty: the step then applies an empty page and just reads the rows, which shows what an
  // earlier step did to another table.
  QVariantList mudancas;
  const char* tabela;
  // Looked up in id and in sync_id. An id with no row is recorded with a count of 0, which is how
  // the steps show that a change did not enter.
  QStringList ids;
};

// The test builds lists of steps; executar applies each step's page through sync_ and adds the
// rows linhas reads back, with normalizar taking out what differs between runs and engines. The
// joined text is then compared with one file, so a value that varies must be normalized or kept
// out of the tables printed.
class SyncAplicacaoLinhasEngineTest : public ::testing::TestWithParam<MotorLinhas> {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    if (GetParam().tipo == DatabaseType::sqlite) {
      // SQLite works on its own copy of the model database, reached through the DatabaseHelper
      // singleton; this is why TearDown closes it there and not through db_.
      BancoModelo::usarCopia(dir_.filePath("pdv.db"));
      db_ = DatabaseHelper::instance().database();
    } else {
      BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
      const DatabaseConfiguration c = ScratchDatabases::migrated(GetParam().tipo);
      db_ = std::make_shared<ServerDatabaseProxy>(ScratchDatabases::connect(c), c.describe());
    }
    sync_ = std::make_unique<SyncService>(db_);
    // the server databases are shared by the tests of a run: ids of this test alone
    pre_ = UuidUtil::v4().left(8) + QLatin1Char('-');
    // the writes under test start here: each goes out with its row
    guarda_.armar(db_);
  }
  void TearDown() override {
    // The guard is checked first, while the service and the database are still there. db_ may be
    // null further down if SetUp stopped early.
    guarda_.verificar();
    sync_.reset();
    if (db_ && GetParam().tipo != DatabaseType::sqlite) db_->close();
    db_.reset();
    if (GetParam().tipo == DatabaseType::sqlite) DatabaseHelper::instance().close();
  }

  QString id(const char* s) const { return pre_ + QString::fromLatin1(s); }
  // Gives a change the envelope of a pulled page. The entity id travels outside the payload, so a
  // payload can be sparse or empty, and a new event id keeps two changes to the same row distinct.
  QVariantMap mudanca(const char* entity, const QString& entityId, const char* op, const QVariantMap& payload) const {
    return {{"entity", QString::fromLatin1(entity)},
            {"entity_id", entityId},
            {"operation", QString::fromLatin1(op)},
            {"event_id", UuidUtil::v4()},
            {"payload", payload}};
  }

  // A value as text the same on every engine: this test's prefix as "~", the apply time as
  // "<agora>" and its date as "<hoje>", the company as a name, numbers in one form, bytes in
  // hex.
  QString normalizar(const QVariant& v) const {
    // SQL null and an absent value print alike; an empty string does not, it goes on to the text
    // handling below.
    if (v.isNull() || !v.isValid()) return QStringLiteral("NULL");
    switch (v.typeId()) {
      // One engine may hand a flag over as a boolean and another as an integer: true and 1 both
      // print 1.
      case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
      case QMetaType::Int:
      case QMetaType::UInt:
      case QMetaType::LongLong:
      case QMetaType::ULongLong:
      case QMetaType::Double:
      case QMetaType::Float:
        return numero(v.toDouble());
      case QMetaType::QByteArray:
        return QStringLiteral("bytes:") + QString::fromLatin1(v.toByteArray().toHex());
      case QMetaType::QDateTime:
        return instante(v.toDateTime());
      case QMetaType::QDate:
        return data(v.toDate().toString(Qt::ISODate));
      default:
        break;
    }
    QString t = v.toString();
    // Decimals can also arrive as text: 2.50 and 2.5 both print 2.5. Whole numbers do not match,
    // so codes keep their leading zeros; a code such as 14.10 would lose its last zero, alike on
    // every engine.
    static const QRegularExpression num(QStringLiteral("^-?\\d+\\.\\d+$"));
    if (num.match(t).hasMatch()) return numero(t.toDouble());
    // The forms a time can have as text, with or without a fraction. fromString wants the whole
    // text to match, so a plain date falls through to data.
    for (const QString& formato : {QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"), QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"),
                                   QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")}) {
      QDateTime d = QDateTime::fromString(t, formato);
      if (d.isValid()) {
        // The parsed value is taken as local time; this relabels it as UTC without moving the
        // clock, so 13:00 stays 13:00. Without it the machine's time zone would shift the output
        // and the comparison with the window.
        d.setTimeZone(QTimeZone::utc());
        return instante(d);
      }
    }
    // the company is the database's own, not the same on every engine
    if (!empresa_.isEmpty() && t == empresa_) return QStringLiteral("<empresa>");
    // Comes after the company test, which compares the whole text. A date is replaced when it is
    // the entire text, while the prefix goes wherever it stands: Pix 1a2b3c4d-fp ends as Pix ~fp.
    t = data(t);
    return t.replace(pre_, QStringLiteral("~"));
  }
  // Up to 15 significant digits, without trailing zeros: 12000.0 gives 12000 and the noise of 0.1
  // + 0.2 gives 0.3. A whole number of 16 digits or more would turn to exponent form.
  static QString numero(double d) { return QString::number(d, 'g', 15); }
  QString instante(const QDateTime& d) const {
    // inicio_ and fim_ belong to the step being run, and both ends count. A time outside them is
    // printed in full, in UTC with milliseconds.
    if (d >= inicio_ && d <= fim_) return QStringLiteral("<agora>");
    return d.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
  }
  QString data(const QString& t) const {
    // The window can cross midnight in UTC, so the dates of both ends count as today.
    return t == inicio_.toString(QStringLiteral("yyyy-MM-dd")) || t == fim_.toString(QStringLiteral("yyyy-MM-dd"))
               ? QStringLiteral("<hoje>")
               : t;
  }

  QString linhas(const char* tabela, const QStringList& ids) {
    QString out;
    for (const QString& rid : ids) {
      // A table name cannot be bound as a parameter, so it is put into the text; it comes from the
      // literals of the steps. Looking in both columns finds a row whether the branch kept the
      // sent id as its key or as its sync_id.
      const DbRows rs = db_->rawQuery(
          QStringLiteral("SELECT * FROM %1 WHERE id = ? OR sync_id = ? ORDER BY id").arg(QString::fromLatin1(tabela)),
          {rid, rid});
      out += QStringLiteral("[%1] %2\n").arg(QString(rid).replace(pre_, QStringLiteral("~"))).arg(rs.size());
      for (const DbRow& r : rs) {
        QStringList colunas = r.keys();
        // Sorted by name, since column order can differ from one engine's schema to another. Every
        // column is printed, so adding one to a table changes the recording.
        std::sort(colunas.begin(), colunas.end());
        for (const QString& c : colunas) out += QStringLiteral("  %1 = %2\n").arg(c, normalizar(r.value(c)));
      }
    }
    return out;
  }

  QString executar(const QList<Passo>& passos) {
    QString out;
    for (const Passo& p : passos) {
      // The window opens a second early and then loses its milliseconds, so that a time an engine
      // stores in whole seconds still falls inside: a start at 10:00:05.700 opens it at 10:00:04.
      inicio_ = QDateTime::currentDateTimeUtc().addSecs(-1);
      inicio_.setTime(QTime(inicio_.time().hour(), inicio_.time().minute(), inicio_.time().second()));
      sync_->aplicarPagina(*db_, p.mudancas, ++cursor_);
      // Closed before linhas runs, because normalizar compares the times it reads with this
      // window.
      fim_ = QDateTime::currentDateTimeUtc().addSecs(1);
      out += QStringLiteral("## %1: %2\n").arg(QString::fromLatin1(p.tabela), QString::fromUtf8(p.titulo));
      out += linhas(p.tabela, p.ids);
    }
    return out;
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  std::unique_ptr<SyncService> sync_;
  QString pre_;
  qint64 cursor_ = 100;
  QDateTime inicio_;
  QDateTime fim_;
  // Empty until the test asks the service for it; without the check for that in normalizar, an
  // empty text would be taken for the company.
  QString empresa_;
};

TEST_P(SyncAplicacaoLinhasEngineTest, EachBranchWritesTheRecordedRows) {
  const QString filial = id("filial");
  {
    const auto preparo = preparoDoTeste();
    // The branch is the one base row not taken from a page; promotion_branch refers to it below.
    // Its code is cut from the prefix, as is the internal code of the product, and normalizar
    // would not recognize either: filiais and produtos are therefore not among the tables printed.
    db_->insert("filiais", {{"id", filial},
                            {"empresa_id", "empresa-principal"},
                            {"nome", "Loja " + pre_},
                            {"codigo", pre_.left(6)},
                            {"is_matriz", 0},
                            {"ativo", 1},
                            {"criado_em", "2026-12-01T08:00:00.000Z"},
                            {"atualizado_em", "2026-12-01T08:00:00.000Z"}});
  }
  empresa_ = sync_->tenantId();
  const QString forn = id("forn"), cli = id("cli"), prod = id("prod"), barras = id("789");
  // the bases the rows refer to, as they arrive from the server
  sync_->aplicarPagina(*db_,
                       {mudanca("fornecedores", forn, "INSERT",
                                {{"razao_social", "Distribuidora " + forn}, {"cnpj_cpf", "11222333000181"}}),
                        mudanca("clientes", cli, "INSERT", {{"nome", "Carla " + cli}}),
                        mudanca("produtos", prod, "INSERT",
                                {{"id", prod},
                                 {"sync_id", prod},
                                 {"codigo_interno", prod.right(12)},
                                 {"codigo_barras", barras},
                                 {"descricao", "Café " + prod},
                                 {"preco_venda_centavos", 1500},
                                 {"preco_custo_centavos", 700}})},
                       ++cursor_);
  // Stops here if the product did not arrive: the packages and items that point to it would
  // otherwise be recorded as if their reference were missing.
  ASSERT_EQ(db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM produtos WHERE id = ?"), {prod}).value_or(0), 1);

  const QString cp = id("cp"), cr = id("cr"), lc = id("lc"), lc2 = id("lc2"), emb = id("emb"), emb2 = id("emb2");
  // The promotion has two ids: promo is its entity id and uuid, promoOrigem the id in its payload.
  // The item and the branch link point to promoOrigem, while the steps look the promotion up by
  // promo.
  const QString fp = id("fp"), promo = id("promo"), promoOrigem = id("promo-origem"), pi = id("pi"), pf = id("pf");
  // Order matters: rows are inserted, changed and then deleted, and the promotion goes after its
  // item and branch link. Server and local names are mixed for the same record, as account_payable
  // and contas_pagar, so both aliases have to reach the same row. Where a payload gives two
  // references, as forn beside nao-existe, the recorded row shows which one counts.
  const QList<Passo> financeiro = {
      {"nova, chaves do servidor",
       {mudanca("account_payable", cp, "INSERT",
                {{"description", "Aluguel"},
                 {"document_number", "NF-77"},
                 {"amount_cents", 250000},
                 {"issue_date", "2025-03-01"},
                 {"due_date", "2025-03-10"},
                 {"paid_date", "2025-03-09"},
                 {"paid_amount_cents", 249000},
                 {"discount_cents", 1000},
                 {"interest_cents", 0},
                 {"status", "PAGA"},
                 {"payment_method_name", "Pix"},
                 {"notes", "março"},
                 {"supplier_id", forn},
                 {"version", 3}})},
       "contas_pagar",
       {cp}},
      {"atualizada com as chaves locais, o que falta volta ao padrão",
       {mudanca("contas_pagar", cp, "UPDATE",
                {{"descricao", "Aluguel da loja"},
                 {"valor_centavos", 260000},
                 {"fornecedor_sync_id", forn},
                 {"fornecedor_id", "nao-existe"}})},
       "contas_pagar",
       {cp}},
      {"excluída",
       {mudanca("contas_pagar", cp, "DELETE", {{"deleted_at", "2025-04-01T10:00:00.000Z"}})},
       "contas_pagar",
       {cp}},
      {"nova, chaves locais",
       {mudanca("contas_receber", cr, "INSERT",
                {{"descricao", "Venda a prazo"},
                 {"valor_centavos", 8990},
                 {"data_vencimento", "2025-05-05"},
                 {"data_recebimento", "2025-05-04"},
                 {"valor_recebido_centavos", 8990},
                 {"juros_multa_centavos", 10},
                 {"status", "RECEBIDA"},
                 {"observacao", "cliente antigo"},
                 {"cliente_sync_id", cli},
                 {"customer_id", "outro"}})},
       "contas_receber",
       {cr}},
      {"atualizada com as chaves do servidor",
       {mudanca("account_receivable", cr, "UPDATE",
                {{"description", "Venda a prazo (2)"}, {"received_amount_cents", 5000}, {"customer_id", cli}})},
       "contas_receber",
       {cr}},
      {"excluída", {mudanca("account_receivable", cr, "DELETE", {})}, "contas_receber", {cr}},
      {"novos: completo e só com a chave",
       {mudanca("financial_ledger", lc, "INSERT",
                {{"movement_date", "2025-02-02"},
                 {"type", "SAIDA"},
                 {"description", "Sangria"},
                 {"document_number", "S-1"},
                 {"amount_cents", 5000},
                 {"origin", "CAIXA"},
                 {"origin_id", "cx-1"},
                 {"payment_method_name", "Dinheiro"},
                 {"notes", "fim do dia"},
                 {"user_name", "Bia"}}),
        mudanca("livro_caixa", lc2, "INSERT", {{"sync_id", lc2}})},
       "livro_caixa",
       {lc, lc2}},
      {"excluído", {mudanca("livro_caixa", lc, "DELETE", {})}, "livro_caixa", {lc}},
      {"nova pelo código de barras do produto; outra de produto ausente não entra",
       {mudanca("product_package", emb, "INSERT",
                {{"barcode", id("7891")},
                 {"package_type", "CX"},
                 {"description", "Caixa com 12"},
                 {"conversion_factor", 12},
                 {"sale_price_cents", 16000},
                 {"product_sync_id", prod}}),
        mudanca("produto_embalagens", emb2, "INSERT", {{"produto_id", id("sem-produto")}, {"codigo_barras", "1"}})},
       "produto_embalagens",
       {emb, emb2}},
      {"atualizada com as chaves locais",
       {mudanca("produto_embalagens", emb, "UPDATE",
                {{"codigo_barras", barras}, {"fator_conversao", 6.5}, {"ativo", 0}, {"produto_id", prod}})},
       "produto_embalagens",
       {emb}},
      {"excluída", {mudanca("produto_embalagens", emb, "DELETE", {})}, "produto_embalagens", {emb}},
      {"nova: nome aparado e tipo em maiúsculas",
       {mudanca("payment_method", fp, "INSERT",
                {{"name", "  Pix " + fp + " "},
                 {"type", "voucher"},
                 {"icon", "qr_code"},
                 {"color_hex", "#000000"},
                 {"allows_change", 0},
                 {"fee_percent", 1.25},
                 {"fee_type", "PERCENTUAL"},
                 {"sort_order", 4},
                 // columns whose defaults the MariaDB schema lacks
                 {"codigo_fiscal_sefaz", "99"},
                 {"tipo_acrescimo", "PERCENTUAL"},
                 {"tipo_taxa_operadora", "PERCENTUAL"}})},
       "formas_pagamento",
       {fp}},
      {"atualizada com as chaves locais",
       {mudanca("formas_pagamento", fp, "UPDATE", {{"nome", "Pix " + fp}, {"taxa_percentual", 2}})},
       "formas_pagamento",
       {fp}},
      {"excluída",
       {mudanca("formas_pagamento", fp, "DELETE", {{"nome", "Pix " + fp}, {"tipo", "VOUCHER"}})},
       "formas_pagamento",
       {fp}},
      {"nova pelo uuid, com o id da origem",
       {mudanca("promotion", promo, "INSERT",
                {{"id", promoOrigem},
                 {"uuid", promo},
                 {"name", "Leve 3"},
                 {"description", "semana"},
                 {"start_at", "2025-06-01T03:00:00.000Z"},
                 {"end_at", "2025-06-08T02:59:59.000Z"},
                 {"priority", 10},
                 {"applies_all_branches", 0},
                 {"created_at", "2025-05-30T12:00:00.000Z"}})},
       "promocoes",
       {promo}},
      {"item novo pelo produto do servidor",
       {mudanca("promotion_item", pi, "INSERT",
                {{"sync_id", pi},
                 {"promotion_id", promoOrigem},
                 {"promotion_type", "percentual"},
                 {"discount_percent", 15.5},
                 {"min_quantity", 3},
                 {"product_sync_id", prod}})},
       "promocao_itens",
       {pi}},
      {"vínculo novo",
       {mudanca("promotion_branch", pf, "INSERT", {{"promotion_id", promoOrigem}, {"branch_id", filial}})},
       "promocao_filiais",
       {pf}},
      {"vínculo excluído",
       {mudanca("promocao_filiais", pf, "DELETE", {{"deleted_by", "gerente"}})},
       "promocao_filiais",
       {pf}},
      {"item excluído", {mudanca("promocao_itens", pi, "DELETE", {{"delete_reason", "fim"}})}, "promocao_itens", {pi}},
      {"excluída", {mudanca("promocoes", promo, "DELETE", {{"deleted_by", "gerente"}})}, "promocoes", {promo}},
  };

  // srvFalta and osFalta get an UPDATE with no INSERT before it, and nfSemChave an INSERT without
  // an access key; by their titles these steps expect no row for them.
  const QString srv = id("srv"), srvFalta = id("srv-falta"), os = id("os"), osFalta = id("os-falta"), osi = id("osi"),
                dps = id("dps"), nf = id("nf"), nfSemChave = id("nf-sem-chave"), ev = id("ev");
  // The rows depend on one another in this order: the item names os, the invoice names dps by its
  // sync id and the event names nf. After the event an empty step reads the invoice, to record
  // what the event did to it. dps and srv are deleted last, once no later step refers to them.
  const QList<Passo> servicos = {
      {"novo, completo",
       {mudanca("servicos", srv, "INSERT",
                {{"codigo_interno", "SRV-9"},
                 {"descricao", "Instalação"},
                 {"descricao_completa", "Instalação de ar"},
                 {"unidade", "H"},
                 {"valor_padrao_centavos", 12000},
                 {"codigo_lista_servico", "14.01"},
                 {"codigo_tributacao_nacional", "140101"},
                 {"aliquota_iss", 2.5},
                 {"iss_retido_padrao", 1}})},
       "servicos",
       {srv}},
      {"atualização parcial mantém o resto; atualização de um ausente não o cria",
       {mudanca("services", srv, "UPDATE", {{"descricao", "Instalação split"}}),
        mudanca("servico", srvFalta, "UPDATE", {{"descricao", "Nunca"}})},
       "servicos",
       {srv, srvFalta}},
      {"nova pelo cliente do servidor; atualização de uma ausente não a cria",
       {mudanca("ordens_servico", os, "INSERT",
                {{"numero", "42"},
                 {"empresa_id", "empresa-da-os"},
                 {"cliente_sync_id", cli},
                 {"cliente_nome", "Carla"},
                 {"status", "EM_ANDAMENTO"},
                 {"data_abertura", "2025-07-01T13:00:00.000Z"},
                 {"valor_total_centavos", 12000},
                 {"valor_liquido_centavos", 12000}}),
        mudanca("service_orders", osFalta, "UPDATE", {{"cliente_nome", "Nunca"}})},
       "ordens_servico",
       {os, osFalta}},
      {"item novo pelas chaves de sincronização",
       {mudanca("service_order_items", osi, "INSERT",
                {{"ordem_servico_sync_id", os},
                 {"ordem_servico_id", "outra"},
                 {"servico_id", srv},
                 {"quantidade", 2},
                 {"valor_unitario_centavos", 6000},
                 {"valor_total_centavos", 12000}})},
       "ordem_servico_itens",
       {osi}},
      {"item excluído", {mudanca("ordem_servico_itens", osi, "DELETE", {})}, "ordem_servico_itens", {osi}},
      {"excluída", {mudanca("ordem_servico", os, "DELETE", {})}, "ordens_servico", {os}},
      {"nova, com o ISS retido",
       {mudanca("nfse_dps", dps, "INSERT",
                {{"numero", 7},
                 {"serie", "900"},
                 {"competencia", "2025-07-01"},
                 {"prestador_cnpj_cpf", "11222333000181"},
                 {"prestador_municipio_ibge", "3550308"},
                 {"tomador_cnpj_cpf", "52998224725"},
                 {"tomador_razao", "Carla"},
                 {"codigo_tributacao_nacional", "140101"},
                 {"discriminacao_servico", "Instalação"},
                 {"valor_servico_centavos", 12000},
                 {"aliquota_iss", 2.5},
                 {"valor_iss_centavos", 300},
                 {"iss_retido", true}})},
       "nfse_dps",
       {dps}},
      {"nota nova pelo DPS; sem chave de acesso não entra",
       {mudanca("nfse", nf, "INSERT",
                {{"chave_acesso", "35" + nf},
                 {"dps_sync_id", dps},
                 {"numero_nfse", "abc"},
                 {"codigo_verificacao", "X1"},
                 {"danfse_pdf", QString::fromLatin1(QByteArray("%PDF-1.4 teste").toBase64())},
                 {"xml_nfse", "<NFSe/>"}}),
        mudanca("nota_fiscal_servico", nfSemChave, "INSERT", {{"numero_nfse", 2}})},
       "nfse",
       {nf, nfSemChave}},
      {"evento de cancelamento",
       {mudanca("nfse_evento", ev, "INSERT", {{"nfse_sync_id", nf}, {"sequencia_evento", 1}})},
       "nfse_eventos",
       {ev}},
      {"a nota do evento cancelada", {}, "nfse", {nf}},
      {"excluída", {mudanca("dps", dps, "DELETE", {})}, "nfse_dps", {dps}},
      {"excluído", {mudanca("servicos", srv, "DELETE", {})}, "servicos", {srv}},
  };

  // C++ does not fix which operand runs first. Either order gives the same text, because the two
  // lists share just the base rows and the results are joined as written.
  const QString obtido = executar(financeiro) + executar(servicos);
  // one recording for every engine: each gives a column the default SQLite gives it
  const QString arquivo = QString::fromLatin1(kReferencia) + QStringLiteral(".txt");
  QFile referencia(QStringLiteral(BALCORA_SOURCE_DIR "/tests/fixtures/sync/") + arquivo);
  // Without a reference the test fails after writing what it obtained to the build folder; the
  // file has to be put among the fixtures before a run can pass. The engines use the same name, so
  // the last one run leaves its text there.
  if (!referencia.open(QIODevice::ReadOnly)) {
    QFile novo(QStringLiteral(BALCORA_BINARY_DIR "/") + arquivo);
    if (novo.open(QIODevice::WriteOnly)) novo.write(obtido.toUtf8());
    FAIL() << "sem o arquivo de referência; gerado em " << novo.fileName().toStdString();
  }
  // Both sides are compared as one UTF-8 string, so a difference in a single column fails the
  // test. The file is read as bytes: it needs plain line feeds, or every line would differ.
  EXPECT_EQ(obtido.toStdString(), QString::fromUtf8(referencia.readAll()).toStdString());
}

std::string nomeMotorLinhas(const ::testing::TestParamInfo<MotorLinhas>& info) { return info.param.nome; }

INSTANTIATE_TEST_SUITE_P(Motores, SyncAplicacaoLinhasEngineTest,
                         ::testing::Values(MotorLinhas{"sqlite", DatabaseType::sqlite},
                                           MotorLinhas{"postgresql", DatabaseType::postgresql},
                                           MotorLinhas{"mariadb", DatabaseType::mysql}),
                         nomeMotorLinhas);

}  // namespace
