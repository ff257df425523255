/*
 * Checks the sign-up form, turns it into the online request and, once the server has accepted,
 * rebuilds the local data around the new company. The form goes through validar and pedido before
 * the registration, then through configuracoes into aplicarCadastroLocal, where release and wipe
 * come ahead of synchronisation and terminal. A failure before the wipe commits reaches the
 * caller, while several later steps only log theirs. The other two namespaces take company
 * switches, migration, backup and activation through PortasDosDados::passar and write the grant's
 * row with PortasDosDados::registrar.
 */
#include "services/empresa/cadastro_empresa_service.h"

#include "services/auth/politica_senha.h"

#include <QFile>
#include <QRegularExpression>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/empresa_da_loja.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/liberacao_pendente.h"
#include "core/database/models/database_configuration.h"
#include "core/database/models/database_type.h"
#include "core/database/models/identidade_do_banco.h"
#include "core/database/services/database_manager.h"
#include "core/database/sync_pendencias.h"
#include "core/security/password_security_service.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "core/utils/uuid_util.h"
#include "repositories/configuracao_repository.h"
#include "repositories/empresa_repository.h"
#include "services/auth/porta_de_senha.h"
#include "services/auth/primeiro_acesso_service.h"
#include "services/auth/sincronizacao_primeiro_acesso.h"
#include "services/banco_dados/troca_de_banco.h"
#include "services/empresa/portas_dos_dados.h"
#include "services/empresa/troca_de_empresa.h"
#include "services/sync_service/sync_bootstrap_service.h"
#include "services/sync_service/sync_service.h"

namespace CadastroEmpresa {
namespace {

// The document in canonical form: an alphanumeric CNPJ keeps its letters.
QString documentoCadastro(const QString& t) { return DocumentNormalizer::normalizeCpfCnpj(t); }

// The request, the settings and the terminal registration all take the trade name from here, so a
// blank one becomes the same legal name in the three places.
QString fantasiaOuRazao(const Formulario& f) {
  const QString n = f.nomeFantasia.trimmed();
  return n.isEmpty() ? f.razaoSocial.trimmed() : n;
}

// The exempt flag wins over typed text: with ieIsento set, a number left in the field is ignored
// and "ISENTO" goes out.
QString ieEfetiva(const Formulario& f) { return f.ieIsento ? QStringLiteral("ISENTO") : f.inscricaoEstadual.trimmed(); }

// A reply member that must be a text when present; nullopt when absent or null.
std::optional<QString> textoDaResposta(const std::optional<QVariantMap>& obj, const QString& chave) {
  if (!obj || !obj->contains(chave)) return std::nullopt;
  const QVariant v = obj->value(chave);
  if (!v.isValid() || v.isNull()) return std::nullopt;
  // No conversion is made here: a "codigo" sent as the number 123 throws instead of becoming
  // "123". idDaResposta is the tolerant counterpart.
  if (v.typeId() != QMetaType::QString)
    throw AppException(QStringLiteral("resposta do servidor com \"%1\" em formato inesperado").arg(chave));
  return v.toString();
}

// An id may come as a number or a text.
std::optional<QString> idDaResposta(const std::optional<QVariantMap>& obj, const QString& chave) {
  if (!obj || !obj->contains(chave)) return std::nullopt;
  const QVariant v = obj->value(chave);
  // A blank id counts as absent, so the callers' value_or fallbacks apply to it too; the number 42
  // and the text " 42 " both give "42".
  if (!v.isValid() || v.isNull() || v.toString().trimmed().isEmpty()) return std::nullopt;
  return v.toString().trimmed();
}

}  // namespace

// Returns at the first broken rule, so the order of the checks decides which message the user
// sees. Each refusal carries the form section and the field to focus; nullopt means the form
// passed.
std::optional<FalhaValidacao> validar(const Formulario& f) {
  if (f.cnpj.trimmed().isEmpty())
    return FalhaValidacao{1, QStringLiteral("CNPJ Obrigatório"),
                          QStringLiteral("Informe um CNPJ válido com 14 dígitos (ou CPF com 11)."),
                          CampoDoCadastro::cnpj};
  // An empty text from erroCpfCnpj means the document is accepted. The blank case is answered
  // above, with a title of its own.
  if (const QString erro = MaskUtils::erroCpfCnpj(f.cnpj, QStringLiteral("CNPJ/CPF da empresa")); !erro.isEmpty())
    return FalhaValidacao{1, QStringLiteral("CNPJ Inválido"), erro, CampoDoCadastro::cnpj};
  if (f.razaoSocial.trimmed().isEmpty())
    return FalhaValidacao{1, QStringLiteral("Razão Social Obrigatória"),
                          QStringLiteral("Informe a Razão Social da empresa."), CampoDoCadastro::razaoSocial};
  if (f.adminNome.trimmed().isEmpty())
    return FalhaValidacao{3, QStringLiteral("Nome do Responsável"),
                          QStringLiteral("Informe o nome do responsável pelo acesso administrador."),
                          CampoDoCadastro::adminNome};
  static const QRegularExpression email(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
  if (!email.match(f.adminEmail.trimmed().toLower()).hasMatch())
    return FalhaValidacao{3, QStringLiteral("E-mail Obrigatório"),
                          QStringLiteral("Informe um e-mail válido para receber as informações de acesso."),
                          CampoDoCadastro::adminEmail};
  // Measured in the same trimmed, lower-case form that pedido sends, so spaces around the login do
  // not count towards the three characters: " ab " has two and is refused.
  const QString login = f.login.trimmed().toLower();
  static const QRegularExpression espaco(QStringLiteral("\\s"));
  if (login.size() < 3 || login.contains(espaco))
    return FalhaValidacao{3, QStringLiteral("Nome de Login Inválido"),
                          QStringLiteral("O nome de login deve ter pelo menos 3 caracteres e não conter espaços."),
                          CampoDoCadastro::login};
  // the login trims what is typed, so the rules hold for the password it will compare
  if (const QString motivo = PoliticaSenha::erro(f.senha.trimmed()); !motivo.isEmpty())
    // a common password meets the length and the mix the form checks as it is typed: its own reason
    return FalhaValidacao{3, QStringLiteral("Requisitos da Senha"),
                          PoliticaSenha::senhasComuns().contains(f.senha.trimmed().toLower())
                              ? motivo
                              : QStringLiteral("A senha deve conter no mínimo 6 caracteres, com letras e números."),
                          CampoDoCadastro::senha};
  // Compares the two fields exactly as typed, without trimming: "abc123" against "abc123 " is
  // refused here.
  if (f.confirmacao != f.senha)
    return FalhaValidacao{3, QStringLiteral("Senhas Diferentes"),
                          QStringLiteral("A confirmação de senha não confere com a senha digitada."),
                          CampoDoCadastro::confirmacao};
  // the state decides which authority receives the notes: never guessed
  if (EmpresaModel::codigoUfIbgeDe(f.uf).isEmpty())
    return FalhaValidacao{4, QStringLiteral("Estado (UF) Obrigatório"),
                          QStringLiteral("Informe o CEP da empresa ou escolha o estado (UF): ele define a SEFAZ que "
                                         "autoriza as notas fiscais."),
                          CampoDoCadastro::uf};
  return std::nullopt;
}

// Applies the same trimming and lower-casing that validar used, so the server receives the values
// that were checked. It validates nothing itself and expects a form that has already passed.
CompanyRegistrationService::Pedido pedido(const Formulario& f) {
  CompanyRegistrationService::Pedido p;
  p.nomeResponsavel = f.adminNome.trimmed();
  p.email = f.adminEmail.trimmed().toLower();
  p.login = f.login.trimmed().toLower();
  p.senha = f.senha.trimmed();
  p.documento = f.cnpj.trimmed();
  p.razaoSocial = f.razaoSocial.trimmed();
  p.nomeFantasia = fantasiaOuRazao(f);
  p.segmento = f.segmento.trimmed();
  p.cnaePrincipal = f.cnaeCodigo.trimmed();
  p.cnaePrincipalDescricao = f.cnaeDescricao.trimmed();
  p.inscricaoEstadual = ieEfetiva(f);
  p.inscricaoMunicipal = f.inscricaoMunicipal.trimmed();
  p.telefone = f.telefone.trimmed();
  // Without a commercial address the administrator's e-mail, already lower-cased above, takes its
  // place; a typed commercial address keeps its letter case.
  p.emailComercial = f.emailComercial.trimmed().isEmpty() ? p.email : f.emailComercial.trimmed();
  p.endereco = f.endereco.trimmed();
  return p;
}

// The split is accepted only when the second comma-separated piece starts with a house number.
// "Rua das Flores, 123 - Centro" gives the pieces "Rua das Flores" and "123 - Centro"; the second
// splits into "123" and "Centro", which become number and district. "Rua das Flores, Centro" has
// no number there, so the whole line stays in logradouro.
EnderecoSeparado separarEndereco(const QString& linha) {
  EnderecoSeparado out;
  out.logradouro = linha.simplified();
  QStringList partes;
  for (const QString& p : linha.split(QLatin1Char(',')))
    if (!p.trimmed().isEmpty()) partes << p.simplified();
  // Without a second piece there is nowhere to look for a number, so the whole line, already set
  // as the street, is returned. Empty pieces were dropped before the count, so a trailing comma
  // does not add one.
  if (partes.size() < 2) return out;
  // The dash must have whitespace on both sides to separate. "12-A" therefore stays in one piece,
  // fails the number test below and leaves the line whole.
  static const QRegularExpression separador(QStringLiteral("\\s+[-–]\\s+"));
  const QStringList segunda = partes.at(1).split(separador);
  static const QRegularExpression prefixo(QStringLiteral("^(n[º°o]\\.?|n[uú]mero)\\s*"),
                                          QRegularExpression::CaseInsensitiveOption);
  // Strips a leading "nº", "no" or "número" before the test, so "nº 45B" is read as "45B". split
  // returns at least one element, which makes first() valid even without a dash.
  QString numero = segunda.first();
  numero.remove(prefixo);
  static const QRegularExpression eNumero(QStringLiteral("^(\\d+[A-Za-z]?|S/?N)$"),
                                          QRegularExpression::CaseInsensitiveOption);
  // Up to here out still holds the whole line as street; the parts replace it only once the number
  // is certain, so the result is never half split.
  if (!eNumero.match(numero).hasMatch()) return out;
  out.logradouro = partes.first();
  out.numero = numero.toUpper();
  // These two patterns recognise a city with its state and a postal code, which can stand where
  // the district is expected. In "Rua A, 10, Campinas - SP" the third piece matches the first
  // pattern and the district stays empty instead of receiving the city.
  static const QRegularExpression cidadeUf(QStringLiteral("[-–/]\\s*[A-Za-z]{2}$"));
  static const QRegularExpression cep(QStringLiteral("^(CEP\\s*)?\\d{5}-?\\d{3}$"),
                                      QRegularExpression::CaseInsensitiveOption);
  // The district is first sought after the dash in the number's piece, rejoining what the split
  // broke apart, and only then in the third piece. "Rua A, nº 45B, Centro, Campinas - SP" has no
  // dash beside the number, so it takes "Centro" from the third.
  QString bairro = segunda.size() > 1 ? segunda.mid(1).join(QStringLiteral(" - ")) : QString();
  if (bairro.isEmpty() && partes.size() > 2) bairro = partes.at(2);
  if (!bairro.contains(cidadeUf) && !bairro.contains(cep)) out.bairro = bairro;
  return out;
}

// Builds plain values; aplicarCadastroLocal converts them to their stored form separately. Without
// a "codigo" in the reply the tenant becomes "TENANT-" plus the normalised document, and without a
// token an empty one is stored.
QVariantMap configuracoes(const Formulario& f, const CompanyRegistrationResult& r) {
  const QString fantasia = fantasiaOuRazao(f);
  const std::optional<QString> codigo = textoDaResposta(r.empresa, QStringLiteral("codigo"));
  const std::optional<QString> token = textoDaResposta(r.empresa, QStringLiteral("empresa_token"));
  QVariantMap c{{QStringLiteral("nome_fantasia"), fantasia},
                {QStringLiteral("razao_social"), f.razaoSocial.trimmed()},
                {QStringLiteral("nome_estabelecimento"), fantasia},
                {QStringLiteral("cnpj_cpf"), f.cnpj.trimmed()},
                {QStringLiteral("inscricao_estadual"), ieEfetiva(f)},
                {QStringLiteral("inscricao_municipal"), f.inscricaoMunicipal.trimmed()},
                {QStringLiteral("email"), f.adminEmail.trimmed().toLower()},
                {QStringLiteral("telefone"), f.telefone.trimmed()},
                {QStringLiteral("endereco"), f.endereco.trimmed()},
                {QStringLiteral("cep"), f.cep.trimmed()},
                {QStringLiteral("cidade"), f.cidade.trimmed()},
                {QStringLiteral("uf"), f.uf.trimmed().toUpper()},
                {QStringLiteral("cnae"), f.cnaeCodigo.trimmed()},
                {QStringLiteral("saas_tenant_id"),
                 codigo ? codigo->trimmed() : QStringLiteral("TENANT-") + documentoCadastro(f.cnpj)},
                {QStringLiteral("saas_api_token"), token ? token->trimmed() : QString()}};
  // the look-up's street address, field by field; without it the typed line taken apart where
  // it reads plainly, so the fiscal documents find number and district
  const EnderecoSeparado separado = f.logradouro.trimmed().isEmpty() ? separarEndereco(f.endereco) : EnderecoSeparado{};
  // The typed line fills gaps only when the look-up gave no street. With a look-up street,
  // separado is blank, so a missing number stays missing and is not borrowed from another reading
  // of the address.
  auto ou = [](const QString& a, const QString& b) { return a.trimmed().isEmpty() ? b : a; };
  const QList<QPair<QString, QString>> endereco{{QStringLiteral("logradouro"), ou(f.logradouro, separado.logradouro)},
                                                {QStringLiteral("numero"), ou(f.numero, separado.numero)},
                                                {QStringLiteral("complemento"), f.complemento},
                                                {QStringLiteral("bairro"), ou(f.bairro, separado.bairro)},
                                                {QStringLiteral("codigo_municipio_ibge"), f.codigoMunicipioIbge}};
  // A blank part is left out of the map instead of being written as an empty setting, so a reader
  // can tell it was not known.
  for (const auto& [chave, valor] : endereco)
    if (!valor.trimmed().isEmpty()) c.insert(chave, valor.trimmed());
  return c;
}

// Used both to warn the user beforehand and to record how many changes a release discarded. A
// provisional tenant gives zero even when its queue holds rows.
qint64 alteracoesNaoEnviadasDeEmpresaReal() {
  auto db = DatabaseHelper::instance().database();
  const QVariantMap atuais = ConfiguracaoRepository(db).getAll();
  // rows queued before any real company, or by the demonstration company, belong to nobody
  if (SyncService::tenantProvisorio(SyncService::tenantDasConfiguracoes(atuais))) return 0;
  return SyncPendencias::contarNaoEnviadas(*db);
}

QString mensagemAlteracoesNaoEnviadas(qint64 quantidade) {
  return QStringLiteral(
             "Este computador tem %1 alteração(ões) da empresa atual que ainda não foram enviadas ao servidor. "
             "O cadastro de uma nova empresa apaga os dados locais e essas alterações serão perdidas. "
             "Deseja descartá-las e continuar?")
      .arg(quantidade);
}

// The order matters: release and count first, then every value that can fail to build, then the
// wipe with its transaction, and only afterwards synchronisation and terminal. An exception ahead
// of the wipe leaves the data untouched. Past the commit, the steps wrapped in try only log, since
// there is nothing left to roll back.
Resultado aplicarCadastroLocal(const Formulario& f, const CompanyRegistrationResult& r, bool descartarNaoEnviados,
                               SincronizacaoPrimeiroAcesso& sync,
                               const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador) {
  // the registered company's administrator, before anything is written: its unsent changes go
  // only under that release
  const PortasDosDados::Passagem liberacao =
      TrocaDeEmpresa::liberar(administrador, {}, PortasDosDados::Porta::cadastroEmpresa);
  // Counted before the wipe because the figure goes into the audit row. Without a grant it stays
  // zero.
  const qint64 naoEnviadas = liberacao.concedida ? alteracoesNaoEnviadasDeEmpresaReal() : 0;
  // what was queued before any real company, or by the demonstration one, is nobody's: it goes
  // with the wipe unasked, as the company switch lets it go
  const bool semDono = SyncService::tenantProvisorio(
      SyncService::tenantDasConfiguracoes(ConfiguracaoRepository(DatabaseHelper::instance().database()).getAll()));
  // the company's sign-up, before any user of it exists: the program's own work
  const EscopoDeOperacao cadastro = EscopoDeOperacao::sistema(QStringLiteral("cadastro da empresa"));
  // Built ahead of the wipe on purpose: configuracoes throws on a "codigo" or "empresa_token" that
  // is not text, and at this point nothing has been erased.
  const QVariantMap cfg = configuracoes(f, r);
  const QString digitos = documentoCadastro(f.cnpj);
  Resultado out;
  // Takes "codigo", then "id", then the document: a reply with no "codigo" and id 42 gives "42".
  // The value is provisional, as EmpresaDaLoja::id replaces it near the end.
  out.empresaId =
      textoDaResposta(r.empresa, QStringLiteral("codigo"))
          .value_or(idDaResposta(r.empresa, QStringLiteral("id")).value_or(QStringLiteral("TENANT-") + digitos))
          .trimmed();

  PrimeiroAcessoService::AdministradorLocal admin;
  admin.login = f.login;
  // the same trimming as the login, in the same Argon2id form; made before the transaction
  admin.senhaHash = PoliticaSenha::hashNovaSenha(f.senha);
  admin.nome = f.adminNome.trimmed();
  // Keeps the server's user id when the reply has one, so both sides name the administrator alike;
  // otherwise a fresh UUID is made here.
  admin.id = idDaResposta(r.usuario, QStringLiteral("id")).value_or(UuidUtil::v7());
  admin.email = f.adminEmail.trimmed().toLower();
  admin.telefone = f.telefone.trimmed();
  admin.completo = true;

  // A second map with the values in stored form, for the wipe to put in place. The plain cfg is
  // still needed, since the company row is filled from it inside the transaction.
  QVariantMap protegidos;
  for (auto it = cfg.constBegin(); it != cfg.constEnd(); ++it)
    protegidos.insert(it.key(), ConfiguracaoRepository::toStored(it.key(), it.value().toString()));

  auto& helper = DatabaseHelper::instance();
  auto db = helper.database();
  // Unsent rows may go when the caller agreed or when they belong to no real company: with semDono
  // true the wipe gets true even if descartarNaoEnviados is false. The callback captures by
  // reference, so it fills out directly.
  helper.limparDadosParaNovaEmpresa(liberacao.passe, protegidos, descartarNaoEnviados || semDono,
                                    [&](DatabaseTransaction& tx) {
                                      // Passing &tx makes the company row part of the wipe's
                                      // transaction. The administrator and the audit row below use
                                      // the same tx, so an exception in any of the three undoes
                                      // them together.
                                      EmpresaRepository(db).sincronizarDeConfiguracoes(cfg, &tx);
                                      out.usuarioId = PrimeiroAcessoService::gravarAdministradorLocal(tx, admin);
                                      TrocaDeEmpresa::registrar(tx, liberacao, naoEnviadas, digitos);
                                    });
  // the head office came back with the default rows after the commit: give it the company's data
  try {
    // Called without a map this time, so the settings come from the repository's side and not from
    // cfg. A failure is logged and the sign-up goes on.
    EmpresaRepository(db).sincronizarDeConfiguracoes();
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[CADASTRO_EMPRESA] Aviso ao sincronizar a empresa após o cadastro: ") +
              QString::fromUtf8(e.what()));
  }

  // the installation is already committed for the new company: a context failure is only logged
  try {
    // Runs before tenantId(), storeId() and registrarTerminal are used below, so that they are
    // asked with the new company's context already set.
    sync.definirContextoEmpresa(digitos);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[CADASTRO_EMPRESA] Aviso ao definir o contexto da sincronização: ") +
              QString::fromUtf8(e.what()));
  }
  // before anyone logs in: the shop's one id on every till, the rows seeded meanwhile with it
  EmpresaDaLoja::levarAoDocumentoNaChegada(*db, QStringLiteral("Cadastro da empresa"));
  // the till made the company: the central holds nothing of it to load
  try {
    // A failure to write this mark does not undo the sign-up; it is logged and the remaining steps
    // still run.
    SyncBootstrapService::marcarCargaDispensada(*db);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[CADASTRO_EMPRESA] Aviso ao registrar a carga inicial como dispensada: ") +
              QString::fromUtf8(e.what()));
  }
  // Read back from the database, replacing the id taken from the reply, so the caller gets the one
  // this shop now uses.
  out.empresaId = EmpresaDaLoja::id(*db);
  out.tenantId = sync.tenantId();
  try {
    // If this throws, terminalRegistrado keeps its default of false and the result is still
    // returned: the caller learns from the flag that the company exists but the terminal is not
    // registered.
    out.terminalRegistrado = sync.registrarTerminal(sync.deviceId(), QStringLiteral("Terminal Principal"),
                                                    sync.storeId(), out.tenantId, fantasiaOuRazao(f));
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[CADASTRO_EMPRESA] Registro do terminal falhou: ") + QString::fromUtf8(e.what()));
  }
  return out;
}

}  // namespace CadastroEmpresa

namespace TrocaDeEmpresa {

// With chegando empty, any real company counts. Otherwise the answer is true only when a different
// one is arriving: tenant "ABC12" against "abc12" gives false, as letter case is ignored. A
// provisional tenant is never a registered company.
bool empresaRegistrada(const QString& chegando) {
  const QVariantMap atuais = ConfiguracaoRepository(DatabaseHelper::instance().database()).getAll();
  const QString tenant = SyncService::tenantDasConfiguracoes(atuais);
  if (SyncService::tenantProvisorio(tenant)) return false;
  return chegando.isEmpty() || tenant.compare(chegando, Qt::CaseInsensitive) != 0;
}

// Only gathers the request; the decision is made in PortasDosDados::passar. The returned Passagem
// must be kept, because the wipe needs its passe and registrar needs the rest for the audit row.
PortasDosDados::Passagem liberar(const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador,
                                 const QString& chegando, PortasDosDados::Porta porta) {
  PortasDosDados::Pedido p;
  p.porta = porta;
  p.administrador = administrador;
  p.empresaChegando = chegando;
  return PortasDosDados::passar(p);
}

// For callers that need just the grant. The passe is dropped here, so code that goes on to wipe
// data has to call liberar instead.
std::optional<LiberacaoDoAdministrador::Concedida> exigirAdministrador(
    const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador, const QString& chegando,
    PortasDosDados::Porta porta) {
  return liberar(administrador, chegando, porta).concedida;
}

// Takes the caller's executor so that the row commits or rolls back with the change it describes.
// It works on a copy, since the release is const and its target may have to be replaced.
void registrar(DatabaseExecutor& tx, const PortasDosDados::Passagem& liberacao, qint64 naoEnviadas,
               const QString& novaEmpresa) {
  PortasDosDados::Passagem p = liberacao;
  // An empty novaEmpresa keeps the target the release already carries; the audit details still
  // record the empty value.
  if (!novaEmpresa.isEmpty()) p.para = novaEmpresa;
  PortasDosDados::registrar(tx, p,
                            AuditDetails{{QStringLiteral("alteracoes_nao_enviadas_descartadas"), naoEnviadas},
                                         {QStringLiteral("nova_empresa"), novaEmpresa}});
}

}  // namespace TrocaDeEmpresa

namespace TrocaDeBanco {
namespace {

// The grant's row on the database active now, in a transaction of its own.
void registrarNoAtivo(const PortasDosDados::Passagem& p) {
  // A named local, so the system scope stays in force until the transaction below has finished.
  const EscopoDeOperacao trilha = EscopoDeOperacao::sistema(QStringLiteral("liberação do administrador"));
  DatabaseHelper::instance().database()->transaction(
      [&](DatabaseTransaction& tx) { PortasDosDados::registrar(tx, p); });
}

}  // namespace

// The grant is recorded before any data moves: if the row cannot be written, the exception leaves
// here and the migration never starts. The row goes to the active database, whichever of origem
// and destino that is.
void migrar(const DatabaseConfiguration& origem, const DatabaseConfiguration& destino,
            const DatabaseMigrationService::ProgressSink& sink,
            const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador) {
  PortasDosDados::Pedido pedido;
  pedido.porta = PortasDosDados::Porta::migracao;
  pedido.administrador = administrador;
  pedido.origem = origem;
  pedido.destino = destino;
  const PortasDosDados::Passagem p = PortasDosDados::passar(pedido);
  registrarNoAtivo(p);
  const EscopoDeOperacao ato = EscopoDeOperacao::concedido({LiberacaoDoBanco::kMoverBanco}, kAtoMigrar);
  DatabaseMigrationService::instance().migrateData(p.passe, origem, destino, sink);
}

// Unlike migrar, the row is written after the act, because it names the file and that name is
// known only once the copy exists. The catch below makes up for that order by removing the copy
// when the row fails.
QString fazerBackup(const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador) {
  PortasDosDados::Pedido pedido;
  pedido.porta = PortasDosDados::Porta::backup;
  pedido.administrador = administrador;
  pedido.origem = DatabaseManager::instance().currentConfiguration();
  // A backup moves nothing to another database, so both ends of the request are the current one;
  // the real target, the file, is put into p.para later.
  pedido.destino = pedido.origem;
  PortasDosDados::Passagem p = PortasDosDados::passar(pedido);
  const QString arquivo = DatabaseHelper::instance().backupLocalDatabase();
  p.para = arquivo;
  try {
    const EscopoDeOperacao trilha = EscopoDeOperacao::sistema(QStringLiteral("liberação do administrador"));
    DatabaseHelper::instance().database()->transaction([&](DatabaseTransaction& tx) {
      PortasDosDados::registrar(tx, p, AuditDetails{{QStringLiteral("arquivo"), arquivo}});
    });
  } catch (...) {
    // a copy of every record with no row of who took it does not stay
    QFile::remove(arquivo);
    // Rethrown so that the caller never receives the path of a file that has just been removed.
    throw;
  }
  return arquivo;
}

// The grant is written twice, in the database being left and in the one being entered. The first
// row is mandatory and stops the switch if it fails; the second comes too late to stop anything.
void ativar(const DatabaseConfiguration& destino, bool executarMigracoes,
            const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador) {
  PortasDosDados::Pedido pedido;
  pedido.porta = PortasDosDados::Porta::ativacao;
  pedido.administrador = administrador;
  pedido.origem = DatabaseManager::instance().currentConfiguration();
  pedido.destino = destino;
  const PortasDosDados::Passagem p = PortasDosDados::passar(pedido);
  registrarNoAtivo(p);
  {
    // The enclosing block ends this permission as soon as the switch is done, so reopening and the
    // second record run without it.
    const EscopoDeOperacao ato = EscopoDeOperacao::concedido({LiberacaoDoBanco::kMoverBanco}, kAtoAtivar);
    DatabaseManager::instance().switchDatabase(destino, executarMigracoes);
  }
  // Must come before the second record: registrarNoAtivo writes through DatabaseHelper, which has
  // to be on the new database by then.
  DatabaseHelper::instance().reopenAfterSwitch();
  // the switch is done: the new database's row is only logged when it cannot be written
  try {
    registrarNoAtivo(p);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[BANCO] Registro da troca não gravado no banco novo: ") + QString::fromUtf8(e.what()));
  }
}

}  // namespace TrocaDeBanco
