/*
 * Checks, without a database, the texts and maps that the audit code produces from given values.
 * Fields become an AuditLogModel and then a row through toMap, with sensitive details masked on
 * the way; rows made by rowWith go back through fromMap, which fills gaps with defaults or with
 * guesses from the event's name. Further tests cover the difference between two versions of a row
 * and the columns stamped from the current login. Expected JSON is compared as exact text, so key
 * order matters: AuditDetails keeps the order of insertion, while QVariantMap sorts by key.
 * AuditContext is shared by the whole process, so the tests that set it clear it before and after.
 */
#include <gtest/gtest.h>

#include "core/audit/audit_context.h"
#include "core/audit/audit_details.h"
#include "core/audit/audit_log_model.h"
#include "core/audit/audit_sanitizer.h"
#include "core/audit/audit_service.h"
#include "core/audit/auditable_repository_helper.h"
#include "core/audit/auditoria_fiscal_model.h"

#include <QDateTime>
#include <QTimeZone>

namespace {

// Builds a row as if read from the database. Columns not listed are missing, not null, and the
// readers may treat the two differently. Keys are taken as Latin-1 and so must be plain ASCII;
// values pass through QVariant, which reads them as UTF-8, so accents survive there.
QVariantMap rowWith(std::initializer_list<std::pair<const char*, QVariant>> values) {
  QVariantMap row;
  for (const auto& [k, v] : values) row.insert(QString::fromLatin1(k), v);
  return row;
}

}  // namespace

// Keys match whatever their capitals or surrounding spaces, and also when a sensitive word is only
// part of them. Only the value is replaced; the key keeps its spelling and its place.
TEST(AuditSanitizerTest, MasksSensitiveKeysKeepingOrderAndSpelling) {
  const AuditDetails in{{"Senha", "abc"}, {"api-key", "k-1"}, {"campanha", "verão"}, {" Token ", "t"}, {"valor", 10}};
  const AuditDetails out = AuditSanitizer::sanitize(in);
  EXPECT_EQ(out.keys(), (QStringList{"Senha", "api-key", "campanha", " Token ", "valor"}));
  EXPECT_EQ(out.value("Senha").toString(), "[PROTEGIDO]");
  EXPECT_EQ(out.value("api-key").toString(), "[PROTEGIDO]");
  EXPECT_EQ(out.value("campanha").toString(), "[PROTEGIDO]");  // contains "pan"
  EXPECT_EQ(out.value(" Token ").toString(), "[PROTEGIDO]");
  EXPECT_EQ(out.value("valor").toInt(), 10);
  EXPECT_EQ(AuditSanitizer::sanitize(out), out);  // idempotent
}

// A text that parses as a JSON object or array is masked at every depth and written back
// compactly, without its outer spaces. Any other text, broken JSON included, returns character for
// character. A masked number turns into text: {"pin": 1} becomes {"pin":"[PROTEGIDO]"}.
TEST(AuditSanitizerTest, TextsHoldingJson) {
  struct Case {
    QString in;
    QString expected;
  };
  const Case cases[] = {
      {R"( {"usuario": "ana", "nested": {"password": "x"}, "lista": [{"pin": 1}]} )",
       R"({"usuario":"ana","nested":{"password":"[PROTEGIDO]"},"lista":[{"pin":"[PROTEGIDO]"}]})"},
      {"{not json}", "{not json}"},
      {"  texto comum  ", "  texto comum  "},
      {R"(["a", {"cvv": "123"}])", R"(["a",{"cvv":"[PROTEGIDO]"}])"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AuditSanitizer::sanitize(QVariant(c.in)).toString(), c.expected) << c.in.toStdString();
  }
}

TEST(AuditSanitizerTest, UnencodableValuesBecomeText) {
  const QDateTime when(QDate(2026, 3, 5), QTime(8, 4, 9), QTimeZone::utc());
  const QVariantMap before{{"quando", when}, {"senha_hash", "h"}, {"n", 1}};
  const auto json = AuditSanitizer::sanitizeToJsonString(before);
  ASSERT_TRUE(json.has_value());
  // The keys come out sorted because the input is a QVariantMap. The date, which JSON cannot hold,
  // becomes UTC text with milliseconds.
  EXPECT_EQ(*json, R"({"n":1,"quando":"2026-03-05T08:04:09.000Z","senha_hash":"[PROTEGIDO]"})");
  // A null value gives no JSON at all, not the text "null".
  EXPECT_FALSE(AuditSanitizer::sanitizeToJsonString(QVariant()).has_value());
}

TEST(AuditLogModelTest, RowFormHas28ColumnsInOrderWithDefaults) {
  AuditLogFields f;
  f.evento = "Venda finalizada";
  f.detalhes = AuditDetails{{"z", 1}, {"a", "dois"}, {"senha", "s"}};
  // 23:30 at three hours behind UTC is 02:30 UTC on the following day, here also in the next
  // month.
  f.criadoEm = QDateTime(QDate(2026, 1, 31), QTime(23, 30, 0), QTimeZone(-3 * 3600));
  const AuditLogModel m(f);
  const QVariantMap row = m.toMap();
  EXPECT_EQ(row.size(), 28);
  EXPECT_EQ(AuditLogModel::columnNames().size(), 28);
  // Together with the two sizes above, this shows that the row holds the listed columns and no
  // others.
  for (const QString& c : AuditLogModel::columnNames()) EXPECT_TRUE(row.contains(c)) << c.toStdString();
  // No id was given, so one is generated; 36 is the length of a UUID written without braces.
  EXPECT_EQ(row.value("id").toString().size(), 36);
  EXPECT_EQ(row.value("acao").toString(), "UPDATE");
  EXPECT_EQ(row.value("source").toString(), "USER");
  EXPECT_EQ(row.value("modulo").toString(), "PDV");
  EXPECT_EQ(row.value("origem").toString(), "Terminal local");
  EXPECT_EQ(row.value("sync_status").toString(), "pending");
  EXPECT_EQ(row.value("versao").toInt(), 1);
  // The order of insertion survives in the stored text, z before a, which a sorted map would have
  // turned round.
  EXPECT_EQ(row.value("detalhes_json").toString(), R"({"z":1,"a":"dois","senha":"[PROTEGIDO]"})");
  // behind UTC: stored with the next day's UTC date
  EXPECT_EQ(row.value("criado_em").toString(), "2026-02-01T02:30:00.000Z");
}

TEST(AuditLogModelTest, ReaderFallbacks) {
  const AuditLogModel noEvent = AuditLogModel::fromMap(rowWith({{"id", "x"}, {"criado_em", "2026-03-05T08:04:09Z"}}));
  EXPECT_EQ(noEvent.evento(), "DESCONHECIDO");
  EXPECT_EQ(noEvent.modulo(), "Sistema");
  EXPECT_EQ(noEvent.acao(), "UPDATE");
  EXPECT_EQ(noEvent.syncStatus(), "pending");

  const AuditLogModel odd = AuditLogModel::fromMap(
      rowWith({{"evento", "X"}, {"detalhes_json", "[1,2]"}, {"versao", "2.0"}, {"sync_status", ""}}));
  // The details must be a JSON object. An array, or text that is not JSON, reads as no details and
  // does not fail.
  EXPECT_TRUE(odd.detalhes().isEmpty());
  // The text "2.0" is not accepted as a version and falls back to 1, while the integer 3 below is
  // taken.
  EXPECT_EQ(odd.versao(), 1);
  // An empty status is kept; "pending" stands in only for a missing column, as in noEvent above.
  EXPECT_EQ(odd.syncStatus(), "");
  EXPECT_TRUE(AuditLogModel::fromMap(rowWith({{"detalhes_json", "não é json"}})).detalhes().isEmpty());

  const AuditLogModel ordered =
      AuditLogModel::fromMap(rowWith({{"detalhes_json", R"({"z":1,"a":{"k":"v"}})"}, {"versao", 3}}));
  EXPECT_EQ(ordered.detalhes().keys(), (QStringList{"z", "a"}));
  EXPECT_EQ(ordered.versao(), 3);
}

// A damaged date must not cost the row: the model remembers that the moment is unknown, shows
// placeholders, and keeps the original text for writing.
TEST(AuditLogModelTest, UnreadableDateKeepsRowWithUnknownDate) {
  const AuditLogModel m =
      AuditLogModel::fromMap(rowWith({{"id", "a1"}, {"evento", "X"}, {"criado_em", "ontem à tarde"}}));
  EXPECT_EQ(m.id(), "a1");
  EXPECT_FALSE(m.criadoEmConhecido());
  EXPECT_EQ(m.dataHoraFormatada(), "Data desconhecida");
  EXPECT_EQ(m.dataFormatada(), "Data desconhecida");
  EXPECT_EQ(m.horaFormatada(), "--:--:--");
  // writing it back keeps what was stored
  EXPECT_EQ(m.toMap().value("criado_em").toString(), "ontem à tarde");

  // Without a zone suffix the clock time is shown as stored, so the expected text does not depend
  // on the machine's time zone.
  const AuditLogModel ok = AuditLogModel::fromMap(rowWith({{"criado_em", "2026-03-05T08:04:09"}}));
  EXPECT_EQ(ok.dataHoraFormatada(), "05/03/2026 08:04:09");
  EXPECT_EQ(ok.dataFormatada(), "05/03/2026");
  EXPECT_EQ(ok.horaFormatada(), "08:04:09");
}

// Capitals do not matter to the guesses. When the event says nothing the type decides:
// EVENTO_QUALQUER is "Fiscal" with nota_fiscal and "Clientes" with cliente. With no clue at all
// the module is "Sistema" and the action UPDATE.
TEST(AuditLogModelTest, Inference) {
  struct ModuloCase {
    const char* evento;
    std::optional<QString> tipo;
    const char* modulo;
  };
  const ModuloCase modulos[] = {
      {"Divergência de caixa", QString("caixa"), "Caixa"},   {"ALTERACAO_USUARIO", std::nullopt, "Usuários"},
      {"EVENTO_QUALQUER", QString("nota_fiscal"), "Fiscal"}, {"EVENTO_QUALQUER", QString("cliente"), "Clientes"},
      {"APLICAR_DESCONTAR", std::nullopt, "Financeiro"},     {"Venda finalizada", std::nullopt, "PDV"},
      {"sync_lote", std::nullopt, "Sincronização"},          {"nada", std::nullopt, "Sistema"},
  };
  for (const auto& c : modulos) {
    EXPECT_EQ(AuditLogModel::inferModulo(c.evento, c.tipo), c.modulo) << c.evento;
  }
  const std::pair<const char*, const char*> acoes[] = {
      {"USER_LOGOUT", "LOGOUT"},           {"PAGAMENTO_ESTORNO", "REVERSE"}, {"CADASTRO_CLIENTE", "CREATE"},
      {"inativar_produto", "SOFT_DELETE"}, {"REATIVAR", "RESTORE"},          {"qualquer", "UPDATE"},
  };
  for (const auto& [evento, acao] : acoes) {
    // An empty action is inferred just like a missing one, unlike the empty sync_status above,
    // which is kept.
    EXPECT_EQ(AuditLogModel::fromMap(rowWith({{"evento", evento}, {"acao", ""}})).acao(), acao) << evento;
  }
}

TEST(AuditLogModelTest, DisplayHelpers) {
  const std::pair<const char*, quint32> cores[] = {
      {"NFC-e cancelada", 0xFFEF4444u},
      {"Balança desconectada", 0xFFF59E0Bu},
      {"Novo usuário criado", 0xFF18B150u},
      {"Venda finalizada", 0xFF2563EBu},
  };
  for (const auto& [evento, cor] : cores) {
    EXPECT_EQ(AuditLogModel(AuditLogFields{.evento = evento}).corIcone(), cor) << evento;
  }

  AuditLogFields cancel{.evento = "Cancelamento de venda"};
  cancel.detalhes = AuditDetails{{"valor", "R$ 89,50"}, {"motivo", "Cliente desistiu."}};
  EXPECT_EQ(AuditLogModel(cancel).detalhesResumo(), "Valor: R$ 89,50\nMotivo: Cliente desistiu.");

  AuditLogFields generic{.evento = "Outro evento"};
  generic.detalhes =
      AuditDetails{{"_interno", 1}, {"valor_total", "R$ 5,00"}, {"forma_pagamento", "PIX"}, {"parcelas", 2}};
  // Two of the four entries appear; _interno and parcelas stay out. Labels are made from the keys,
  // with spaces for underscores and a capital first letter.
  EXPECT_EQ(AuditLogModel(generic).detalhesResumo(), "Valor total: R$ 5,00\nForma pagamento: PIX");

  AuditLogFields div{.evento = "Divergência de caixa"};
  div.detalhes = AuditDetails{{"esperado", "500,00"}, {"valor_contado", "R$ 485,00"}};
  // The "R$ " is added only where it is missing: "500,00" gains it, "R$ 485,00" is not given a
  // second one. The shorter key esperado still gets the full label.
  EXPECT_EQ(AuditLogModel(div).detalhesResumo(), "Valor esperado: R$ 500,00\nValor contado: R$ 485,00");

  EXPECT_EQ(AuditLogModel(AuditLogFields{.evento = "X"}).detalhesResumo(), "Operação registrada com sucesso");

  AuditLogFields twice{.evento = "X"};
  // JSON encoded twice: a JSON string whose content is itself an object. afterMap undoes both
  // layers, while the array in beforeJson is no object and gives no map.
  twice.afterJson = QString(R"("{\"preco\":25.9,\"produto\":\"Arroz 5kg\"}")");
  twice.beforeJson = QString("[1]");
  const auto after = AuditLogModel(twice).afterMap();
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->keys(), (QStringList{"preco", "produto"}));
  EXPECT_FALSE(AuditLogModel(twice).beforeMap().has_value());
}

TEST(AuditServiceDiffTest, SkipsVersionAndTimestamps) {
  const QVariantMap before{{"nome", "A"}, {"version", 1}, {"atualizado_em", "t1"}, {"preco", 10}};
  // preco holds 10 as int before and as qlonglong after, so equal numbers of different types must
  // not count as a change.
  const QVariantMap after{
      {"nome", "B"}, {"version", 2}, {"atualizado_em", "t2"}, {"preco", qlonglong(10)}, {"ativo", 1}};
  const AuditDetails diff = AuditService::computeDiff(before, after);
  // A sorted map would put ativo first; the diff lists the fields of the earlier row before those
  // found only in the later one.
  ASSERT_EQ(diff.keys(), (QStringList{"nome", "ativo"}));
  const AuditDetails nome = AuditDetails::fromVariant(diff.value("nome"));
  EXPECT_EQ(nome.value("de").toString(), "A");
  EXPECT_EQ(nome.value("para").toString(), "B");
  const AuditDetails ativo = AuditDetails::fromVariant(diff.value("ativo"));
  // A field that did not exist before has an invalid "de", not a zero or an empty text.
  EXPECT_FALSE(ativo.value("de").isValid());
  EXPECT_EQ(ativo.value("para").toInt(), 1);
  EXPECT_TRUE(AuditService::computeDiff(before, before).isEmpty());
}

// An update that leaves columns out (the login's stamps, the removal's) kept them: the diff shows
// only what was written; a removal (nothing after) shows every field going.
TEST(AuditServiceDiffTest, ColumnsTheWriteLeftOutAreNotShownAsNulled) {
  const QVariantMap before{{"nome", "A"}, {"ultimo_acesso", "2024-05-01"}, {"bloqueado_ate", "2024-05-02"}};
  const AuditDetails diff = AuditService::computeDiff(before, {{"nome", "B"}});
  EXPECT_EQ(diff.keys(), (QStringList{"nome"}));
  // An empty map is the one case in which missing columns count as gone, which is how a removal
  // lists the whole row.
  EXPECT_EQ(AuditService::computeDiff(before, {}).keys(), (QStringList{"bloqueado_ate", "nome", "ultimo_acesso"}));
}

// Amounts are in cents and thousands are not separated. For -7 the whole part is 0, which carries
// no sign, so the minus has to be written separately: "R$ -0,07".
TEST(AuditServiceDiffTest, MoneyText) {
  EXPECT_EQ(AuditService::formatarDinheiro(50000), "R$ 500,00");
  EXPECT_EQ(AuditService::formatarDinheiro(125005), "R$ 1250,05");
  EXPECT_EQ(AuditService::formatarDinheiro(-7), "R$ -0,07");
}

class AuditContextTest : public ::testing::Test {
 protected:
  // Clearing on both sides keeps a login left by another test out of this one, and this one's
  // login out of the next.
  void SetUp() override { AuditContext::clear(); }
  void TearDown() override { AuditContext::clear(); }
};

TEST_F(AuditContextTest, LoginAndLogoutReplaceTheContext) {
  // A copy, not a reference, so its operationId can still be compared after later logins replace
  // the context.
  const AuditContext system = AuditContext::current();
  EXPECT_EQ(system.source(), AuditSource::system);
  EXPECT_EQ(system.usuarioNome(), "Sistema");
  EXPECT_FALSE(system.usuarioId().has_value());

  AuditContext::setUsuario(QString("emp-1"), QString("fil-1"), "u1", "Ana");
  const AuditContext ana = AuditContext::current();
  EXPECT_EQ(ana.source(), AuditSource::user);
  EXPECT_EQ(ana.usuarioId().value_or(""), "u1");
  // Each login starts a new operation id, which sets apart what is done under it.
  EXPECT_NE(ana.operationId(), system.operationId());

  AuditContext::setUsuario(std::nullopt, std::nullopt, "u2", "Bia");  // keeps company and store
  const AuditContext bia = AuditContext::current();
  EXPECT_EQ(bia.empresaId().value_or(""), "emp-1");
  EXPECT_EQ(bia.filialId().value_or(""), "fil-1");
  EXPECT_NE(bia.operationId(), ana.operationId());

  AuditContext::clear();
  EXPECT_EQ(AuditContext::current().source(), AuditSource::system);
  // clear() also forgets the company, which a login without one would otherwise have carried on.
  EXPECT_FALSE(AuditContext::current().empresaId().has_value());
}

TEST_F(AuditContextTest, StampColumns) {
  // Nobody is logged in here. A creation date already present is kept, and the author and company
  // columns are left out altogether instead of being written as null.
  const QVariantMap inserted = AuditableRepositoryHelper::applyAuditOnInsert({{"nome", "x"}, {"criado_em", "antes"}});
  EXPECT_EQ(inserted.value("criado_em").toString(), "antes");
  EXPECT_TRUE(inserted.value("atualizado_em").toString().endsWith('Z'));
  EXPECT_EQ(inserted.value("version").toInt(), 1);
  EXPECT_FALSE(inserted.contains("criado_por"));
  EXPECT_FALSE(inserted.contains("empresa_id"));
  const QVariantMap nullVersion = AuditableRepositoryHelper::applyAuditOnInsert({{"version", QVariant()}});
  // The first version is set only when the key is missing; a version that is present but null
  // stays null.
  EXPECT_FALSE(nullVersion.value("version").isValid());

  AuditContext::setUsuario(QString("emp-1"), std::nullopt, "u1", "Ana");
  const QVariantMap logged = AuditableRepositoryHelper::applyAuditOnInsert({{"nome", "x"}});
  EXPECT_EQ(logged.value("criado_por").toString(), "Ana");
  EXPECT_EQ(logged.value("atualizado_por").toString(), "Ana");
  EXPECT_EQ(logged.value("empresa_id").toString(), "emp-1");

  // The second argument is the version before the update, so 4 is written as 5.
  const QVariantMap updated = AuditableRepositoryHelper::applyAuditOnUpdate({{"nome", "y"}}, 4);
  EXPECT_EQ(updated.value("version").toInt(), 5);
  EXPECT_EQ(updated.value("atualizado_por").toString(), "Ana");

  AuditContext::clear();
  const QVariantMap del = AuditableRepositoryHelper::buildSoftDeleteMap("   ");
  // A blank reason is replaced by the standard sentence, and without a login the deletion is
  // signed "Sistema".
  EXPECT_EQ(del.value("motivo_exclusao").toString(), "Exclusão solicitada pelo usuário");
  EXPECT_EQ(del.value("deletado_por").toString(), "Sistema");
  EXPECT_EQ(del.value("ativo").toInt(), 0);
  // The version is raised only when the caller passes the current one, as with 2 becoming 3 below.
  EXPECT_FALSE(del.contains("version"));
  EXPECT_EQ(AuditableRepositoryHelper::buildSoftDeleteMap(" duplicado ", 2).value("version").toInt(), 3);
  EXPECT_EQ(AuditableRepositoryHelper::buildSoftDeleteMap(" duplicado ").value("motivo_exclusao").toString(),
            "duplicado");
}

TEST(AuditoriaFiscalModelTest, ReaderFallbacks) {
  const AuditoriaFiscalModel m = AuditoriaFiscalModel::fromMap(rowWith({{"empresa_id", "e1"}, {"criado_em", "xx"}}));
  EXPECT_EQ(m.categoria, "GERAL");
  EXPECT_EQ(m.operacao, "OPERACAO");
  EXPECT_EQ(m.resultado, "SUCESSO");
  EXPECT_EQ(m.usuarioNome, "Sistema");
  EXPECT_FALSE(m.usuarioId.has_value());
  EXPECT_FALSE(m.id.isEmpty());
  // An unreadable date becomes the current time here, whereas AuditLogModel marks it unknown and
  // keeps the text. The five seconds allow for a slow run.
  EXPECT_LE(qAbs(m.criadoEm.secsTo(QDateTime::currentDateTime())), 5);

  AuditoriaFiscalModel local;
  local.criadoEm = QDateTime(QDate(2026, 3, 5), QTime(8, 4, 9, 120));
  // Stored as local time with milliseconds and no zone suffix, unlike the UTC text of
  // AuditLogModel.
  EXPECT_EQ(local.toMap().value("criado_em").toString(), "2026-03-05T08:04:09.120");
  EXPECT_EQ(local.toMap().keys().size(), 11);
}
