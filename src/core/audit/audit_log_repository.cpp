/*
 * Turns audit records into rows of audit_logs and reads them back as filtered pages, totals and
 * lists of choices. Both insert and logEvent end in gravarRegistroAuditoria, which fills in a
 * missing company and lets errors through; their callers decide whether a failure is logged or
 * thrown. getAll and countFiltered build their conditions with the same condicoesDe, so a total
 * always describes the same rows as its pages. The demonstration rows are a fixed table, dated
 * back from the current day and written through insert like other records.
 */
#include "core/audit/audit_log_repository.h"

#include "core/database/escopo_de_operacao.h"

#include "core/audit/audit_context.h"
#include "core/audit/audit_log_model.h"
#include "core/database/database_helper.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"

#include <QCryptographicHash>
#include <QHash>

namespace {

// AppException carries its own message, read with mensagem(); the pointer form of dynamic_cast
// gives null for other exceptions, which fall back to what() read as UTF-8.
QString describe(const std::exception& e) {
  if (const auto* app = dynamic_cast<const AppException*>(&e)) return app->mensagem();
  return QString::fromUtf8(e.what());
}

void warnLost(const QString& error) {
  Log::warn(QStringLiteral("[AuditService] Erro ao gravar auditoria (não-bloqueante): ") + error);
}

bool filtraPor(const QString& valor) { return !valor.isEmpty() && valor != QLatin1String("TODOS"); }

// The n-th ? in `where` takes the n-th entry of `args`, so a condition and its values must be
// added together. Both are empty when nothing filters.
struct Condicoes {
  QString where;
  QVariantList args;
};

// Collects one SQL fragment per active filter and joins them with AND. Values are only ever bound,
// not written into the text: company "E1" with modulo "PDV" gives "empresa_id = ? AND modulo = ?"
// and the arguments E1, PDV.
Condicoes condicoesDe(const AuditLogFiltro& f) {
  QStringList partes;
  QVariantList args;
  // a company sees only its own rows; rows without a company are shown to none
  if (!f.empresaId.isEmpty()) {
    partes << QStringLiteral("empresa_id = ?");
    args << f.empresaId;
  }
  if (filtraPor(f.modulo)) {
    partes << QStringLiteral("modulo = ?");
    args << f.modulo;
  }
  if (filtraPor(f.evento)) {
    partes << QStringLiteral("evento = ?");
    args << f.evento;
  }
  if (filtraPor(f.situacao)) {
    partes << QStringLiteral("situacao = ?");
    args << f.situacao;
  }
  if (filtraPor(f.usuario)) {
    // The parentheses keep the OR together once the fragments are joined with AND; without them a
    // matching name would bypass the company filter. The same value is bound twice, once for each
    // ?.
    partes << QStringLiteral("(usuario_id = ? OR usuario_nome = ?)");
    args << f.usuario << f.usuario;
  }
  // stored as UTC ISO text, so text comparison is time comparison
  if (f.dataInicio) {
    partes << QStringLiteral("criado_em >= ?");
    args << DateFormatter::toIsoString(*f.dataInicio);
  }
  if (f.dataFim) {
    partes << QStringLiteral("criado_em <= ?");
    args << DateFormatter::toIsoString(*f.dataFim);
  }
  if (f.termoBusca && !f.termoBusca->trimmed().isEmpty()) {
    // A NULL column makes its own LIKE yield NULL, which does not stop another column of the group
    // from matching.
    partes << QStringLiteral(
        "(descricao LIKE ? OR detalhes_json LIKE ? OR motivo LIKE ? OR usuario_nome LIKE ? OR entidade_id LIKE ? "
        "OR terminal_id LIKE ? OR ip_origem LIKE ?)");
    const QString padrao = QLatin1Char('%') + f.termoBusca->trimmed() + QLatin1Char('%');
    // The count must equal the number of LIKE placeholders above; adding a column to the search
    // means raising it too. A term " 12547 " is bound seven times as "%12547%".
    for (int i = 0; i < 7; ++i) args << padrao;
  }
  // Joining an empty list gives an empty text, which countFiltered tests before it writes WHERE.
  return {partes.join(QStringLiteral(" AND ")), args};
}

// --- demonstration rows --------------------------------------------------------------

struct Pessoa {
  // Both pointers refer to string literals, so copies of a Pessoa stay valid for the whole run.
  // The id is plain ASCII, while the name may hold accents and has to be read as UTF-8.
  const char* id;
  const char* nome;
};
const Pessoa kCaixa1{"usr-demo-caixa-01", "Carlos Mendes"};
const Pessoa kCaixa2{"usr-demo-caixa-02", "Juliana Rocha"};
const Pessoa kGerente{"usr-demo-gerente", "Ricardo Nunes"};
const Pessoa kGestora{"usr-demo-gestora", "Patrícia Lopes"};
const Pessoa kAdmin{"usr-demo-admin", "Administrador"};
const Pessoa kSistema{"usr-sistema", "Sistema"};

QString ipDoTerminal(const QString& terminal) {
  static const QHash<QString, QString> ips = {
      {QStringLiteral("Caixa 01"), QStringLiteral("192.168.0.101")},
      {QStringLiteral("Caixa 02"), QStringLiteral("192.168.0.102")},
      {QStringLiteral("Terminal 01"), QStringLiteral("192.168.0.11")},
      {QStringLiteral("Terminal 02"), QStringLiteral("192.168.0.12")},
      {QStringLiteral("Terminal 03"), QStringLiteral("192.168.0.13")},
  };
  // A terminal that is not in the table gives a null text.
  return ips.value(terminal);
}

// Rows are filled by position in linhasDemo, so the order of these fields is part of the table:
// swapping two neighbouring text fields would still compile and mix up the columns.
struct LinhaDemo {
  const char* id;
  // Counted back from the day of seeding, 0 being that day, which keeps the samples recent
  // whenever they are created.
  int diasAtras;
  QTime hora;
  const char* acao;
  const char* evento;
  const char* modulo;
  const char* entidadeTipo;
  const char* entidadeId;
  const char* terminal;
  Pessoa usuario;
  const char* perfil;
  const char* situacao;
  QString descricao;
  const char* motivo;
  AuditDetails detalhes;
};

// The rows run from newest to oldest, over day offsets 0 to 3. The ids are only prefixes of the
// stored ones, and popularDadosDemonstracaoSeVazio recognises two of the rows by how their ids
// begin, so renaming those ids drops the extra values they receive there.
QList<LinhaDemo> linhasDemo() {
  auto u = [](const char* s) { return QString::fromUtf8(s); };
  return {
      {"aud-venda-canc-12547", 0, QTime(8, 14, 32), "CANCEL", "Cancelamento de venda", "PDV", "venda", "12547",
       "Caixa 02", kCaixa1, "Operador de Caixa", "Registro de cancelamento", u("Venda nº 12547 cancelada."),
       "Cliente desistiu.",
       AuditDetails{{u("numero_venda"), u("12547")},
                    {u("valor_venda"), u("R$ 89,50")},
                    {u("valor"), u("R$ 89,50")},
                    {u("motivo"), u("Cliente desistiu.")},
                    {u("forma_pagamento"), u("Cartão (cancelado)")},
                    {u("itens_venda"), u("3 itens")},
                    {u("cliente"), u("Marcos Vieira (123.456.789-09)")},
                    {u("autorizado_por"), u(kGerente.nome) + u(" (Gerente)")}}},
      {"aud-caixa-div-01", 0, QTime(8, 10, 15), "UPDATE", "Divergência de caixa", "Caixa", "caixa", "CX-01-FECHAMENTO",
       "Caixa 01", kCaixa2, "Operadora de Caixa", "Divergência de caixa",
       u("Diferença de R$ 15,00 no fechamento do Caixa 01."),
       "Fechamento de caixa com diferença de valor contado em dinheiro.",
       AuditDetails{{u("caixa"), u("Caixa 01")},
                    {u("valor_esperado"), u("R$ 500,00")},
                    {u("valor_contado"), u("R$ 485,00")},
                    {u("diferenca"), u("-R$ 15,00")},
                    {u("operador"), u(kCaixa2.nome)}}},
      {"aud-prod-excl-01", 0, QTime(7, 55, 21), "DELETE", "Exclusão de produto", "Estoque", "produto", "prod-oleo-soja",
       "Terminal 03", kGerente, "Gerente", "Exclusão de produto", u("Produto \"Óleo de Soja 900ml\" excluído."),
       "Descontinuado pelo fornecedor.",
       AuditDetails{{u("codigo"), u("7891234567895")},
                    {u("descricao"), u("Óleo de Soja 900ml")},
                    {u("motivo"), u("Descontinuado pelo fornecedor.")}}},
      {"aud-fin-conta-01", 1, QTime(18, 20, 10), "UPDATE", "Alteração de conta", "Financeiro", "conta_pagar",
       "cp-fornec-x", "Terminal 01", kAdmin, "Administrador", "Alteração financeira",
       u("Conta \"Fornecedor X\" alterada."), "Prorrogação de vencimento acordada.",
       AuditDetails{{u("vencimento"), u("20/09/2026")}, {u("valor"), u("R$ 1.250,00")}}},
      {"aud-usuario-novo-01", 1, QTime(17, 48, 5), "CREATE", "Novo usuário criado", "Usuários", "usuario",
       "usr-demo-novo-01", "Terminal 01", kGestora, "Gerente de RH", "Cadastro de usuário",
       u("Usuário \"Bruno\" criado no sistema."), "Contratação de novo operador para o Caixa 03.",
       AuditDetails{{u("perfil"), u("Operador de Caixa")}, {u("usuario_criado"), u("Bruno")}}},
      {"aud-fiscal-nfce-canc", 1, QTime(16, 33, 44), "CANCEL", "NFC-e cancelada", "Fiscal", "fiscal_documento", "12546",
       "Caixa 02", kCaixa1, "Operador de Caixa", "Cancelamento fiscal", u("NFC-e nº 12546 cancelada."),
       "Erro de emissão",
       AuditDetails{
           {u("chave"), u("152406...")}, {u("motivo"), u("Erro de emissão")}, {u("documento"), u("NFC-e nº 12546")}}},
      {"aud-cliente-alt-01", 1, QTime(15, 11, 22), "UPDATE", "Alteração de cliente", "Clientes", "cliente",
       "cli-demo-01", "Terminal 02", kCaixa2, "Operadora de Caixa", "Alteração cadastral",
       u("Cadastro do cliente \"Helena Duarte\" atualizado."), "Atualização de telefone e limite.",
       AuditDetails{
           {u("cpf"), u("987.654.321-00")}, {u("telefone"), u("(91) 98765-4321")}, {u("cliente"), u("Helena Duarte")}}},
      {"aud-balanca-desc-01", 1, QTime(11, 45, 9), "UPDATE", "Balança desconectada", "Equipamentos", "hardware",
       "balanca-caixa-01", "Caixa 01", kGerente, "Gerente", "Falha de hardware",
       u("Perda de comunicação com a balança."), "Cabo desconectado ou porta ocupada.",
       AuditDetails{{u("modelo"), u("Balança Prix 15kg")}, {u("porta"), u("COM3")}}},
      {"aud-cfg-imp-01", 2, QTime(19, 22, 5), "UPDATE", "Alteração de configuração", "Sistema", "configuracao",
       "cfg-impressora-cupom", "Terminal 01", kAdmin, "Administrador", "Configuração do sistema",
       u("Configurações de impressão alteradas."), "Troca da impressora padrão do caixa.",
       AuditDetails{{u("impressora_padrao"), u("EPSON TM-T20")}}},
      {"aud-venda-susp-12568", 2, QTime(16, 18, 37), "UPDATE", "Venda suspensa", "PDV", "venda", "12568", "Caixa 02",
       kCaixa1, "Operador de Caixa", "Venda em espera", u("Venda nº 12568 suspensa."), "Cliente foi buscar carteira.",
       AuditDetails{{u("valor"), u("R$ 42,30")}, {u("venda_id"), u("12568")}}},
      {"aud-prod-preco-arroz", 2, QTime(13, 5, 44), "UPDATE", "Alteração de preço", "Produtos", "produto",
       "prod-arroz-5kg", "Terminal 01", kGestora, "Gerente de Compras", "Alteração de preço",
       u("Preço do Arroz 5kg alterado."), "Reajuste do fornecedor.",
       AuditDetails{{u("preco_anterior"), u("R$ 24,90")},
                    {u("preco_atual"), u("R$ 25,90")},
                    {u("produto"), u("Arroz 5kg")},
                    {u("diferenca"), u("+R$ 1,00 (+4.02%)")}}},
      {"aud-est-ajuste-feijao", 2, QTime(9, 31, 10), "UPDATE", "Ajuste de estoque", "Estoque", "estoque",
       "prod-feijao-1kg", "Terminal 02", kCaixa2, "Operadora de Caixa", "Ajuste de inventário",
       u("Ajuste manual no estoque."), "Conferência física de gôndola.",
       AuditDetails{{u("produto"), u("Feijão Carioca 1kg")}, {u("quantidade"), u("+10 un")}}},
      {"aud-sync-falha-01", 3, QTime(21, 14, 27), "UPDATE", "Falha de sincronização", "Sincronização", "sync",
       "job-vendas-sync", "Terminal 03", kSistema, "Serviço de Sincronização", "Falha de rede",
       u("Erro ao sincronizar dados."), "Instabilidade de conexão externa.",
       AuditDetails{{u("erro"), u("Timeout")}, {u("tipo"), u("Envio de vendas")}}},
  };
}

}  // namespace

// Only a reference is kept, so the helper must outlive the repository.
AuditLogRepository::AuditLogRepository(DatabaseHelper& helper) : helper_(helper) {}

AuditLogRepository::AuditLogRepository() : helper_(DatabaseHelper::instance()) {}

namespace {

// Writes one row through the given executor and lets any exception reach the caller, which is what
// allows logEvent to take part in a caller's transaction while insert swallows the same failure.
void gravarRegistroAuditoria(DatabaseExecutor& db, const AuditLogModel& record) {
  QVariantMap row = record.toMap();
  // A company made only of blanks counts as missing. The row is changed rather than the record,
  // which offers no way to alter its fields.
  if (!record.empresaId() || record.empresaId()->trimmed().isEmpty()) {
    const std::optional<QString> empresa = AuditContext::empresaDoRegistro(std::nullopt);
    // With no company in the context either, the column becomes NULL instead of keeping a blank
    // text; atribuirEmpresaDoUsuario can still find such a row later.
    row.insert(QStringLiteral("empresa_id"), empresa ? QVariant(*empresa) : QVariant());
  }
  db.insert(QStringLiteral("audit_logs"), row, ConflictAlgorithm::Replace);
}

}  // namespace

void AuditLogRepository::insert(const AuditLogModel& record) {
  try {
    // The database is obtained inside the try as well, so a failure to reach it is logged just
    // like a failed write.
    gravarRegistroAuditoria(*helper_.database(), record);
  } catch (const std::exception& e) {
    warnLost(describe(e));
  } catch (...) {
    // Catches what does not derive from std::exception, so that nothing thrown while writing gets
    // past this method.
    warnLost(QStringLiteral("erro desconhecido"));
  }
}

void AuditLogRepository::logEvent(const QString& evento, const QString& texto, const AuditLogEventOptions& options) {
  // The record is built on demand, inside whichever branch below uses it, so an error while
  // building it follows that branch's rule: thrown to a caller with a transaction, logged
  // otherwise.
  const auto registro = [&] {
    AuditLogFields f;
    f.evento = evento;
    f.motivo = texto;
    f.detalhes = options.detalhes.value_or(AuditDetails());
    f.empresaId = AuditContext::empresaDoRegistro(options.empresaId);
    f.entidadeId = options.entidadeId;
    f.entidadeTipo = options.entidadeTipo;
    f.usuarioId = options.usuarioId;
    f.usuarioNome = options.usuarioNome;
    // a release named in the details is the row's approver: the trail's columns show who released
    const auto doDetalhe = [&f](const char* chave) -> std::optional<QString> {
      const QString v = f.detalhes.value(QString::fromLatin1(chave)).toString().trimmed();
      return v.isEmpty() ? std::nullopt : std::optional<QString>(v);
    };
    f.autorizadorId = doDetalhe("autorizador_id");
    f.autorizadorNome = doDetalhe("autorizador_nome");
    return AuditLogModel(std::move(f));
  };
  // No try here on purpose of the contract: the exception has to leave this method for the
  // caller's transaction to be undone.
  if (options.executor) {
    gravarRegistroAuditoria(*options.executor, registro());
    return;
  }
  // insert already handles its own errors; this try is for registro(), which runs before insert is
  // entered.
  try {
    insert(registro());
  } catch (const std::exception& e) {
    warnLost(describe(e));
  }
}

// The page is cut by the database after filtering and sorting: a limite of 50 with an offset of
// 100 gives the 101st to the 150th matching row, newest first.
QList<AuditLogModel> AuditLogRepository::getAll(int limite, const AuditLogFiltro& filtro, int offset) {
  const Condicoes c = condicoesDe(filtro);
  QueryOptions q;
  q.where = c.where;
  q.whereArgs = c.args;
  // id breaks ties so that pages by offset neither repeat nor skip rows of the same moment
  q.orderBy = QStringLiteral("criado_em DESC, id DESC");
  q.limit = limite;
  q.offset = offset;
  QList<AuditLogModel> records;
  for (const DbRow& row : helper_.database()->query(QStringLiteral("audit_logs"), q))
    records.append(AuditLogModel::fromMap(row));
  return records;
}

int AuditLogRepository::countFiltered(const AuditLogFiltro& filtro) {
  const Condicoes c = condicoesDe(filtro);
  QString sql = QStringLiteral("SELECT COUNT(*) as total FROM audit_logs ");
  // WHERE is added only when there is a condition, since the keyword with nothing after it is not
  // valid SQL.
  if (!c.where.isEmpty()) sql += QStringLiteral("WHERE ") + c.where;
  const DbRows rows = helper_.database()->rawQuery(sql, c.args);
  if (rows.isEmpty()) return 0;
  // The key is the alias given in the SELECT, so the two must be renamed together.
  return rows.first().value(QStringLiteral("total")).toInt();
}

// A column name cannot be bound as a parameter, so it is placed into the SQL text itself. Pass
// only fixed column names, as the four methods below do, never a text from input. Unlike in
// AuditLogFiltro, an empty company does not widen the search to every company.
QStringList AuditLogRepository::distintos(const char* coluna, const QString& empresaId) {
  const QString c = QString::fromLatin1(coluna);
  // arg replaces every %1 at once, so the one column name fills the SELECT, the NULL test and the
  // ORDER BY.
  const QString sql =
      QStringLiteral("SELECT DISTINCT %1 FROM audit_logs WHERE empresa_id = ? AND %1 IS NOT NULL ORDER BY %1 ASC")
          .arg(c);
  QStringList values;
  for (const DbRow& row : helper_.database()->rawQuery(sql, {empresaId})) {
    const QString v = row.value(c).toString();
    // The SQL leaves out NULL only; rows holding an empty text are dropped here, so the list has
    // no blank choice.
    if (!v.isEmpty()) values.append(v);
  }
  return values;
}

QStringList AuditLogRepository::obterModulosDisponiveis(const QString& empresaId) {
  return distintos("modulo", empresaId);
}

QStringList AuditLogRepository::obterEventosDisponiveis(const QString& empresaId) {
  return distintos("evento", empresaId);
}

QStringList AuditLogRepository::obterSituacoesDisponiveis(const QString& empresaId) {
  return distintos("situacao", empresaId);
}

// Gives names, not ids. The usuario filter compares against both columns, so a name picked from
// this list can be used there as it is.
QStringList AuditLogRepository::obterUsuariosDisponiveis(const QString& empresaId) {
  return distintos("usuario_nome", empresaId);
}

int AuditLogRepository::atribuirEmpresaDoUsuario(const QString& usuarioId, const QString& empresaId) {
  // A blank company would leave the rows as unowned as before, and a blank user would gather rows
  // that belong to nobody in particular.
  if (usuarioId.trimmed().isEmpty() || empresaId.trimmed().isEmpty()) return 0;
  // the trail is only ever added to by a user's act; naming the company of its old rows is the program's
  const EscopoDeOperacao proprio = EscopoDeOperacao::sistema(QStringLiteral("empresa da auditoria antiga"));
  // The condition reaches only rows still without a company, so a second call changes nothing and
  // returns 0, and a row is never moved from one company to another. The local `proprio` is
  // destroyed after this expression has been evaluated, so the update runs within its lifetime.
  return helper_.database()->rawUpdate(
      QStringLiteral(
          "UPDATE audit_logs SET empresa_id = ? WHERE usuario_id = ? AND (empresa_id IS NULL OR empresa_id = '')"),
      {empresaId, usuarioId});
}

// Punctuation is ignored and the length is not checked: "00.000.000/0000-00" leaves 14 digits, all
// zero, and gives true; a single other digit gives false.
bool AuditLogRepository::ehDocumentoDemonstracao(const QString& cnpjCpf) {
  QString digitos;
  for (const QChar ch : cnpjCpf)
    if (ch.isDigit()) digitos.append(ch);
  // Without the first test a text with no digits would pass, as 0 zeros equal 0 digits.
  return !digitos.isEmpty() && digitos.count(QLatin1Char('0')) == digitos.size();
}

// Any row of the company, sample or real, stops the seeding. This method does not itself check
// that the company is the demonstration one; that is left to its caller.
void AuditLogRepository::popularDadosDemonstracaoSeVazio(const QString& empresaId) {
  const auto existentes = helper_.database()->firstIntValue(
      QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE empresa_id = ?"), {empresaId});
  if (existentes.value_or(0) > 0) return;

  // The first 8 hex digits of the hash depend only on the company id, so the same company always
  // gets the same row ids and insert replaces a sample instead of duplicating it.
  const QString sufixo =
      QString::fromLatin1(QCryptographicHash::hash(empresaId.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
  // Read once, so that all rows count back from the same day even if midnight passes during the
  // loop.
  const QDate hoje = QDate::currentDate();
  for (const LinhaDemo& l : linhasDemo()) {
    AuditLogFields f;
    f.id = QString::fromLatin1(l.id) + QLatin1Char('-') + sufixo;
    f.acao = QString::fromLatin1(l.acao);
    f.evento = QString::fromUtf8(l.evento);
    f.modulo = QString::fromUtf8(l.modulo);
    f.entidadeTipo = QString::fromLatin1(l.entidadeTipo);
    f.entidadeId = QString::fromLatin1(l.entidadeId);
    f.terminalId = QString::fromLatin1(l.terminal);
    f.ipOrigem = ipDoTerminal(*f.terminalId);
    f.usuarioId = QString::fromLatin1(l.usuario.id);
    f.usuarioNome = QString::fromUtf8(l.usuario.nome);
    f.usuarioPerfil = QString::fromUtf8(l.perfil);
    f.situacao = QString::fromUtf8(l.situacao);
    f.descricao = l.descricao;
    f.motivo = QString::fromUtf8(l.motivo);
    f.detalhes = l.detalhes;
    f.empresaId = empresaId;
    // A local moment: seeded on 05/03/2026, a row with diasAtras 2 and 19:22:05 is dated
    // 03/03/2026 19:22:05.
    f.criadoEm = QDateTime(hoje.addDays(-l.diasAtras), l.hora);
    // Compared by prefix because the id already ends with the company suffix. The sample
    // cancellation gets the approver that its details name under autorizado_por.
    if (f.id.startsWith(QLatin1String("aud-venda-canc-"))) {
      f.autorizadorId = QString::fromLatin1(kGerente.id);
      f.autorizadorNome = QString::fromUtf8(kGerente.nome);
      f.autorizadorPerfil = QStringLiteral("Gerente");
    }
    // The before and after images repeat the prices shown in this row's details, 24.90 and 25.90;
    // change them together.
    if (f.id.startsWith(QLatin1String("aud-prod-preco-"))) {
      f.beforeJson = QStringLiteral(R"({"preco":24.90,"produto":"Arroz 5kg"})");
      f.afterJson = QStringLiteral(R"({"preco":25.90,"produto":"Arroz 5kg"})");
    }
    // Each row is written on its own, and one that fails is logged without stopping the rest.
    insert(AuditLogModel(std::move(f)));
  }
}
