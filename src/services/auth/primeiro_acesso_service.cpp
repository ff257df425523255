/*
 * Brings a computer without a company into use: finds the company, confirms its administrator on
 * the central server, writes that administrator locally and counts what the database holds. The
 * look-up and the confirmation only talk to the network and report failures in their result, while
 * the local write throws. instalarTrocaDeEmpresa registers the wipe that runs when the settings
 * change company; it must come before the administrator is written, because the administrator
 * takes its company id from the database.
 */
#include "services/auth/primeiro_acesso_service.h"

#include "core/database/sync_pendencias.h"
#include "services/empresa/troca_de_empresa.h"

#include "core/database/database_helper.h"
#include "core/database/empresa_da_loja.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/usuarios_do_primeiro_inicio.h"
#include "core/security/password_security_service.h"
#include "core/utils/date_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "repositories/configuracao_repository.h"
#include "repositories/empresa_repository.h"
#include "services/auth/central_server_json_client.h"
#include "services/empresa/empresa_configuracoes_hooks.h"
#include "services/sync_service/sync_aplicacao.h"
#include "services/sync_service/sync_service.h"

#include <QDateTime>
#include <QUuid>

namespace {

// A missing key and a null value both become an empty text, so callers need one isEmpty test to
// choose their fallback.
QString textoDoMapa(const QVariantMap& m, const char* key) {
  const QVariant v = m.value(QString::fromLatin1(key));
  return v.isValid() && !v.isNull() ? v.toString() : QString();
}

// Given to each new administrator row and to a complete sign-up; an existing row updated without
// completo keeps the permissions it has.
const QString kPermissoesAdministrador = QStringLiteral(
    R"({"modulos":["pdv","dashboard","produtos","categorias","clientes","fornecedores","formas_pagamento","estoque","vendas","caixa","contas_pagar","contas_receber","plano_contas","locais_conta","livro_caixa","financeiro","relatorios","backup","configuracoes","usuarios"],"acoes":["ver","incluir","editar","excluir","desconto_pdv","cancelar_venda","abrir_fechar_caixa","sangria_suprimento","vender_fiado","abrir_gaveta"]})");

}  // namespace

PrimeiroAcessoService::PrimeiroAcessoService(QString baseUrl, ConsultaPublica consultaPublica)
    : baseUrl_(CentralServerJsonClient::baseUrl(baseUrl)), consultaPublica_(std::move(consultaPublica)) {}

QString PrimeiroAcessoService::digitos(const QString& t) { return DocumentNormalizer::normalizeCpfCnpj(t); }

QString PrimeiroAcessoService::erroDocumento(const QString& digitado) {
  if (digitado.trimmed().isEmpty()) return QStringLiteral("Informe o CNPJ (ou CPF) da empresa.");
  return MaskUtils::erroCpfCnpj(digitado, QStringLiteral("CNPJ/CPF da empresa"));
}

// Asks two sources in turn, the central server and then the public registry. An invalid document
// stops before either is called, and erro is filled only when neither gives a company.
PrimeiroAcessoService::Consulta PrimeiroAcessoService::consultarEmpresa(const QString& textoDigitado) const {
  Consulta out;
  const QString digitado = textoDigitado.trimmed();
  // checked as typed: the canonical form would cut a 15th character
  if (const QString erro = erroDocumento(digitado); !erro.isEmpty()) {
    out.erro = erro;
    return out;
  }
  // The canonical form is what both sources are asked with, while the typed text is kept for
  // display when the answer brings no document.
  const QString d = digitos(digitado);
  CentralServerJsonClient::Opcoes op;
  op.timeoutMs = timeoutConsultaMs_;
  op.caFile = caFile_;
  const auto r = CentralServerJsonClient::post(baseUrl_ + QStringLiteral("/api/company/lookup"),
                                               {{QStringLiteral("cnpj"), d}}, op);
  const QVariant empresa = r.corpo.value(QStringLiteral("empresa"));
  // The reply counts only when empresa is an object: a success with a null or a list there falls
  // through to the public registry.
  if (r.sucesso() && empresa.typeId() == QMetaType::QVariantMap) {
    const QVariantMap e = empresa.toMap();
    out.encontrada = true;
    out.empresa.documento = textoDoMapa(e, "documento").isEmpty() ? digitado : textoDoMapa(e, "documento");
    out.empresa.razaoSocial = textoDoMapa(e, "razao_social").isEmpty() ? QStringLiteral("Empresa Registrada")
                                                                       : textoDoMapa(e, "razao_social");
    // Falls back on razaoSocial, which must therefore be filled first. With neither name in the
    // reply, both read "Empresa Registrada".
    out.empresa.nomeFantasia =
        textoDoMapa(e, "nome_fantasia").isEmpty() ? out.empresa.razaoSocial : textoDoMapa(e, "nome_fantasia");
    out.empresa.situacao =
        textoDoMapa(e, "situacao").isEmpty() ? QStringLiteral("Empresa ativa") : textoDoMapa(e, "situacao");
    return out;
  }
  // ok() tells whether the exchange worked and sucesso() whether the server said yes. A plain "not
  // found" is therefore not logged as a failure.
  if (!r.ok()) Log::warn(QStringLiteral("[SYNC_WIZARD] Consulta da empresa no servidor falhou: ") + r.erro);
  // not on the server (or the server failed): the public registry
  try {
    // An absent look-up function is thrown into the catch below, so it ends in the same messages
    // as a look-up that failed.
    if (!consultaPublica_) throw std::runtime_error("consulta pública indisponível");
    // The function reports failure by throwing: whatever map it returns is taken as a company
    // found, with the fallbacks below for missing names. situacao keeps the struct's default text.
    const QVariantMap p = consultaPublica_(d);
    out.encontrada = true;
    out.empresa.documento = digitado;
    out.empresa.razaoSocial = textoDoMapa(p, "razao_social").isEmpty() ? QStringLiteral("Empresa Registrada LTDA")
                                                                       : textoDoMapa(p, "razao_social");
    out.empresa.nomeFantasia =
        textoDoMapa(p, "nome_fantasia").isEmpty() ? out.empresa.razaoSocial : textoDoMapa(p, "nome_fantasia");
    out.empresa.inscricaoEstadual = textoDoMapa(p, "inscricao_estadual");
    return out;
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[SYNC_WIZARD] Consulta pública do CNPJ falhou: ") + QString::fromUtf8(e.what()));
  }
  // nothing to show: no made-up company, the user retries
  if (r.falha == CentralServerJsonClient::Falha::tempoEsgotado) {
    out.erro = QStringLiteral("O servidor demorou para responder. Verifique sua conexão e tente novamente.");
  } else if (!r.ok()) {
    out.erro =
        QStringLiteral("Não foi possível consultar a empresa no servidor. Verifique sua conexão e tente novamente.");
  } else {
    out.erro =
        QStringLiteral("Empresa não encontrada no servidor para este CNPJ/CPF. Confira o documento e tente novamente.");
  }
  return out;
}

PrimeiroAcessoService::Confirmacao PrimeiroAcessoService::confirmarAdministrador(const QString& documento,
                                                                                 const QString& login,
                                                                                 const QString& senha) const {
  // Ends in one of three ways: falhaComunicacao when no usable answer came, confirmado with the
  // administrator's data, or neither flag set and a refusal in mensagem.
  Confirmacao out;
  CentralServerJsonClient::Opcoes op;
  op.timeoutMs = timeoutConfirmacaoMs_;
  op.caFile = caFile_;
  const auto r = CentralServerJsonClient::post(baseUrl_ + QStringLiteral("/api/company/auth-admin"),
                                               {{QStringLiteral("cnpj"), digitos(documento)},
                                                {QStringLiteral("usuario"), login.trimmed()},
                                                {QStringLiteral("senha"), senha}},
                                               op);
  if (!r.ok()) {
    out.falhaComunicacao = true;
    out.mensagem = QStringLiteral("Falha ao autenticar administrador no servidor: ") + r.erro;
    return out;
  }
  if (r.sucesso()) {
    const QVariantMap u = r.corpo.value(QStringLiteral("usuario")).toMap();
    out.confirmado = true;
    // An id the server left out stays empty, and gravarAdministradorLocal then creates a UUID for
    // a new row.
    out.id = textoDoMapa(u, "id").trimmed();
    out.email = textoDoMapa(u, "email").trimmed();
    // The name shown falls from name to the server's login and last to the typed login, so it is
    // empty only if that one is blank too.
    out.nome = !textoDoMapa(u, "name").isEmpty()    ? textoDoMapa(u, "name")
               : !textoDoMapa(u, "login").isEmpty() ? textoDoMapa(u, "login")
                                                    : login.trimmed();
    return out;
  }
  // The server's own explanation comes before the fixed text.
  out.mensagem =
      r.mensagem().isEmpty() ? QStringLiteral("Usuário ou senha incorretos para esta empresa.") : r.mensagem();
  return out;
}

void PrimeiroAcessoService::gravarAdministradorLocal(const QString& loginDigitado, const QString& senhaDigitada,
                                                     const QString& nome, const QString& id, const QString& email) {
  // Trimmed and lower-cased to match the comparison in the query below: "Maria " and "maria" are
  // one account.
  const QString login = loginDigitado.trimmed().toLower();
  const QString senha = senhaDigitada.trimmed();
  // A blank login returns quietly, while a login without a password throws: the first means there
  // is nobody to write, the second would leave an account without a credential.
  if (login.isEmpty()) return;
  // no built-in administrator password: without the typed one nothing is written
  if (senha.isEmpty()) throw std::runtime_error("senha do administrador não informada");
  // completo stays false here, so an existing row keeps its name, e-mail, phone and permissions
  // and only a new row receives them.
  AdministradorLocal a;
  a.login = login;
  a.senhaHash = PasswordSecurityService::instance().hashPassword(senha);
  a.nome = nome;
  a.id = id;
  a.email = email;
  // the first access's own work, before any user exists on this computer
  const EscopoDeOperacao primeiroAcesso = EscopoDeOperacao::sistema(QStringLiteral("administrador do primeiro acesso"));
  auto db = DatabaseHelper::instance().database();
  gravarAdministradorLocal(*db, a);
  // Runs after the write, so that the administrator just stored is already there to be found.
  UsuariosDoPrimeiroInicio::aposentarSeALojaTemAdministrador(*db);
}

// Works on the caller's executor and opens no transaction of its own, so that the user row and its
// role link can share the caller's. senhaHash is stored as it comes: a plain password must be
// hashed before this call.
QString PrimeiroAcessoService::gravarAdministradorLocal(DatabaseExecutor& db, const AdministradorLocal& a) {
  const QString login = a.login.trimmed().toLower();
  if (login.isEmpty() || a.senhaHash.isEmpty()) throw std::runtime_error("administrador sem login ou senha");
  const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
  // the shop's id on this till is its company row's: the tenant or the central's code beside it
  // would hide the administrator from the list of the shop's users
  QVariantMap valores{{QStringLiteral("empresa_id"), SyncCampos::empresaDoArquivo(db)},
                      {QStringLiteral("senha"), QString()},
                      {QStringLiteral("password_hash"), a.senhaHash},
                      {QStringLiteral("cargo"), QStringLiteral("Administrador")},
                      {QStringLiteral("ativo"), 1},
                      {QStringLiteral("is_admin"), 1},
                      {QStringLiteral("atualizado_em"), agora}};
  // A sign-up replaces the personal data even with blanks: an empty telefone erases the one an
  // existing row held.
  if (a.completo) {
    valores.insert(QStringLiteral("nome"), a.nome.trimmed());
    valores.insert(QStringLiteral("login"), login);
    valores.insert(QStringLiteral("email"), a.email.trimmed().toLower());
    valores.insert(QStringLiteral("telefone"), a.telefone.trimmed());
    valores.insert(QStringLiteral("permissoes_json"), kPermissoesAdministrador);
  }
  // the account written is live: an active row kept deleted enters nowhere and blocks the login
  valores.insert(QStringLiteral("deletado_em"), QVariant());
  QString id;
  // the live account of the login first; a retired one only when the shop holds no other
  const DbRows rows = db.rawQuery(QStringLiteral("SELECT id FROM usuarios WHERE LOWER(TRIM(login)) = ? ORDER BY "
                                                 "CASE WHEN deletado_em IS NULL THEN 0 ELSE 1 END LIMIT 1"),
                                  {login});
  // Since deletado_em is cleared above, a retired row found here comes back to life with the new
  // password instead of gaining a twin with the same login.
  if (!rows.isEmpty()) {
    // the existing row keeps its id: nothing that points at it is orphaned
    id = rows.first().value(QStringLiteral("id")).toString();
    db.update(QStringLiteral("usuarios"), valores, QStringLiteral("id = ?"), {id});
  } else {
    // The central's id is used only here, for a new row; an account that already exists under
    // another id is not renamed to it.
    id = a.id.trimmed().isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : a.id.trimmed();
    valores.insert(QStringLiteral("id"), id);
    // Inserting under the same key replaces the value, so the default name also wins over a blank
    // one put in by a complete sign-up.
    valores.insert(QStringLiteral("nome"), a.nome.trimmed().isEmpty() ? QStringLiteral("Administrador") : a.nome);
    valores.insert(QStringLiteral("login"), login);
    // With completo the e-mail is already in the map. Otherwise a blank one leaves the column out
    // altogether instead of storing an empty text.
    if (!a.completo && !a.email.trimmed().isEmpty())
      valores.insert(QStringLiteral("email"), a.email.trimmed().toLower());
    valores.insert(QStringLiteral("permissoes_json"), kPermissoesAdministrador);
    valores.insert(QStringLiteral("version"), 1);
    valores.insert(QStringLiteral("criado_em"), agora);
    // Replace makes a row that already has this id give way instead of failing the write.
    db.insert(QStringLiteral("usuarios"), valores, ConflictAlgorithm::Replace);
  }
  // A database without the roles table skips this step. When a sign-up asks for it, the
  // administrator profile is ensured first, because the link made next needs it to exist.
  if (db.hasTable(QStringLiteral("user_roles"))) {
    if (a.completo) DatabaseMigrations::garantirPerfilAdministrador(db, agora);
    // the administrator holds the profile from this write on, not from the database's next open
    DatabaseMigrations::vincularAdministradores(db, id);
  }
  return id;
}

PrimeiroAcessoService::Totais PrimeiroAcessoService::contarRegistros() {
  auto db = DatabaseHelper::instance().database();
  auto total = [&db](const QString& sql) -> qint64 {
    // Read as a double because the stock sum may have decimals, then cut towards zero: 12.75 is
    // shown as 12.
    const DbRows rows = db->rawQuery(sql);
    return rows.isEmpty() ? 0 : static_cast<qint64>(rows.first().value(QStringLiteral("total")).toDouble());
  };
  Totais t;
  t.produtos = total(QStringLiteral("SELECT COUNT(*) AS total FROM produtos WHERE deletado_em IS NULL"));
  t.clientes = total(QStringLiteral("SELECT COUNT(*) AS total FROM clientes WHERE deletado_em IS NULL"));
  // SUM over no rows gives NULL in SQL; COALESCE turns that into 0 for an empty catalogue.
  t.estoque =
      total(QStringLiteral("SELECT COALESCE(SUM(estoque), 0) AS total FROM produtos WHERE deletado_em IS NULL"));
  t.vendas = total(QStringLiteral("SELECT COUNT(*) AS total FROM vendas WHERE deletado_em IS NULL"));
  return t;
}

// The document is stored in three forms: masked in cnpj_cpf, canonical in cnpj_empresa and
// prefixed in saas_tenant_id. For 12.345.678/0001-95 the last two are 12345678000195 and
// TENANT-12345678000195. The state and tax regime are fixed starting values, not taken from the
// company; uf and codigo_uf_ibge name the same state and must change together.
QVariantMap PrimeiroAcessoService::configuracoesNovaEmpresa(const Empresa& e) {
  const QString d = digitos(e.documento);
  return {{QStringLiteral("nome_fantasia"), e.nomeFantasia},
          {QStringLiteral("razao_social"), e.razaoSocial},
          {QStringLiteral("nome_estabelecimento"), e.nomeFantasia},
          {QStringLiteral("cnpj_cpf"), MaskUtils::formatarCpfCnpj(e.documento)},
          {QStringLiteral("cnpj_empresa"), d},
          {QStringLiteral("inscricao_estadual"), e.inscricaoEstadual},
          {QStringLiteral("saas_tenant_id"), QStringLiteral("TENANT-") + d},
          {QStringLiteral("uf"), QStringLiteral("SP")},
          {QStringLiteral("codigo_uf_ibge"), QStringLiteral("35")},
          {QStringLiteral("regime_tributario"), QStringLiteral("Simples Nacional")}};
}

void PrimeiroAcessoService::instalarTrocaDeEmpresa() {
  // The lambda captures nothing, so the hook can keep it long after this function has returned.
  EmpresaConfiguracoesHooks::setLimparDadosParaNovaEmpresa(
      [](const QVariantMap& iniciais, const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador) {
        // a registered company is wiped only under its administrator's release, which also lets its
        // unsent changes go; changes made before any real company (or in the demonstration one)
        // belong to nobody
        const PortasDosDados::Passagem liberacao = TrocaDeEmpresa::liberar(
            administrador, SyncService::tenantDasConfiguracoes(iniciais), PortasDosDados::Porta::trocaDeEmpresa);
        // Counted before the wipe, since afterwards there would be nothing left to count. Without
        // a release the figure is 0.
        const qint64 naoEnviadas =
            liberacao.concedida ? SyncPendencias::contarNaoEnviadas(*DatabaseHelper::instance().database()) : 0;
        const QString nova = iniciais.value(QStringLiteral("cnpj_empresa")).toString();
        // the same company brought in again keeps its unsent changes unless released
        const bool descartaPendentes =
            liberacao.concedida.has_value() ||
            SyncService::tenantProvisorio(SyncService::tenantDasConfiguracoes(ConfiguracaoRepository().getAll()));
        // descartaPendentes was settled from the settings still stored, so it speaks of the
        // company being left, while the release was asked for the one arriving. The callback
        // records the change through the transaction it is handed. It holds references to locals
        // of this lambda, so it may be used only during the call.
        DatabaseHelper::instance().limparDadosParaNovaEmpresa(
            liberacao.passe, iniciais, descartaPendentes,
            [&](DatabaseTransaction& tx) { TrocaDeEmpresa::registrar(tx, liberacao, naoEnviadas, nova); });
        // before the administrator is written and anyone logs in: the company row from the new
        // settings under the shop's one id, with the rows seeded under its other names
        auto db = DatabaseHelper::instance().database();
        // The old data is already gone at this point, so a failure here is logged and the
        // remaining steps still run.
        try {
          EmpresaRepository(db).sincronizarDeConfiguracoes(std::nullopt, db.get());
        } catch (const std::exception& e) {
          Log::warn(QStringLiteral("[SYNC_WIZARD] Aviso ao sincronizar a empresa: ") + QString::fromUtf8(e.what()));
        }
        // Stands outside the try blocks, so an exception from it reaches whoever changed the
        // settings, and the sync context is then not reloaded. It follows the company row's
        // refresh because it works on the shop's id.
        EmpresaDaLoja::levarAoDocumentoNaChegada(*db, QStringLiteral("Primeiro acesso pelo CNPJ"));
        // what is queued from now on carries the new company
        try {
          SyncService::instance().carregarContextoLocal();
        } catch (const std::exception& e) {
          Log::warn(QStringLiteral("[SYNC_WIZARD] Aviso ao recarregar o contexto da sincronização: ") +
                    QString::fromUtf8(e.what()));
        }
      });
}
